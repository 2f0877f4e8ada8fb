#pragma once
// The spine-exercise player ("颈椎操"): four steps, each a number of timed repetitions. A step
// runs exactly its repetitions: `lastTimes` counts those still to come after the current one.
#include <string>
#include <vector>

#include "Task/CheckIn/QVExercisePlayerController.h"

class QVGifPlayController : public QVExercisePlayerController {
 public:
  QVGifPlayController();
  ~QVGifPlayController() override;

  // Repetitions still to come after the current one.
  int lastTimes() const { return lastTimes_; }

  const std::vector<std::string>& gifArray() override;
  // Seconds of one repetition.
  const std::vector<std::string>& countdownArr() override;
  const std::vector<std::string>& repeatTimes();
  const std::vector<std::string>& bottomTextArray() override;

  void timeFireMethod() override;

 protected:
  std::string firstCountdownText() const override { return "还有15次 （13秒）"; }
  void beginStep(int step) override;

 private:
  int lastTimes_ = 0;
};
