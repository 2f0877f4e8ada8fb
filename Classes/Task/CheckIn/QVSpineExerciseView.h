#pragma once
// The spine-exercise check-in panel (target type 1009), laid out by its interface file
// ("QVSpineExerciseView"). The target is N check-ins a day, one a tap, at least ten minutes
// apart: each accepted tap stores the earliest time of the next under "<user id>spinePunchCardTime"
// (seconds since 1970; a missing or non-numeric value is no lock). The how-to label opens the
// spine-exercise player.
#include <memory>
#include <optional>
#include <string>

#include "Task/CheckIn/QVTapPanel.h"

namespace ui {
class TapGestureRecognizer;
}  // namespace ui

class QVSpineExerciseView : public QVTapPanel {
 public:
  using QVTapPanel::QVTapPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVSpineExerciseView() override;

  static std::shared_ptr<QVSpineExerciseView> creatSpineExerciseView();

  void setSpineExerciseModel(const QVTaskUserModel& model) { storeTask(model, "setSpineExerciseModel"); }

  // Today's count n: read on every layout pass, one more after each accepted check-in.
  int punchCardTimes() const { return punchCardTimes_; }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgimageView;
  std::weak_ptr<ui::Label> punchcardTimesLabel, havePucnCardTimesLabel, nextTimePunchCardLabel;
  std::weak_ptr<ui::Label> howToDoSpineExerciseLabel;

  void punchClick();
  void howToDoSpine();

  void awakeFromNib() override;
  void layoutSubviews() override;

  // The lock's user-default key for the signed-in user.
  static std::string lockKey();
  // The stored lock, seconds since 1970 (none when absent or not a number).
  static std::optional<double> storedLock();

  static constexpr double kSpacing = 600;
  static constexpr const char* kRing = "ic_jingzhui_circular";
  static constexpr const char* kDisabledRing = "ic_jingzhui_circular_disabled";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleOffice; }

 private:
  std::string progressText() const;
  void showDone();
  void showNextTime(double lock);
  // Stores `value` under the lock key; none removes it.
  static void storeLock(const std::optional<fnd::Json>& value);

  int punchCardTimes_ = 0;
  std::shared_ptr<ui::TapGestureRecognizer> howToTap_;
};
