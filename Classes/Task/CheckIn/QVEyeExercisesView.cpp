/*
 * Builds the eye-exercise check-in panel and, on each layout pass, picks the ring's prompt from
 * the target (once a day or once per half-day), the hour and today's count. The builder creates
 * the ring, a tap target carrying the three prompt lines, the done view and the info and how-to
 * labels, and stores them in weak outlets; `awakeFromNib` then wires the check-in tap and the
 * how-to gesture. `punchClick` posts the check-in and, on success, applies the same states through
 * `closeHalfDay` or `showOnceDone`. An afternoon check-in is also kept in user defaults, so a
 * count of 1 after noon can read as afternoon done.
 */
#include "Task/CheckIn/QVEyeExercisesView.h"

#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIViewExtension.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "Task/CheckIn/QVEyeExerciseController.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace parts = QVCheckInPanelParts;

namespace {

// Morning is an hour of 11 or less on the device's clock.
bool isAfternoon(int hour) { return hour > 11; }

}  // namespace

// Each view made here is both added to the tree and stored in its outlet; the outlets are weak, so
// the view tree is what keeps the views alive.
BEXO_NIB(QVEyeExercisesView) {
  auto panel = std::make_shared<QVEyeExercisesView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  auto ring = parts::ring("bgImageView", QVEyeExercisesView::kRing);
  // The prompt lines sit on the tap target: the once-a-day done view hides them with it.
  auto tap = parts::tapTarget("");
  const double w = parts::kRing.width();
  auto top = parts::label({0, 40, w, 20}, 13, QVPalette::kTextHint, "doOrUndoInfoLabel", "今日未做");
  auto mid = parts::label({0, 64, w, 26}, 20, QVPalette::kAccent, "midLabelInfo", "眼睛保健操");
  auto bottom = parts::label({0, 96, w, 20}, 13, QVPalette::kAccent, "bottomLabelInfo", "点击打卡");
  for (const auto& line : {top, mid, bottom}) tap->addSubview(line);
  auto done = parts::doneView();
  auto info = parts::label({15, 172, 345, 20}, 13, QVPalette::kTextHint, "PunchCardinfoLabel", "上午、下午各做一次眼睛保健操");
  auto howTo = parts::label({15, 200, 345, 24}, 14, QVPalette::kAccent, "howToDoEyeExercises", "怎么做眼睛保健操？");
  // The returned view is the one then set up as the day strip, as a count strip with cell id
  // "eyeExerciseCell".
  auto strip = panel->addWithCornerButtons({ring, tap, done, info, howTo});
  panel->bgImageView = ring;
  panel->setCheckInViews(tap, done);
  panel->doOrUndoInfoLabel = top;
  panel->midLabelInfo = mid;
  panel->bottomLabelInfo = bottom;
  panel->PunchCardinfoLabel = info;
  panel->howToDoEyeExercises = howTo;
  panel->setUpDayStrip(strip, QVDayCellKind::Count, "eyeExerciseCell", std::nullopt);
  return {panel};
}

QVEyeExercisesView::~QVEyeExercisesView() = default;

std::shared_ptr<QVEyeExercisesView> QVEyeExercisesView::creatExercisesView() {
  return ui::Nib::loadAs<QVEyeExercisesView>("QVEyeExercisesView");
}

void QVEyeExercisesView::awakeFromNib() {
  // Check-in taps go to `punchClick`.
  attachCheckInTap([this] { punchClick(); });
  auto howTo = howToDoEyeExercises.lock();
  // Nothing is wired when the outlet is not connected, and a second awake does not add a second
  // recognizer, since `howToTap_` is created once.
  if (!howTo || howToTap_) return;
  howTo->setUserInteractionEnabled(true);
  howToTap_ = std::make_shared<ui::TapGestureRecognizer>();
  // The action holds the panel weakly so the recognizer, which the panel keeps in `howToTap_`,
  // does not hold it in a cycle.
  std::weak_ptr<ui::View> weakSelf = shared();
  howToTap_->addAction([weakSelf](ui::GestureRecognizer&) {
    if (auto self = std::dynamic_pointer_cast<QVEyeExercisesView>(weakSelf.lock())) self->howToDoEyeExerciseClick();
  });
  howTo->addGestureRecognizer(howToTap_);
}

int QVEyeExercisesView::targetValue() const {
  // Any value other than 1 or 2 leaves the prompts as they are in layout.
  return int(fnd::intValue(fnd::Json(taskModel().target_value)));
}

void QVEyeExercisesView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  const int hour = fnd::hour(fnd::now());
  // The front history date is taken as today; its count is cached in `punchCardTimes_` for
  // `punchClick` to read.
  const std::string today = historyDates().empty() ? std::string() : historyDates().front();
  punchCardTimes_ = int(dayValue(today));
  const int n = punchCardTimes_;
  auto tap = unPunchCardView();
  // Example, target 2 at 15:00: count 0 shows the afternoon prompt; count 1 with no "A" flag for
  // today still shows it, as that one was the morning; count 1 with the flag, or 2, closes the
  // afternoon and clears the info line.
  switch (targetValue()) {
    case 2:
      // A count above what a half-day can take still shows that half done.
      if (!isAfternoon(hour)) {
        if (n == 0) {
          showPrompt(Prompt::MorningOpen);
        } else if (n >= 1) {
          closeHalfDay(Prompt::MorningDone);
        }
      } else if (n == 0 || (n == 1 && !afternoonFlagged())) {
        showPrompt(Prompt::AfternoonOpen);
        // Re-enabled here because a morning close disabled the tap target and the same view
        // carries on into the afternoon.
        if (tap) tap->setUserInteractionEnabled(true);
      } else if (n >= 1) {
        closeHalfDay(Prompt::AfternoonDone);
        if (auto info = PunchCardinfoLabel.lock()) info->setText("");
      }
      break;
    case 1:
      // Target 1 ignores the hour; the info line is cleared whether or not the day is done.
      if (n >= 1) showOnceDone();
      if (auto info = PunchCardinfoLabel.lock()) info->setText("");
      break;
    default: break;
  }
}

