/*
 * Holds what the host feeds a check-in panel and turns it into the panel's day strip and its
 * one-tap check-in. Each store call logs its name through record() before keeping its value.
 * setUpDayStrip and layoutDayStrip make the panel the strip's data source and lay it out, and
 * configureDayCell reads the stored day values for each date. A successful postBoolCheckIn is
 * followed by countTodayCheckIn or markTodayDone, which change the stored state and ask for a new
 * layout pass so the strip and the done state show it.
 */
#include "Task/CheckIn/QVCheckInPanel.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "Circle/QVCircleEntry.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVLineFlowLayout.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIViewExtension.h"
#include "Task/CheckIn/QVFruitCollectionViewCell.h"
#include "Task/CheckIn/QVSleepCollectionViewCell.h"
#include "foundation/Date.h"
#include "ui/FlowLayout.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {

constexpr double kStripHeight = 90;
constexpr double kDayWidth = 40;

}  // namespace

QVCheckInPanel::~QVCheckInPanel() = default;

int64_t QVCheckInPanel::dayValue(const std::string& date) const {
  auto it = dayValues_.find(date);
  // A date missing from the map reads as 0, the same as a day stored with 0.
  return it == dayValues_.end() ? 0 : it->second;
}

int64_t QVCheckInPanel::todayDone() const {
  // Set by markTodayDone and cleared by storeToday, so a taken check-in wins over the stored
  // record until the host sends a new one.
  if (checkedInToday_) return 1;
  return today_ ? fnd::intValue(fnd::Json(today_->a)) : 0;
}

std::string QVCheckInPanel::todayKey() { return fnd::formatDate(fnd::now(), "yyyyMMdd"); }

std::string QVCheckInPanel::dayLabelText(const std::string& date, const std::string& today) {
  // Today's key is checked first, so today never shows as "M/dd" even when it has the full eight
  // characters.
  if (date == today) return "今日";
  // Keys shorter than "yyyyMMdd" are shown unchanged rather than cut apart.
  if (date.size() < 8) return date;
  // Reading the month as a number drops its leading zero while the day keeps its own: "03" and
  // "05" give "3/05".
  const int month = int(fnd::intValue(fnd::Json(date.substr(4, 2))));
  return std::to_string(month) + "/" + date.substr(6, 2);
}

int QVCheckInPanel::targetHour(const std::string& targetValue) {
  // Two characters, which may be the two bytes of one wider character; read as a number either way.
  return int(fnd::intValue(fnd::Json(targetValue.substr(0, 2))));
}

std::optional<int> QVCheckInPanel::windowHour(int T) {
  if (T < 0 || T > 24) return std::nullopt;
  // Stepping back an hour with +23 wraps 0 to 23; T = 24 also gives 23.
  return (T + 23) % 24;
}

std::string QVCheckInPanel::windowText(int T) {
  // The second modulo keeps the hour in 0…23 for a negative T as well: T = -30 gives -7, then 17.
  const int from = ((T + 23) % 24 + 24) % 24;
  return "打卡时间:" + std::to_string(from) + ":00-" + std::to_string(T) + ":00";
}

// ---- The host's feed ----

void QVCheckInPanel::storeTask(const QVTaskUserModel& model, std::string call) {
  record(std::move(call));
  taskModel_ = model;
}

void QVCheckInPanel::storeToday(std::optional<QVQueryTaskData> today, std::string call) {
  record(std::move(call));
  today_ = std::move(today);
  // A new record of today ends the done state that markTodayDone set.
  checkedInToday_ = false;
}

void QVCheckInPanel::storeDayValues(QVDayValueMap values) {
  record("setTaskDict");
  dayValues_ = std::move(values);
}

void QVCheckInPanel::storeHistoryDates(QVHistoryDates dates, std::string call) {
  record(std::move(call));
  historyDates_ = std::move(dates);
}

void QVCheckInPanel::storeCollectionView(std::shared_ptr<ui::CollectionView> view, std::string call) {
  record(std::move(call));
  // The host's strip goes only into the weak slot; the next layoutDayStrip puts the panel's own
  // strip back there.
  stripSlot_ = view;
}

// ---- The day strip ----

