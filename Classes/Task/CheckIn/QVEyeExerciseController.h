#pragma once
// The eye-exercise player ("眼睛保健操"): four timed steps, counted down second by second
// ("还剩(20)秒", then "还剩(%d秒)"), each moving on to the next by itself.
#include <string>
#include <vector>

#include "Task/CheckIn/QVExercisePlayerController.h"

class QVEyeExerciseController : public QVExercisePlayerController {
 public:
  QVEyeExerciseController();
  ~QVEyeExerciseController() override;

  const std::vector<std::string>& gifArray() override;
  const std::vector<std::string>& countdownArr() override;
  const std::vector<std::string>& bottomTextArray() override;

  void timeFireMethod() override;

 protected:
  std::string firstCountdownText() const override { return "还剩(20)秒"; }
};
