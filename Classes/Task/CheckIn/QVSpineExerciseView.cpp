/*
 * Builds, loads and runs the spine-exercise check-in panel. The builder lays out the ring, the tap
 * target, the done view and the next-time and how-to labels, hands the tap and done views to the
 * base and sets up a count day strip. Each layout pass reads today's count from the first history
 * date and the stored lock, then shows progress, the done state or the next allowed time. A tap
 * checks the lock and takes a new one 600 seconds ahead before posting. If the post fails, the
 * earlier stored value comes back, but only while no newer lock has replaced this one.
 */
#include "Task/CheckIn/QVSpineExerciseView.h"

#include "Core/QVAccount.h"
#include "Core/QVPalette.h"
#include "Core/UIViewExtension.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "Task/CheckIn/QVGifPlayController.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace parts = QVCheckInPanelParts;

// The views are added in the order given, followed by the corner buttons and the strip. The strip
// that comes back becomes the panel's count strip, with cells reused under "spinexerciseCell".
BEXO_NIB(QVSpineExerciseView) {
  auto panel = std::make_shared<QVSpineExerciseView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  auto ring = parts::ring("bgimageView", QVSpineExerciseView::kRing);
  auto tap = parts::tapTarget("点击打卡");
  const double w = parts::kRing.width();
  // The tap target holds a hint and the live count. The done view has its own count label in the
  // same place, so either one shows the count.
  tap->addSubview(parts::label({0, 38, w, 20}, 13, QVPalette::kTextHint, "", "今日已做"));
  auto progress = parts::label({0, 60, w, 36}, 28, QVPalette::kAccent, "punchcardTimesLabel");
  tap->addSubview(progress);
  auto done = parts::doneView();
  auto doneProgress = parts::label({0, 60, w, 36}, 28, QVPalette::kTextHint, "havePucnCardTimesLabel");
  done->addSubview(doneProgress);
  auto next = parts::label({15, 172, 345, 20}, 13, QVPalette::kTextHint, "nextTimePunchCardLabel");
  auto howTo = parts::label({15, 200, 345, 24}, 14, QVPalette::kAccent, "howToDoSpineExerciseLabel", "怎么做颈椎操？");
  auto strip = panel->addWithCornerButtons({ring, tap, done, next, howTo});
  panel->bgimageView = ring;
  panel->setCheckInViews(tap, done);
  panel->punchcardTimesLabel = progress;
  panel->havePucnCardTimesLabel = doneProgress;
  panel->nextTimePunchCardLabel = next;
  panel->howToDoSpineExerciseLabel = howTo;
  panel->setUpDayStrip(strip, QVDayCellKind::Count, "spinexerciseCell", std::nullopt);
  return {panel};
}

QVSpineExerciseView::~QVSpineExerciseView() = default;

std::shared_ptr<QVSpineExerciseView> QVSpineExerciseView::creatSpineExerciseView() {
  return ui::Nib::loadAs<QVSpineExerciseView>("QVSpineExerciseView");
}

void QVSpineExerciseView::awakeFromNib() {
  // The check-in tap is attached on every awake. The howToTap_ guard only stops a second awake
  // from adding a second recognizer to the how-to label.
  attachCheckInTap([this] { punchClick(); });
  auto howTo = howToDoSpineExerciseLabel.lock();
  if (!howTo || howToTap_) return;
  howTo->setUserInteractionEnabled(true);
  howToTap_ = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<ui::View> weakSelf = shared();
  // The action holds a weak pointer, so the recognizer does not keep the panel alive, and a
  // released panel ignores the tap.
  howToTap_->addAction([weakSelf](ui::GestureRecognizer&) {
    if (auto self = std::dynamic_pointer_cast<QVSpineExerciseView>(weakSelf.lock())) self->howToDoSpine();
  });
  howTo->addGestureRecognizer(howToTap_);
}

// The key is per user; with no account the id is 0. For example, user 42 gives
// "42spinePunchCardTime".
std::string QVSpineExerciseView::lockKey() {
  auto account = QVAccount::accountFromSandBox();
  return std::to_string(account ? account->user_id : 0) + "spinePunchCardTime";
}

