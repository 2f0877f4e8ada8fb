#pragma once
// QVStepsChartCell: one bar of a sport page's history strip, laid out by its interface file
// ("QVStepsChartCell", registered under "cell" by the hosts). The bar is scaled against the
// largest value of the whole history, and at least twice the target; while drawing the cell
// tells its host the target level's height above the bars' base, so the host can draw a
// target line across the strip. Each drawing reads only what the host has just set.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Task/Pages/QVDayRecord.h"
#include "ui/CollectionViewCell.h"
#include "ui/Label.h"

class QVStepsChartCell : public ui::CollectionViewCell {
 public:
  // Height of the date label's band under the bars.
  static constexpr double kDateBand = 17;

  QVStepsChartCell();
  explicit QVStepsChartCell(const ui::Rect& frame);

  void setStepsNumber(int value) { stepsNumber_ = value; }
  int stepsNumber() const { return stepsNumber_; }
  // The days of the history by date; a day's done value is its bar. Shared with the host (every
  // cell of a strip reads the same reply); null counts as empty.
  void setStepsChartDays(std::shared_ptr<const QVDayRecords> days) { stepsChartDays_ = std::move(days); }
  void setCellHistoryDateArray(std::vector<std::string> dates) { cellHistoryDateArray_ = std::move(dates); }
  const std::vector<std::string>& cellHistoryDateArray() const { return cellHistoryDateArray_; }
  void setCellSumDays(int64_t days) { cellSumDays_ = days; }
  int64_t cellSumDays() const { return cellSumDays_; }
  void setCellTargetValue(std::string target) { cellTargetValue_ = std::move(target); }
  const std::string& cellTargetValue() const { return cellTargetValue_; }
  void setUpdateTargetViewFrame(std::function<void(float)> block) { updateTargetViewFrame_ = std::move(block); }

  // Sets MaxValue to the largest done value of the first cellSumDays dates (0 without any).
  void calculateMaxValueOfHistorySteps();
  int MaxValue() const { return MaxValue_; }
  const std::vector<int>& cellstepsValueArrayM() const { return cellstepsValueArrayM_; }

  // The bar drawn at the last drawing, in the cell's coordinates (empty: none).
  ui::Rect lastBarRect() const { return lastBar_; }

  std::weak_ptr<ui::Label> distanceDateLabel;

  void drawRect(gfx::Painter& painter, const ui::Rect& rect) override;
  std::string className() const override { return "QVStepsChartCell"; }

 private:
  int stepsNumber_ = 0;
  std::shared_ptr<const QVDayRecords> stepsChartDays_;
  std::vector<std::string> cellHistoryDateArray_;
  int64_t cellSumDays_ = 0;
  std::string cellTargetValue_;
  std::function<void(float)> updateTargetViewFrame_;
  int MaxValue_ = 0;
  std::vector<int> cellstepsValueArrayM_;
  ui::Rect lastBar_;
};
