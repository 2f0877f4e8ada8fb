#pragma once
// The eye-exercise check-in panel (target type 1008), laid out by its interface file
// ("QVEyeExercisesView"). The target is one check-in a day ("1") or one in the morning and one
// in the afternoon ("2"); a tap checks in at any time. The three prompt lines over the ring
// tell the half-day's state; the how-to label opens the eye-exercise player.
//
// An afternoon check-in is remembered as "A" under "EyePunchCard", with its day under
// "EyePunchCardDate": on a later day the "A" no longer counts.
#include <memory>
#include <optional>
#include <string>

#include "Task/CheckIn/QVTapPanel.h"

namespace ui {
class TapGestureRecognizer;
}  // namespace ui

class QVEyeExercisesView : public QVTapPanel {
 public:
  using QVTapPanel::QVTapPanel;
  // Out of line: anchors the class in the file that registers its interface file.
  ~QVEyeExercisesView() override;

  static std::shared_ptr<QVEyeExercisesView> creatExercisesView();

  void setEyeExerciseModel(const QVTaskUserModel& model) { storeTask(model, "setEyeExerciseModel"); }

  // Today's count, read on every layout pass.
  int punchCardTimes() const { return punchCardTimes_; }

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgImageView;
  std::weak_ptr<ui::Label> doOrUndoInfoLabel, midLabelInfo, bottomLabelInfo, PunchCardinfoLabel;
  std::weak_ptr<ui::Label> howToDoEyeExercises;

  void punchClick();
  void howToDoEyeExerciseClick();

  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kFlagKey = "EyePunchCard";
  static constexpr const char* kFlagDayKey = "EyePunchCardDate";
  // The reply to an afternoon check-in when the afternoon is already counted.
  static constexpr int64_t kAfternoonCounted = 450301;
  static constexpr const char* kRing = "ic_eye_circular";
  static constexpr const char* kDisabledRing = "ic_eye_circular_disabled";

 protected:
  std::string pkTitle() const override { return QVPkRules::kTitleOffice; }

 private:
  enum class Prompt { MorningOpen, AfternoonOpen, MorningDone, AfternoonDone };
  void showPrompt(Prompt prompt);
  // A done half-day: the tap target takes no more touches and the bottom line turns black.
  void closeHalfDay(Prompt done);
  void showOnceDone();
  // Whether today's afternoon check-in is on record here.
  static bool afternoonFlagged();
  static void flagAfternoon();
  int targetValue() const;

  int punchCardTimes_ = 0;
  std::shared_ptr<ui::TapGestureRecognizer> howToTap_;
};
