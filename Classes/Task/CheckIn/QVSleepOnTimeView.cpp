/*
 * Runs the go-to-sleep-on-time panel in two modes. With the phone as data source, each layout pass
 * picks the done, live or grey ring from today's record and attaches the tap only while the window
 * is open, and punchClick posts the check-in and ticks today in the strip. With a device as
 * source, the labels show recorded sleep times instead: yesterday's at layout, then the day under
 * a fixed reading point as the strip scrolls. A notification naming the data source updates the
 * source line and asks for a new layout.
 */
#include "Task/CheckIn/QVSleepOnTimeView.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "Core/QVPalette.h"
#include "Task/CheckIn/QVCheckInPanelParts.h"
#include "Task/Home/QVTaskSource.h"
#include "foundation/Date.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Label.h"

namespace parts = QVCheckInPanelParts;

namespace {

// Where the day row is read in device mode: half the screen's width, this far down the panel.
constexpr double kReadingRowY = 309;

}  // namespace

// Lays out the panel and labels from the shared parts, adds them in a fixed order, and stores the
// outlets the layout pass and handlers read.
std::vector<ui::NibObject> buildSleepOnTimeView() {
  auto panel = std::make_shared<QVSleepOnTimeView>(ui::Rect{0, 0, parts::kWidth, parts::kHeight});
  panel->setBackgroundColor(ui::Color::white());
  panel->setAutoresizingMask(ui::FlexibleWidth);
  const ui::Rect r = parts::kRing;
  auto ring = parts::ring("bgImageView", QVSleepOnTimeView::kGreyRing);
  auto tap = parts::tapTarget("");
  auto done = parts::doneView();
  auto caption = parts::label({r.x(), 40, r.width(), 18}, 12, QVPalette::kTextHint, "sleepOnTimeLabel", "目标入睡时间");
  auto time = parts::label({r.x(), 60, r.width(), 34}, 26, QVPalette::kAccent, "targetSleepTimeLabel");
  auto prompt = parts::label({r.x(), 116, r.width(), 20}, 13, QVPalette::kAccent, "clickPunck", "点击打卡");
  auto strip = parts::dayStrip(262, "bottomCollectionView");
  auto window = parts::label({15, 176, 345, 20}, 13, QVPalette::kTextHint, "punchCardTimeLabel");
  auto source = parts::label({15, 200, 345, 18}, 12, QVPalette::kTextHint, "sleepDataSourceLabel");
  auto circle = parts::cornerButton(false, "ic_taskdetails_circle", "healthCoilBtnClick");
  auto pk = parts::cornerButton(true, "ic_taskdetails_pk", "pkBtnClick");
  circle->addTarget(panel.get(), &QVSleepOnTimeView::healthCoilBtnClick, ui::ControlEvents::TouchUpInside);
  pk->addTarget(panel.get(), &QVSleepOnTimeView::pkBtnClick, ui::ControlEvents::TouchUpInside);
  // The strip fifth from the end.
  for (const auto& view :
       std::vector<std::shared_ptr<ui::View>>{ring, tap, done, caption, time, prompt, strip, window, source, circle, pk})
    panel->addSubview(view);
  panel->bgImageView = ring;
  panel->setCheckInViews(tap, done);
  panel->sleepOnTimeLabel = caption;
  panel->targetSleepTimeLabel = time;
  panel->clickPunck = prompt;
  panel->punchCardTimeLabel = window;
  panel->sleepDataSourceLabel_ = source;
  panel->setUpDayStrip(strip, QVDayCellKind::Mark, "sleeponTimeCell", 0.0, true);
  return {panel};
}

BEXO_NIB(QVSleepOnTimeView) { return buildSleepOnTimeView(); }

QVSleepOnTimeView::~QVSleepOnTimeView() = default;

std::shared_ptr<QVSleepOnTimeView> QVSleepOnTimeView::createSleepView() {
  return ui::Nib::loadAs<QVSleepOnTimeView>("QVSleepOnTimeView");
}

// The tap view is made interactive here, but its action is attached only in layoutSubviews while
// the window is open. The observer holds the panel weakly.
void QVSleepOnTimeView::awakeFromNib() {
  if (auto tap = unPunchCardView()) tap->setUserInteractionEnabled(true);
  std::weak_ptr<QVSleepOnTimeView> weakSelf = std::static_pointer_cast<QVSleepOnTimeView>(shared());
  fnd::NotificationCenter::defaultCenter().addObserver(
      weakSelf, "DataSourceDeviceName", fnd::weakly(weakSelf, &QVSleepOnTimeView::commonChangeDataSourceName));
}

void QVSleepOnTimeView::setSleepDid(int32_t did) {
  record("setSleepDid");
  sleepDid_ = did;
}