// Hour, target and count are captured at tap time, so the success callback applies the state for
// the moment of the tap, not for when the reply arrives.
void QVEyeExercisesView::punchClick() {
  const int hour = fnd::hour(fnd::now());
  const int target = targetValue();
  const int n = punchCardTimes_;
  std::weak_ptr<ui::View> weakSelf = shared();
  // The panel is reached weakly so a pending request does not keep it alive; each callback does
  // nothing once it is gone.
  auto self = [weakSelf] { return std::dynamic_pointer_cast<QVEyeExercisesView>(weakSelf.lock()); };
  auto checkedIn = [self, hour, target, n] {
    auto panel = self();
    if (!panel) return;
    if (target == 1) {
      panel->showOnceDone();
    } else if (target == 2 && !isAfternoon(hour)) {
      panel->closeHalfDay(Prompt::MorningDone);
    } else if (target == 2 && n == 0) {
      flagAfternoon();
      panel->closeHalfDay(Prompt::AfternoonDone);
    } else if (target == 2 && n == 1) {
      panel->closeHalfDay(Prompt::AfternoonDone);
    }
  };
  // The afternoon after a morning check-in: the server saying the afternoon is already counted
  // is a check-in too, and the flag keeps the afternoon done on this device.
  QVCheckInPanel::ReplyTaker takeReply;
  if (target == 2 && isAfternoon(hour) && n == 1) {
    takeReply = [checkedIn](const fnd::Json& reply) {
      // Any other status returns false and is left to `postBoolCheckIn`'s own handling;
      // `takeReply` stays empty outside this afternoon-after-morning case.
      if (QVReplyStatus::status(reply) != kAfternoonCounted) return false;
      ui::ProgressHUD::showSuccess("成功打卡", ui::ProgressHUDMaskType::Black);
      flagAfternoon();
      checkedIn();
      return true;
    };
  }
  // A check-in the server took counts today at once; one it had already counted does not.
  auto counted = [self, checkedIn] {
    checkedIn();
    if (auto panel = self()) panel->countTodayCheckIn();
  };
  postBoolCheckIn(counted, ui::ProgressHUDMaskType::Black, std::move(takeReply));
}

void QVEyeExercisesView::howToDoEyeExerciseClick() {
  // A new player is pushed on each tap; nothing happens when no navigation controller is found
  // from this view.
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(std::make_shared<QVEyeExerciseController>(), true);
}

void QVEyeExercisesView::showPrompt(Prompt prompt) {
  struct Look {
    const char* ring;
    const char* top;
    const char* mid;
    const char* bottom;
  };
  // Indexed by `Prompt`, so the rows must stay in the enum's order; the two done rows switch to
  // the disabled ring and blank the top line.
  static const Look looks[] = {
      {kRing, "上午已做", "眼睛保健操", "点击打卡"},
      {kRing, "下午已做", "眼睛保健操", "点击打卡"},
      {kDisabledRing, "", "上午已打卡", "下午再来"},
      {kDisabledRing, "", "下午已打卡", "明天再来"},
  };
  const Look& look = looks[int(prompt)];
  if (auto ring = bgImageView.lock()) ring->setImage(ui::Image::named(look.ring));
  if (auto l = doOrUndoInfoLabel.lock()) l->setText(look.top);
  if (auto l = midLabelInfo.lock()) l->setText(look.mid);
  if (auto l = bottomLabelInfo.lock()) l->setText(look.bottom);
}

void QVEyeExercisesView::closeHalfDay(Prompt done) {
  showPrompt(done);
  if (auto tap = unPunchCardView()) tap->setUserInteractionEnabled(false);
  if (auto l = bottomLabelInfo.lock()) l->setTextColor(ui::Color::black());
}

// The ring may be null if its outlet is gone; it is passed with the disabled ring's name to the
// shared done state.
void QVEyeExercisesView::showOnceDone() { showDoneState(bgImageView.lock().get(), kDisabledRing); }

bool QVEyeExercisesView::afternoonFlagged() {
  const auto& defaults = fnd::UserDefaults::standard();
  // Both keys must match: an "A" written on an earlier day fails the date check, so the flag stops
  // counting once `todayKey()` changes, without ever being cleared.
  return defaults.stringForKey(kFlagKey).value_or("") == "A" &&
         defaults.stringForKey(kFlagDayKey).value_or("") == todayKey();
}

void QVEyeExercisesView::flagAfternoon() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString(kFlagKey, "A");
  defaults.setString(kFlagDayKey, todayKey());
  // Written out at once so the flag is on record for the next layout pass.
  defaults.synchronize();
}