std::optional<double> QVSpineExerciseView::storedLock() {
  auto value = fnd::UserDefaults::standard().objectForKey(lockKey());
  // A stored value that is not a number counts as no lock at all, the same as a missing one.
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

void QVSpineExerciseView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  const auto lock = storedLock();
  // A missing lock, or one already in the past, empties the next-time line.
  if (lock && *lock > fnd::now())
    showNextTime(*lock);
  else if (auto next = nextTimePunchCardLabel.lock())
    next->setText("");
  // The first history date is taken as today; empty history means a count of 0. The target string
  // is read as an integer, so target "3" with count 3 shows done.
  punchCardTimes_ = historyDates().empty() ? 0 : int(dayValue(historyDates().front()));
  const int target = int(fnd::intValue(fnd::Json(taskModel().target_value)));
  if (punchCardTimes_ < target) {
    if (auto label = punchcardTimesLabel.lock()) label->setText(progressText());
  } else {
    showDone();
    if (auto next = nextTimePunchCardLabel.lock()) next->setText("");
  }
}

void QVSpineExerciseView::punchClick() {
  const double now = fnd::now();
  // While the lock is in the future, the tap only shows an info HUD and no request is sent.
  if (const auto lock = storedLock(); lock && *lock > now) {
    ui::ProgressHUD::showInfo("两次打卡至少间隔10分钟哦～", ui::ProgressHUDMaskType::Black);
    return;
  }
  // The lock is taken before the request, so that a second tap waits for it; a check-in the
  // server did not take gives the earlier lock back, and the user may try again at once.
  const auto earlier = fnd::UserDefaults::standard().objectForKey(lockKey());
  // For example, a tap at now = 1000 stores 1600, and the label shows that time as HH:MM.
  const double lock = now + kSpacing;
  storeLock(fnd::Json(lock));
  showNextTime(lock);

  std::weak_ptr<ui::View> weakSelf = shared();
  auto panel = [weakSelf] { return std::dynamic_pointer_cast<QVSpineExerciseView>(weakSelf.lock()); };
  // On success the local count goes up by one instead of re-reading history. The panel is reached
  // through a weak pointer, so a released panel is skipped.
  postBoolCheckIn(
      [panel] {
        auto self = panel();
        if (!self) return;
        ++self->punchCardTimes_;
        self->countTodayCheckIn();
        const int target = int(fnd::intValue(fnd::Json(self->taskModel().target_value)));
        if (self->punchCardTimes_ < target) {
          if (auto label = self->punchcardTimesLabel.lock()) label->setText(self->progressText());
          return;
        }
        self->showDone();
        if (auto next = self->nextTimePunchCardLabel.lock()) next->setHidden(true);
      },
      ui::ProgressHUDMaskType::None, {},
      [panel, lock, earlier] {
        // Only this tap's lock is given back; one taken since stays.
        if (storedLock() != lock) return;
        // If the earlier value was none, storeLock removes the key.
        storeLock(earlier);
        auto self = panel();
        if (!self) return;
        // The restored lock is read again to choose between the next-time text and an empty line.
        const auto back = storedLock();
        if (back && *back > fnd::now())
          self->showNextTime(*back);
        else if (auto next = self->nextTimePunchCardLabel.lock())
          next->setText("");
      });
}

void QVSpineExerciseView::storeLock(const std::optional<fnd::Json>& value) {
  auto& defaults = fnd::UserDefaults::standard();
  if (value)
    defaults.setObject(lockKey(), *value);
  else
    defaults.removeObjectForKey(lockKey());
  // Every write or removal is synchronized straight away, so the next storedLock call reads the
  // new value.
  defaults.synchronize();
}

void QVSpineExerciseView::howToDoSpine() {
  // The player is pushed only when a navigation controller is found; otherwise the tap does
  // nothing.
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(std::make_shared<QVGifPlayController>(), true);
}

std::string QVSpineExerciseView::progressText() const {
  // The target string is used as is, for example "2/3".
  return std::to_string(punchCardTimes_) + "/" + taskModel().target_value;
}

void QVSpineExerciseView::showDone() {
  showDoneState(bgimageView.lock().get(), kDisabledRing);
  if (auto label = havePucnCardTimesLabel.lock()) label->setText(progressText());
}

void QVSpineExerciseView::showNextTime(double lock) {
  // "0945" becomes "09:45". A result shorter than two characters is left without a colon.
  std::string hhmm = fnd::formatDate(lock, "HHmm");
  if (hhmm.size() >= 2) hhmm.insert(2, ":");
  if (auto next = nextTimePunchCardLabel.lock()) next->setText("下次打卡时间 " + hhmm + " 后");
}
