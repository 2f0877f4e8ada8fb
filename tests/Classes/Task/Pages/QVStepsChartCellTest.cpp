/*
 * Tests for the step chart cell, which draws one bar scaled against the larger of its leading
 * history values and twice its target, and reports the target level's height through a callback
 * set before drawing. drawCell sets, in order, the day records, the date list, the count of dates
 * to scan, the target text and this bar's value. It then paints once into an offscreen image and
 * returns what the callback received, if it was called. The last test loads the sample bar chart
 * view from its own interface file and checks the chart built inside it.
 */
#include "Task/Pages/QVStepsChartCell.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "UiTestSupport.h"
#include "render/Painter.h"
#include "ui/Nib.h"

namespace {

using nlohmann::json;

class QVStepsChartCellTest : public UiTest {
 protected:
  // A strip cell from its interface file, given a history as the sport page gives it (dates
  // newest first, "dv" per date) and drawn once; what it reported, if anything.
  std::optional<float> drawCell(QVStepsChartCell& cell, const std::vector<std::pair<std::string, json>>& days,
                                const std::string& target, int value) {
    // A date whose value is null gets no entry at all, so the cell finds no record for it; any
    // other value that isn't an object is wrapped as {"dv": value}.
    auto dict = std::make_shared<json>(json::object());
    std::vector<std::string> dates;
    for (const auto& [date, dv] : days) {
      dates.push_back(date);
      if (dv.is_object()) (*dict)[date] = dv;  // a record without a value
      else if (!dv.is_null()) (*dict)[date] = {{"dv", dv}};
    }
    cell.setStepsChartDays(QVDayRecordsOf(*dict));
    cell.setCellHistoryDateArray(dates);
    // Every date given is counted, so the scale is taken over the whole list here.
    cell.setCellSumDays(int64_t(dates.size()));
    cell.setCellTargetValue(target);
    cell.setStepsNumber(value);
    std::optional<float> reported;
    // The callback writes into this function's local, so it is cleared straight after the paint to
    // leave the cell no callback pointing at a finished frame.
    cell.setUpdateTargetViewFrame([&reported](float h) { reported = h; });
    paint(cell);
    cell.setUpdateTargetViewFrame(nullptr);
    return reported;
  }
  static void paint(QVStepsChartCell& cell) {
    // Renders at scale 1 into an offscreen image, calling drawRect with the cell's own bounds as a
    // real draw would.
    ui::Image::render(cell.bounds().size, 1, [&](gfx::Painter& p) { cell.drawRect(p, cell.bounds()); });
  }
  static std::shared_ptr<QVStepsChartCell> loadCell() { return ui::Nib::loadAs<QVStepsChartCell>("QVStepsChartCell"); }
};

// Worked case: target 10000 doubles to 20000 and the history peaks at 12000, so the scale is
// 20000. A 12000 bar is then 12000/20000 = 0.6 of the bar area, and the level sits at 10000/20000,
// half. Each case checks the scale, the bar's height and base, its fixed x and width, and the
// reported level.
TEST_F(QVStepsChartCellTest, BarsScaleToTheLargerOfHistoryAndTwiceTheTarget) {
  struct Case {
    const char* name;
    std::vector<json> values;  // "dv" of the history, newest first; null: no record
    const char* target;
    int value;  // this bar
    int scale;
    // H is the height bars can use: the cell is 100 points tall and its date label takes the
    // bottom 17, as the later tests show.
    double bar;  // bar height, H = 83
    double level;
  };
  const double H = 83;
  // In the text case "9000" is read as a number, the null day has no record and the empty object
  // is a record without "dv". Target 3000 doubles to 6000, so 9000 wins; a 4500 bar is half and
  // the level a third.
  const std::vector<Case> cases = {
      {"twice the target is larger", {4000, 12000, 9000}, "10000", 12000, 20000, 0.6 * H, H / 2},
      {"history is larger", {4000, 26000, 9000}, "10000", 26000, 26000, H, H * 10000 / 26000},
      {"a zero day still reports", {4000, 26000, 0}, "10000", 0, 26000, 0, H * 10000 / 26000},
      {"text values and missing days count", {"9000", nullptr, json::object()}, "3000", 4500, 9000, H / 2, H / 3},
      {"largest equal to twice the target", {16000}, "8000", 8000, 16000, H / 2, H / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = loadCell();
    ASSERT_TRUE(cell);
    std::vector<std::pair<std::string, json>> days;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      days.push_back({"202606" + std::to_string(20 - i), c.values[i]});
    const auto reported = drawCell(*cell, days, c.target, c.value);
    EXPECT_EQ(cell->MaxValue(), c.scale);
    EXPECT_DOUBLE_EQ(cell->lastBarRect().height(), c.bar);
    // Bars stand on the base of the bar area, so the bottom is at H whatever the height.
    EXPECT_DOUBLE_EQ(cell->lastBarRect().maxY(), H);
    EXPECT_DOUBLE_EQ(cell->lastBarRect().x(), 20);
    EXPECT_DOUBLE_EQ(cell->lastBarRect().width(), 10);
    ASSERT_TRUE(reported);
    EXPECT_FLOAT_EQ(*reported, float(c.level));
  }
}

// Target 8000 doubles to 16000, which equals the history's peak, so the level is 83 × 8000 / 16000
// = 41.5; the 3000 bar itself plays no part in the report.
TEST_F(QVStepsChartCellTest, AHundredPointCellWithTarget8000Reports41AndAHalf) {
  auto cell = loadCell();
  ASSERT_EQ(cell->bounds().height(), 100);
  EXPECT_EQ(drawCell(*cell, {{"20260620", 3000}, {"20260619", 16000}}, "8000", 3000), 41.5f);
}

// With no scale to divide by (no records, or only zeros with a zero target or one that isn't a
// number) the cell draws no bar and never calls back.
TEST_F(QVStepsChartCellTest, NothingToScaleDrawsAndReportsNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, json>> days;
    const char* target;
  };
  const std::vector<Case> cases = {
      {"no records at all", {{"20260620", nullptr}}, "10000"},
      {"only zeros and no target", {{"20260620", 0}}, "0"},
      {"only zeros and an unreadable target", {{"20260620", 0}}, "很多"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = loadCell();
    EXPECT_FALSE(drawCell(*cell, c.days, c.target, 0));
    EXPECT_TRUE(cell->lastBarRect().isEmpty());
  }
}

// Only the first sumDays dates of the list are read for the scale: with a count of 1, the 50000 on
// the second date is ignored.
TEST_F(QVStepsChartCellTest, OnlyTheLeadingSumDaysDatesMakeTheScale) {
  auto cell = loadCell();
  cell->setStepsChartDays(QVDayRecordsOf(json{{"20260620", {{"dv", 1000}}}, {"20260619", {{"dv", 50000}}}}));
  cell->setCellHistoryDateArray({"20260620", "20260619"});
  cell->setCellSumDays(1);
  cell->calculateMaxValueOfHistorySteps();
  EXPECT_EQ(cell->MaxValue(), 1000);
  // A list shorter than the count reads what is there.
  cell->setCellSumDays(5);
  cell->calculateMaxValueOfHistorySteps();
  EXPECT_EQ(cell->MaxValue(), 50000);
  // The collected value array holds one entry per date actually read, two here, not the count of
  // five.
  EXPECT_EQ(cell->cellstepsValueArrayM().size(), 2u);
}

TEST_F(QVStepsChartCellTest, AReusedCellIsDescribedByItsLatestSettingsOnly) {
  auto cell = loadCell();
  drawCell(*cell, {{"20260620", 40000}}, "10000", 40000);
  EXPECT_EQ(cell->MaxValue(), 40000);
  // Reused for a history whose largest value is small: the old scale does not linger.
  drawCell(*cell, {{"20260620", 2000}}, "1000", 1000);
  EXPECT_EQ(cell->MaxValue(), 2000);
  EXPECT_DOUBLE_EQ(cell->lastBarRect().height(), 83.0 / 2);
  // An empty history draws nothing, whatever else is set.
  cell->setStepsChartDays(QVDayRecordsOf(json::object()));
  paint(*cell);
  EXPECT_TRUE(cell->lastBarRect().isEmpty());
}

// No target callback is set here, and drawing must not depend on one. Target 5000 doubles to
// 10000, so the 5000 bar is half.
TEST_F(QVStepsChartCellTest, WithoutTheBlockTheBarIsStillDrawn) {
  auto cell = loadCell();
  cell->setStepsChartDays(QVDayRecordsOf(json{{"20260620", {{"dv", 5000}}}}));
  cell->setCellHistoryDateArray({"20260620"});
  cell->setCellSumDays(1);
  cell->setCellTargetValue("5000");
  cell->setStepsNumber(5000);
  paint(*cell);
  EXPECT_DOUBLE_EQ(cell->lastBarRect().height(), 83.0 / 2);
  auto label = cell->distanceDateLabel.lock();
  ASSERT_TRUE(label);
  // The date label fills the bottom 17 points of the 100-point cell, under the 83 points of bars.
  EXPECT_EQ(label->frame(), (ui::Rect{0, 83, 50, 17}));
}

}  // namespace

#include "Task/Pages/QVTaskDetailBarChartView.h"

namespace {

// The sample chart is built as the view loads. Bar 3 carries the largest value, so it fills the
// plot height, and the others keep the same ratio to it as their values.
TEST_F(QVStepsChartCellTest, SampleBarChartViewIsBuiltWhenLoaded) {
  auto view = ui::Nib::loadAs<QVTaskDetailBarChartView>("QVTaskDetailBarChartView");
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->scrollView && view->barChart);
  EXPECT_EQ(view->scrollView->contentSize().width, 3000);
  EXPECT_EQ(view->barChart->frame(), (ui::Rect{10, 10, 370, 130}));
  EXPECT_EQ(view->barChart->superview(), view->scrollView.get());
  ASSERT_TRUE(view->barChart->isStroked());
  const auto bars = view->barChart->barRects();
  ASSERT_EQ(bars.size(), 8u);
  // 33.93 is the top of the scale; 1.88 a short bar.
  EXPECT_DOUBLE_EQ(bars[3].height(), view->barChart->plotRect().height());
  EXPECT_NEAR(bars[1].height() / bars[3].height(), 1.88 / 33.93, 1e-9);
  EXPECT_EQ(view->barChart->strokeColor(), ui::Color::hex(0xffc11b));
}

}  // namespace