void QVCheckInPanel::setUpDayStrip(std::shared_ptr<ui::CollectionView> strip, QVDayCellKind kind, std::string reuseID,
                                   std::optional<double> lineSpacing, bool bounces) {
  ownStrip_ = std::move(strip);
  stripSlot_ = ownStrip_;
  cellKind_ = kind;
  reuseID_ = std::move(reuseID);
  lineSpacing_ = lineSpacing;
  // Without a strip, only the settings above are kept.
  if (!ownStrip_) return;
  // As wide as the whole days that fit, centred where it stood: at rest, today at the right end,
  // no day at the edge shows half its date. A line layout fades its cut days itself.
  auto flow = std::dynamic_pointer_cast<ui::FlowLayout>(ownStrip_->collectionViewLayout());
  // Only a plain flow layout is narrowed. Example: frame width 375 and spacing 10 give floor(385 /
  // 50) = 7 days, 7 × 40 + 6 × 10 = 340 wide, and x moves right by 17.5.
  if (flow && !std::dynamic_pointer_cast<QVLineFlowLayout>(flow)) {
    const double spacing = lineSpacing.value_or(flow->minimumLineSpacing());
    const ui::Rect f = ownStrip_->frame();
    const double days = std::floor((f.width() + spacing) / (kDayWidth + spacing));
    if (days >= 1) {
      const double width = days * kDayWidth + (days - 1) * spacing;
      ownStrip_->setFrame({f.x() + (f.width() - width) / 2, f.y(), width, f.height()});
    }
  }
  ownStrip_->setDataSource(this);
  ownStrip_->setDelegate(this);
  ownStrip_->setShowsHorizontalScrollIndicator(false);
  ownStrip_->setBounces(bounces);
  // Which day cell's interface file is registered depends only on the kind; reuseID_ is later used
  // to dequeue it.
  ownStrip_->registerNib(reuseID_,
                         kind == QVDayCellKind::Mark ? "QVSleepCollectionViewCell" : "QVFruitCollectionViewCell");
}

void QVCheckInPanel::layoutDayStrip() {
  // The slot goes back to the own strip on every pass, whatever the host stored through
  // storeCollectionView in between.
  stripSlot_ = ownStrip_;
  if (!ownStrip_) return;
  ownStrip_->reloadData();
  // Layout runs before reading contentSize, so the scroll target uses the width after the reload.
  ownStrip_->layoutIfNeeded();
  const double width = ownStrip_->width();
  // Scrolling to contentSize.width minus the visible width puts the last item, today, at the right
  // edge without animation.
  ownStrip_->scrollRectToVisible({ownStrip_->contentSize().width - width, 0, width, kStripHeight}, false);
}

int QVCheckInPanel::numberOfItemsInSection(ui::CollectionView*, int) { return int(historyDates_.size()); }

std::shared_ptr<ui::CollectionViewCell> QVCheckInPanel::cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                               const ui::IndexPath& indexPath) {
  auto cell = collectionView->dequeueReusableCell(reuseID_, indexPath);
  const auto r = std::size_t(indexPath.item());
  // Items run oldest first: history is stored today first, so item r reads from the back. With
  // three dates, item 0 gets index 2 and item 2 gets today.
  if (cell && r < historyDates_.size()) configureDayCell(*cell, historyDates_[historyDates_.size() - 1 - r]);
  return cell;
}

void QVCheckInPanel::configureDayCell(ui::CollectionViewCell& cell, const std::string& date) {
  const std::string today = todayKey();
  const int64_t value = dayValue(date);
  auto label = [&](const std::weak_ptr<ui::Label>& outlet) {
    if (auto l = outlet.lock()) {
      l->setText(dayLabelText(date, today));
      l->setTextColor(date == today ? QVPalette::kGold : QVPalette::kTextHint);
    }
  };
  // The cell's class chooses the filling, not cellKind_; a cell of any other class is left as
  // dequeued.
  if (auto* mark = dynamic_cast<QVSleepCollectionViewCell*>(&cell)) {
    if (auto image = mark->doneOrUndoneImageview.lock())
      image->setImage(ui::Image::named(dayMarked(date) ? "ic_snacks_ selected" : "ic_snacks_default"));
    label(mark->bottomTimeLabel);
  } else if (auto* card = dynamic_cast<QVFruitCollectionViewCell*>(&cell)) {
    if (auto image = card->daysBgImageview.lock())
      image->setImage(ui::Image::named(value != 0 ? "ic_eye_ card_selected" : "ic_eye_ card_default"));
    if (auto count = card->punchCardTimesLabel.lock()) count->setText(std::to_string(value));
    label(card->bottomTimeLabel);
  }
}

std::optional<ui::Size> QVCheckInPanel::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                               const ui::IndexPath&) {
  return ui::Size{kDayWidth, kStripHeight};
}

