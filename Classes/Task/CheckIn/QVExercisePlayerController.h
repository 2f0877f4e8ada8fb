#pragma once
// What the eye and spine exercise players share: a pager of four steps (QVSpineGifCell), a
// yellow bottom bar with the countdown line, a one-second timer that also ticks while the pager
// is dragged, the user's swipes choosing the step, and the closing alert ("恭喜完成！") that
// either pops back to the task page or starts over. Each player gives its steps, its first
// countdown text and its tick.
#include <memory>
#include <string>
#include <vector>

#include "ui/CollectionView.h"
#include "ui/ViewController.h"

namespace fnd {
class Timer;
}
namespace ui {
class Label;
}

class QVExercisePlayerController : public ui::ViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
 public:
  ~QVExercisePlayerController() override;

  // Animation names, the seconds of a step (or of one repetition) as decimal texts, and the
  // instructions, by step.
  virtual const std::vector<std::string>& gifArray() = 0;
  virtual const std::vector<std::string>& countdownArr() = 0;
  virtual const std::vector<std::string>& bottomTextArray() = 0;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void setupDefault();
  void addNSTimer();
  void removeNSTimer();
  virtual void timeFireMethod() = 0;

  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

  static constexpr double kBarHeight = 40;
  // Status and navigation bars above the page.
  static constexpr double kTopBars = 64;

 protected:
  explicit QVExercisePlayerController(std::string title);

  // Seconds left of the current step (eye) or repetition (spine), counted down by each tick.
  int timelong = 0;

  // The countdown line as the page opens.
  virtual std::string firstCountdownText() const = 0;
  // Sets the counters for a step about to run from its start.
  virtual void beginStep(int step);
  // The seconds of `step`, read as an integer (0 outside the steps).
  int secondsOf(int step);
  // The step on screen: the last of the pager's visible items.
  int stepOnScreen();
  int lastStep() { return int(gifArray().size()) - 1; }
  // Moves on to the step after `step`, or ends the set after the last one.
  void advanceFrom(int step);
  void showCountdown(const std::string& text);

 private:
  void scrollToStep(int step);
  void finish();
  std::string title_;
  std::shared_ptr<fnd::Timer> timer_;
  std::shared_ptr<ui::CollectionView> collectionview_;
  std::weak_ptr<ui::Label> bottomTimeLabel_;
};
