/*
 * Builds the cell's interface by hand under its class name. A host sets the shared day records,
 * the history dates, the day count, the target and its own bar value; each drawing then scales one
 * gold bar and reports the target level's height to the host through a callback.
 */
#include "Task/Pages/QVStepsChartCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "render/Painter.h"
#include "ui/Nib.h"

#include <nlohmann/json.hpp>

BEXO_NIB(QVStepsChartCell) {
  auto cell = std::make_shared<QVStepsChartCell>(ui::Rect{0, 0, 50, 100});
  cell->setBackgroundColor(ui::Color::clear());
  // The date label fills the bottom 17-point band (y = 83 in a 100-high cell). Its flexible width
  // and top margin keep it at the bottom when the cell is resized.
  auto label = ui::Nib::outlet(
      std::make_shared<ui::Label>(ui::Rect{0, 100 - QVStepsChartCell::kDateBand, 50, QVStepsChartCell::kDateBand}),
      "distanceDateLabel");
  label->setFont(ui::Font::system(10));
  label->setTextColor(QVPalette::kTextHint);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  cell->contentView()->addSubview(label);
  cell->distanceDateLabel = label;
  return {cell};
}

QVStepsChartCell::QVStepsChartCell() = default;
QVStepsChartCell::QVStepsChartCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

void QVStepsChartCell::calculateMaxValueOfHistorySteps() {
  if (!stepsChartDays_ || stepsChartDays_->empty()) return;
  cellstepsValueArrayM_.clear();
  // A negative day count counts as 0, and no more dates are read than the list holds.
  const auto n = static_cast<std::size_t>(std::max<int64_t>(cellSumDays_, 0));
  const std::size_t count = std::min(n, cellHistoryDateArray_.size());
  cellstepsValueArrayM_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto day = stepsChartDays_->find(cellHistoryDateArray_[i]);
    // A date with no record counts as 0; a record's done value is made whole before it is stored
    // as an int.
    cellstepsValueArrayM_.push_back(day == stepsChartDays_->end() ? 0 : static_cast<int>(QVWholeValue(day->second.dv)));
  }
  MaxValue_ = cellstepsValueArrayM_.empty()
                  ? 0
                  : *std::max_element(cellstepsValueArrayM_.begin(), cellstepsValueArrayM_.end());
}

void QVStepsChartCell::drawRect(gfx::Painter& painter, const ui::Rect&) {
  // Cleared first, so a drawing with no records reports an empty bar.
  lastBar_ = {};
  if (!stepsChartDays_ || stepsChartDays_->empty()) return;
  calculateMaxValueOfHistorySteps();
  const double H = bounds().height() - kDateBand;
  const double target = fnd::doubleValue(fnd::Json(cellTargetValue_));
  // The target level is never above half the height.
  if (static_cast<float>(MaxValue_) <= static_cast<float>(2 * target)) MaxValue_ = static_cast<int>(2 * target);
  // With no values and no target the scale is 0: nothing is drawn and nothing is divided by zero.
  if (MaxValue_ <= 0) return;
  // With H = 83 and a scale of 10000, a value of 2500 gives a 20.75-high bar, and the level is
  // 41.5.
  const double bar = H * stepsNumber_ / MaxValue_;
  const double level = H * target / MaxValue_;
  if (updateTargetViewFrame_) updateTargetViewFrame_(static_cast<float>(level));
  // The bar is 10 wide at x = 20, and its base sits on top of the date band.
  lastBar_ = {20, H - bar, 10, bar};
  painter.fillRect(lastBar_, QVPalette::kGold);
}