std::optional<double> QVCheckInPanel::minimumLineSpacingForSectionAtIndex(ui::CollectionView*,
                                                                         ui::CollectionViewLayout*, int) {
  // Leaving this empty lets the flow layout use its own line spacing.
  return lineSpacing_;
}

// ---- Check-in ----

void QVCheckInPanel::attachCheckInTap(std::function<void()> action) {
  // Only one recognizer is ever added. If the tap target is gone, tap_ stays empty and a later
  // call can try again.
  if (tap_) return;
  auto target = unPunchCardView_.lock();
  if (!target) return;
  target->setUserInteractionEnabled(true);
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  // The action holds the panel only weakly and is skipped once the panel is gone, so the
  // recognizer does not keep the panel alive.
  std::weak_ptr<ui::View> weakSelf = shared();
  tap_->addAction([weakSelf, action = std::move(action)](ui::GestureRecognizer&) {
    if (weakSelf.lock()) action();
  });
  target->addGestureRecognizer(tap_);
}

void QVCheckInPanel::postBoolCheckIn(std::function<void()> checkedIn, ui::ProgressHUDMaskType mask,
                                     ReplyTaker takeReply, std::function<void()> notCheckedIn) {
  auto pass = checkInGate_.enter();
  // An empty pass means the gate is still held by a check-in in flight, so the tap sends nothing.
  if (!pass) return;
  const fnd::Json parameters = {{"task_id", taskModel_.task_id},
                                {"target_id", taskModel_.target_id},
                                {"token", QVAccount::currentToken()}};
  std::weak_ptr<ui::View> weakSelf = shared();
  // Both reply paths share this undo, and it runs only while the panel is alive.
  auto undo = [weakSelf, notCheckedIn = std::move(notCheckedIn)] {
    if (weakSelf.lock() && notCheckedIn) notCheckedIn();
  };
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/task/bool/data/", parameters, false, false, true,
      [weakSelf, pass, mask, checkedIn = std::move(checkedIn), takeReply = std::move(takeReply), undo](
          const net::TaskPtr&, const fnd::Json& reply) {
        // A reply taker that returns true ends the handling here: no HUD, no callbacks.
        if (takeReply && takeReply(reply)) return;
        if (QVReplyStatus::succeeded(reply)) {
          // The success HUD shows even when the panel is gone; only checkedIn needs the panel
          // alive.
          ui::ProgressHUD::showSuccess("成功打卡", mask);
          if (weakSelf.lock() && checkedIn) checkedIn();
          return;
        }
        // Undo runs before the forced-logout check, so tap changes are undone in that case too,
        // only without an error HUD.
        undo();
        if (QVReplyStatus::isForcedLogout(reply)) return;
        std::string text = QVReplyStatus::message(reply);
        ui::ProgressHUD::showError(text.empty() ? "打卡失败" : text, mask);
      },
      [pass, mask, undo](const net::TaskPtr&, const net::Error&) {
        undo();
        ui::ProgressHUD::showError("打卡失败", mask);
      });
}

void QVCheckInPanel::countTodayCheckIn() {
  // Today is the first history date when one exists, else the device's key. operator[] starts a
  // missing day at 0, so it becomes 1.
  const std::string today = historyDates_.empty() ? todayKey() : historyDates_.front();
  ++dayValues_[today];
  setNeedsLayout();
}

void QVCheckInPanel::markTodayDone() {
  checkedInToday_ = true;
  setNeedsLayout();
}

void QVCheckInPanel::showDoneState(ui::ImageView* ring, const std::string& ringImage) {
  if (auto v = unPunchCardView_.lock()) v->setHidden(true);
  if (auto v = punchCardView_.lock()) v->setHidden(false);
  // A null ring leaves only the two views switched.
  if (ring) ring->setImage(ui::Image::named(ringImage));
}

void QVCheckInPanel::openHealthCircle() {
  auto nav = UIViewExtension::getCurrentNavController(*this);
  if (!nav) return;
  // Without a navigation controller above the panel, nothing is pushed.
  nav->pushViewController(QVMakeHealthCircle(taskModel_.circle_id), true);
}

QVPkRules QVCheckInPanel::pkRules() const {
  return QVPkRules::panel(taskModel_, pkTitle(), QVPkRules::todayValue(historyDates_, dayValues_));
}

std::string QVCheckInPanel::summaryText() const {
  return std::string("今日 ") + (today_ ? fnd::textValue(fnd::Json(today_->dv)) : std::string("--"));
}
