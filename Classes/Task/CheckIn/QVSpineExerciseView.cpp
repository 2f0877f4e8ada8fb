#include "Task/CheckIn/QVSpineExerciseView.h"

#include "Core/QVAccount.h"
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

BEXO_NIB(QVSpineExerciseView) {
  auto panel = std::make_shared<QVSpineExerciseView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  auto ring = parts::ring("bgimageView", QVSpineExerciseView::kRing);
  auto tap = parts::tapTarget("点击打卡");
  const double w = parts::kRing.width();
  tap->addSubview(parts::label({0, 38, w, 20}, 13, "999999", "", "今日已做"));
  auto progress = parts::label({0, 60, w, 36}, 28, "7c59c4", "punchcardTimesLabel");
  tap->addSubview(progress);
  auto done = parts::doneView();
  auto doneProgress = parts::label({0, 60, w, 36}, 28, "999999", "havePucnCardTimesLabel");
  done->addSubview(doneProgress);
  auto next = parts::label({15, 172, 345, 20}, 13, "999999", "nextTimePunchCardLabel");
  auto howTo = parts::label({15, 200, 345, 24}, 14, "7c59c4", "howToDoSpineExerciseLabel", "怎么做颈椎操？");
  auto strip = panel->addWithCornerButtons({ring, tap, done, next, howTo});
  panel->bgimageView = ring;
  panel->unPunchCardView = tap;
  panel->punchCardView = done;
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
  attachCheckInTap([this] { punchClick(); });
  auto howTo = howToDoSpineExerciseLabel.lock();
  if (!howTo || howToTap_) return;
  howTo->setUserInteractionEnabled(true);
  howToTap_ = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<ui::View> weakSelf = shared();
  howToTap_->addAction([weakSelf](ui::GestureRecognizer&) {
    if (auto self = std::dynamic_pointer_cast<QVSpineExerciseView>(weakSelf.lock())) self->howToDoSpine();
  });
  howTo->addGestureRecognizer(howToTap_);
}

std::string QVSpineExerciseView::lockKey() {
  auto account = QVAccount::accountFromSandBox();
  return std::to_string(account ? account->user_id : 0) + "spinePunchCardTime";
}

std::optional<double> QVSpineExerciseView::storedLock() {
  auto value = fnd::UserDefaults::standard().objectForKey(lockKey());
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

void QVSpineExerciseView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  const auto lock = storedLock();
  if (lock && *lock > fnd::now())
    showNextTime(*lock);
  else if (auto next = nextTimePunchCardLabel.lock())
    next->setText("");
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
  if (const auto lock = storedLock(); lock && *lock > now) {
    ui::ProgressHUD::showInfo("两次打卡至少间隔10分钟哦～", ui::ProgressHUDMaskType::Black);
    return;
  }
  // The lock is taken before the request: a failed try also waits ten minutes.
  const double lock = now + kSpacing;
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setDouble(lockKey(), lock);
  defaults.synchronize();
  showNextTime(lock);

  std::weak_ptr<ui::View> weakSelf = shared();
  postBoolCheckIn(
      [weakSelf] {
        auto panel = std::dynamic_pointer_cast<QVSpineExerciseView>(weakSelf.lock());
        if (!panel) return;
        ++panel->punchCardTimes_;
        const int target = int(fnd::intValue(fnd::Json(panel->taskModel().target_value)));
        if (panel->punchCardTimes_ < target) {
          if (auto label = panel->punchcardTimesLabel.lock()) label->setText(panel->progressText());
          return;
        }
        panel->showDone();
        if (auto next = panel->nextTimePunchCardLabel.lock()) next->setHidden(true);
      },
      ui::ProgressHUDMaskType::None);
}

void QVSpineExerciseView::howToDoSpine() {
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(std::make_shared<QVGifPlayController>(), true);
}

std::string QVSpineExerciseView::progressText() const {
  return std::to_string(punchCardTimes_) + "/" + taskModel().target_value;
}

void QVSpineExerciseView::showDone() {
  showDoneState(bgimageView.lock().get(), kDisabledRing);
  if (auto label = havePucnCardTimesLabel.lock()) label->setText(progressText());
}

void QVSpineExerciseView::showNextTime(double lock) {
  std::string hhmm = fnd::formatDate(lock, "HHmm");
  if (hhmm.size() >= 2) hhmm.insert(2, ":");
  if (auto next = nextTimePunchCardLabel.lock()) next->setText("下次打卡时间 " + hhmm + " 后");
}
