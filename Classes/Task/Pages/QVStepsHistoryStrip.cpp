/*
 * Puts a horizontally scrolling strip of QVStepsChartCell bars on a host view, together with a
 * target line and its label, and serves as the strip's data source and delegate. The items are the
 * history dates, oldest first (Mondays for riding). Records given through setStepsTaskDict reload
 * every cell. Each cell's drawing moves the target line, and each scroll writes the figures of the
 * day under the strip's centre into the page's ring and labels.
 */
#include "Task/Pages/QVStepsHistoryStrip.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Core/QVLineFlowLayout.h"
#include "Core/QVPalette.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVDayRecord.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepData.h"
#include "Task/Pages/QVStepsChartCell.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Image.h"

namespace {

// Height of the bars' area of a strip cell: the target line is placed from it.
constexpr double kBarsHeight = 100 - QVStepsChartCell::kDateBand;

std::string format(const char* pattern, double value) {
  char buf[64];
  // Output longer than 63 bytes is cut off; "%.2f千米" with 1.234 gives "1.23千米".
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

}  // namespace

std::shared_ptr<QVStepsHistoryStrip> QVStepsHistoryStrip::addHistoryCollectionView(
    const std::shared_ptr<ui::View>& host, int taskID, Dates dates, std::string targetValue, std::string targetUnit) {
  // Owned by a shared_ptr so the weak data source, the weak delegate and weak_from_this in
  // cellForItemAtIndexPath can resolve. The caller must keep the returned pointer.
  auto self = std::shared_ptr<QVStepsHistoryStrip>(new QVStepsHistoryStrip());
  self->taskID_ = taskID;
  self->dates_ = std::move(dates);
  self->targetValue_ = std::move(targetValue);
  self->targetUnit_ = std::move(targetUnit);
  self->host_ = host;
  // The date lists are newest first, so reversing them puts the oldest date at row 0 and the
  // newest in the last row.
  const auto& list = taskID == kTaskIdRiding ? self->dates_.mondayArray : self->dates_.historyDateArray;
  self->itemDates_.assign(list.rbegin(), list.rend());

  const double W = ui::Application::screenBounds().width();

  // The target line.
  self->averageLineImgView_ = std::make_shared<ui::ImageView>(ui::Rect{10, 40, W - 58, 1});
  self->averageLineImgView_->setImage(ui::Image::named("line"));
  self->averageLineImgView_->setIdentifier("averageLineImgView");
  self->averageLabel_ = std::make_shared<ui::Label>(ui::Rect{W - 48, 35, 48, 9});
  self->averageLabel_->setIdentifier("averageLabel");
  self->averageLabel_->setText(self->targetValue_ + self->targetUnit_);
  self->averageLabel_->setFont(ui::Font::system(10));
  self->averageLabel_->setTextColor(QVPalette::kAccent);
  const std::shared_ptr<ui::View> line = self->averageLineImgView_, label = self->averageLabel_;
  for (const auto& v : {line, label}) {
    host->addSubview(v);
    host->bringSubviewToFront(v.get());
    // The strip is added after these two, so z position 10 is what keeps the line and its label
    // above it.
    v->setZPosition(10);
  }

  // The strip.
  auto layout = std::make_shared<QVLineFlowLayout>();
  layout->setItemSize({50, 100});
  // The strip is inset 20 on each side, and its 100-point height matches the cell's.
  auto strip = std::make_shared<ui::CollectionView>(ui::Rect{20, 0, host->bounds().width() - 40, 100}, layout);
  strip->setIdentifier("collectionview");
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setBounces(false);
  strip->setBackgroundColor(ui::Color::white());
  strip->setDataSource(std::weak_ptr<QVStepsHistoryStrip>(self));
  strip->setDelegate(std::weak_ptr<QVStepsHistoryStrip>(self));
  strip->registerNib("cell", "QVStepsChartCell");
  host->addSubview(strip);
  self->collectionview_ = strip;

  // Newest item at the right end.
  strip->layoutIfNeeded();
  const double contentWidth = strip->contentSize().width;
  const double width = strip->bounds().width();
  strip->scrollRectToVisible({contentWidth - width, 0, width, 120}, false);
  return self;
}

void QVStepsHistoryStrip::setStepsTaskDict(const fnd::Json& dict) {
  stepsTaskDict_ = QVDayRecordsOf(dict);
  // The cells read the records only when they are configured, so they must all be dequeued again.
  if (collectionview_) collectionview_->reloadData();
}

std::pair<std::string, std::string> QVStepsHistoryStrip::monthAndDay(const std::string& date) {
  // A date shorter than 8 characters gives two empty texts. Only the month drops its leading zero
  // ("03" becomes "3"); the day keeps it.
  if (date.size() < 8) return {};
  std::string month = date.substr(4, 2);
  if (month.front() == '0') month.erase(0, 1);
  return {month, date.substr(6, 2)};
}

bool QVStepsHistoryStrip::isLastWeek(const std::string& date) const {
  // The second Monday is last week's whenever there is one.
  return dates_.mondayArray.size() >= 2 && date == dates_.mondayArray[1];
}

std::pair<std::string, bool> QVStepsHistoryStrip::labelForDate(const std::string& date) const {
  const auto [month, day] = monthAndDay(date);
  if (taskID_ == kTaskIdRiding) {
    // mondayArray is newest first, so its first entry is this week's Monday, and that label is
    // highlighted.
    if (!dates_.mondayArray.empty() && date == dates_.mondayArray[0]) return {"本周", true};
    if (isLastWeek(date)) return {"上周", false};
    return {month + "/" + day, false};
  }
  // Only today's label is highlighted; yesterday is labelled by its date here, unlike in the
  // titles.
  if (date == dates_.stepsCurrentDate) return {"今日", true};
  return {month + "/" + day, false};
}

std::optional<QVQueryTaskData> QVStepsHistoryStrip::dayOf(const std::string& date) const {
  if (!stepsTaskDict_) return std::nullopt;
  const auto day = stepsTaskDict_->find(date);
  if (day == stepsTaskDict_->end()) return std::nullopt;
  return day->second;
}

QVStepsHistoryStrip::DayTexts QVStepsHistoryStrip::textsForDate(const std::string& date) const {
  // A date with no record shows zeros throughout.
  const QVQueryTaskData r = dayOf(date).value_or(QVQueryTaskData{});
  const int dv = static_cast<int>(QVWholeValue(r.dv));

  DayTexts t;
  t.fraction = QVStepCircleView::fraction(dv, targetValue_);
  t.steps = QVStepData::valueText(taskID_, dv);
  t.km = format("%.2f千米", r.d);
  t.cal = format("%.2f千卡", r.c);
  t.met = QVStepData::metText(dv, targetValue_);

  const auto [month, day] = monthAndDay(date);
  if (taskID_ == kTaskIdRiding) {
    if (!dates_.mondayArray.empty() && date == dates_.mondayArray[0]) t.title = "本周骑行";
    else if (isLastWeek(date)) t.title = "上周骑行";
    else t.title = month + "-" + day + "骑行";
  } else {
    const char* kind = taskID_ == kTaskIdWalkSteps ? "步数" : "跑步";
    if (date == dates_.stepsCurrentDate) t.title = std::string("今日") + kind;
    else if (date == dates_.yesterdayDate) t.title = std::string("昨日") + kind;
    else t.title = month + "-" + day + kind;
  }
  return t;
}

void QVStepsHistoryStrip::moveTargetLine(float height) {
  // Heights outside the bars' area are ignored, and so is NaN, since both comparisons fail. A
  // height of 41.5 puts the line at y = 41.5 and its 9-high label at y = 37.5.
  if (!(height >= 0 && height <= kBarsHeight)) return;
  const double W = ui::Application::screenBounds().width();
  averageLineImgView_->setFrame({10, kBarsHeight - height, W - 58, 1});
  averageLabel_->setFrame({W - 48, averageLineImgView_->frame().midY() - 4.5, 48, 9});
}

void QVStepsHistoryStrip::showCentredDay() {
  if (!collectionview_) return;
  const ui::Rect b = collectionview_->bounds();
  // An item is looked up at the middle of the strip's visible bounds.
  const auto item = collectionview_->indexPathForItemAtPoint({b.midX(), b.midY()});
  // When no item lies under the centre point, for example between two items, the figures stay as
  // they are.
  if (!item || item->row < 0 || std::size_t(item->row) >= itemDates_.size()) return;
  const DayTexts t = textsForDate(itemDates_[std::size_t(item->row)]);
  if (auto ring = display_.ring.lock()) ring->setPersentage(t.fraction);
  if (auto l = display_.stepsStr.lock()) l->setText(t.steps);
  if (auto l = display_.kmL.lock()) l->setText(t.km);
  if (auto l = display_.calL.lock()) l->setText(t.cal);
  // The ring and labels are held weakly, so any that are gone are skipped.
  if (auto l = display_.detailTitleString.lock()) l->setText(t.title);
  if (auto l = display_.bottomComOnLabel.lock()) l->setText(t.met);
}

int QVStepsHistoryStrip::numberOfItemsInSection(ui::CollectionView*, int) { return int(itemDates_.size()); }

std::shared_ptr<ui::CollectionViewCell> QVStepsHistoryStrip::cellForItemAtIndexPath(ui::CollectionView* view,
                                                                                   const ui::IndexPath& ip) {
  auto base = view->dequeueReusableCell("cell", ip);
  auto cell = std::dynamic_pointer_cast<QVStepsChartCell>(base);
  // An unexpected cell type, or a row outside the dates, returns the dequeued cell unconfigured.
  if (!cell || ip.row < 0 || std::size_t(ip.row) >= itemDates_.size()) return base;
  const std::string& date = itemDates_[std::size_t(ip.row)];
  cell->setStepsChartDays(stepsTaskDict_);
  // Every cell gets the whole history, so all bars share one scale.
  cell->setCellHistoryDateArray(dates_.historyDateArray);
  cell->setCellSumDays(dates_.sumDays);
  cell->setCellTargetValue(targetValue_);
  const auto record = dayOf(date);
  cell->setStepsNumber(record ? static_cast<int>(QVWholeValue(record->dv)) : 0);
  std::weak_ptr<QVStepsHistoryStrip> weakSelf = weak_from_this();
  // The callback is bound to the strip through weakSelf rather than a strong capture, so a cell
  // does not keep the strip alive.
  cell->setUpdateTargetViewFrame(fnd::weakly(weakSelf, &QVStepsHistoryStrip::moveTargetLine));
  // Redraws so that the bar and the target line use the values just set.
  cell->setNeedsDisplay();
  if (auto label = cell->distanceDateLabel.lock()) {
    const auto [text, highlighted] = labelForDate(date);
    label->setText(text);
    label->setTextColor(highlighted ? QVPalette::kGold : QVPalette::kTextHint);
  }
  return cell;
}

void QVStepsHistoryStrip::scrollViewDidScroll(ui::ScrollView* scrollView) {
  // Only the strip's own scrolling updates the figures.
  if (scrollView == collectionview_.get()) showCentredDay();
}

// Refreshes once more when a scroll comes to rest, whichever scroll view sent it.
void QVStepsHistoryStrip::scrollViewDidEndDecelerating(ui::ScrollView*) { showCentredDay(); }