void QVSleepOnTimeView::layoutSubviews() {
  QVCheckInPanel::layoutSubviews();
  layoutDayStrip();
  puncardTime_ = targetHour(taskModel().target_value);
  const int h = fnd::hour(fnd::now());
  // Ring and tap are decided only when the data id equals kSleepSourcePhone, with an unset id
  // counting as 0. Done shows the done state; 0 inside the window gives the live ring and the tap;
  // 0 outside gives the grey ring; any other value leaves the ring alone.
  if (sleepDid_.value_or(0) == kSleepSourcePhone) {
    const int64_t a = todayDone();
    auto ring = bgImageView.lock();
    if (a == 1) {
      showDone();
    } else if (a == 0 && windowHour(puncardTime_) == h) {
      if (ring) ring->setImage(ui::Image::named(kLiveRing));
      attachCheckInTap([this] { punchClick(); });
    } else if (a == 0) {
      if (ring) ring->setImage(ui::Image::named(kGreyRing));
    }
  }
  if (auto label = targetSleepTimeLabel.lock()) label->setText(std::to_string(puncardTime_) + ":00睡觉");
  if (auto label = punchCardTimeLabel.lock()) label->setText(windowText(puncardTime_));
  // Device mode runs after the phone-mode labels and overrides them: the window and prompt are
  // hidden, and the caption and time switch to last night's recorded time.
  if (onDevice()) {
    if (auto label = punchCardTimeLabel.lock()) label->setHidden(true);
    if (auto label = clickPunck.lock()) label->setHidden(true);
    if (auto label = sleepOnTimeLabel.lock()) label->setText("昨日入睡时间");
    // Until the strip is scrolled the caption's night is shown: last night, kept under yesterday's
    // date, not whichever older day the resting strip holds in its middle.
    if (auto label = targetSleepTimeLabel.lock())
      label->setText(sleepTimeText(dayValue(fnd::formatDate(fnd::now() - 86400, "yyyyMMdd"))));
  }
}

void QVSleepOnTimeView::punchClick() {
  const int T = targetHour(taskModel().target_value);
  if (windowHour(T) != fnd::hour(fnd::now())) {
    ui::ProgressHUD::showInfo("不在打卡时间", ui::ProgressHUDMaskType::Black);
    return;
  }
  // The success block marks today done in memory, shows the done state, and adds today's key to
  // metDays_ before reloading, so the strip's tick appears at once.
  postBoolCheckIn([this] {
    markTodayDone();
    showDone();
    // Today's tick follows the check-in, not the next opening of the page.
    metDays_.insert(todayKey());
    if (const auto& strip = ownDayStrip()) strip->reloadData();
  });
}

// The prompt stands beside the tap target rather than in it, so the done state hides it too.
void QVSleepOnTimeView::showDone() {
  showDoneState(bgImageView.lock().get(), kGreyRing);
  if (auto label = clickPunck.lock()) label->setHidden(true);
}

// The value is read as HHMM and zero-padded to four digits: 2330 gives "23:30" and 730 gives
// "0730", then "07:30". A value of 0 gives the no-data text.
std::string QVSleepOnTimeView::sleepTimeText(int64_t value) {
  if (value == 0) return "无数据";
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(value));
  const std::string text = digits;
  return text.substr(0, 2) + ":" + text.substr(text.size() - 2);
}

// In device mode, configuring a cell also writes that day's time to the big label, so the label
// shows the last cell configured until the strip scrolls.
void QVSleepOnTimeView::configureDayCell(ui::CollectionViewCell& cell, const std::string& date) {
  QVCheckInPanel::configureDayCell(cell, date);
  if (!onDevice()) return;
  if (auto label = targetSleepTimeLabel.lock()) label->setText(sleepTimeText(dayValue(date)));
}

void QVSleepOnTimeView::scrollViewDidScroll(ui::ScrollView* scrollView) {
  // Each scroll step of the strip runs the same reading as the end of deceleration, so the label
  // follows the strip as it moves.
  if (dynamic_cast<ui::CollectionView*>(scrollView)) scrollViewDidEndDecelerating(scrollView);
}

void QVSleepOnTimeView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
  auto* strip = dynamic_cast<ui::CollectionView*>(scrollView);
  if (!strip || !onDevice()) return;
  // The point at half the screen width and kReadingRowY is mapped into the strip, and the item
  // under it is read. Items run oldest to newest while the dates run today first, so item r maps
  // to dates[size − 1 − r]: with 7 dates, r = 6 is today. With no item under the point, r is 0,
  // the oldest day.
  const ui::Point inPanel{ui::Application::screenSize().width / 2, kReadingRowY};
  const ui::Point inStrip = strip->convertPointFrom(inPanel, this);
  const auto item = strip->indexPathForItemAtPoint(inStrip);
  const std::size_t r = item ? std::size_t(item->item()) : 0;
  const QVHistoryDates& dates = historyDates();
  if (r >= dates.size()) return;
  if (auto label = targetSleepTimeLabel.lock()) label->setText(sleepTimeText(dayValue(dates[dates.size() - 1 - r])));
}

void QVSleepOnTimeView::commonChangeDataSourceName(const fnd::Notification& note) {
  // For the phone name the source line is hidden. For any other device it shows the name with the
  // time from calculationCurrentTime, and the layout then runs again for the new source.
  const std::string name = fnd::map<QVTaskSource>(note.userInfo).deviceName;
  if (auto line = sleepDataSourceLabel()) {
    if (name == "手机") {
      line->setHidden(true);
    } else {
      line->setHidden(false);
      line->setText("数据来源：" + name + " (更新时间：" + calculationCurrentTime() + ")");
    }
  }
  setNeedsLayout();
}

// Formats the hour unpadded and the minute padded to two digits, so 9:05 reads "9:05".
std::string QVSleepOnTimeView::currentTimeText() {
  const fnd::Date now = fnd::now();
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", fnd::hour(now), fnd::minute(now));
  return text;
}
