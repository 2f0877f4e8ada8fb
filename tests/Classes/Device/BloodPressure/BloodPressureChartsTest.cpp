#include "BloodPressureTestSupport.h"
#include "foundation/RunLoop.h"
#include "render/Bitmap.h"

#include <cstdlib>

using json = nlohmann::json;
using bp_world::record;

namespace {

// The time labels the cell gave its axis.
std::vector<std::string> labelTexts(const ui::chart::XYGraph& graph) {
  std::vector<std::string> out;
  for (const auto& l : graph.xAxis().axisLabels()) out.push_back(l.text);
  return out;
}

const gfx::Pixel kSystolic{186, 171, 237, 255};
const gfx::Pixel kYellow{255, 255, 0, 255};

bool isColour(gfx::Pixel got, gfx::Pixel want) {
  return std::abs(got.r - want.r) <= 6 && std::abs(got.g - want.g) <= 6 && std::abs(got.b - want.b) <= 6;
}

}  // namespace

// The chart cells as the page's table makes them, fed by the page's own broadcast.
class BloodPressureChartsTest : public BloodPressureTest {
 protected:
  void answer(const json& result) {
    server.on("GET", BloodPressureController::kHistoryPath, json{{"status", 0}, {"type", false}, {"result", result}});
    open();
    drain();  // the bar chart redraws on the next turn of the loop
  }
};

TEST_F(BloodPressureChartsTest, BarsStartAtZeroAndLabelsShowTheTime) {
  answer({{"hv", 140},
          {"lv", 90},
          {"hr", 75},
          {"bps", json::array({record(201612011230LL, 120, 80, nullptr), record(201612010805LL, "135", "88", nullptr),
                               record(201612011859LL, nullptr, 90, nullptr), record(2016120112LL, 200, 95, nullptr)})},
          {"hrs", json::array()}});
  auto cell = barCell();
  ASSERT_TRUE(cell);
  auto& graph = *cell->graph;
  EXPECT_EQ(graph.defaultPlotSpace().xRange(), (ui::chart::PlotRange{0, 4}));

  auto systolic = std::dynamic_pointer_cast<ui::chart::BarPlot>(graph.plotWithIdentifier("Bar Plot 1"));
  auto diastolic = std::dynamic_pointer_cast<ui::chart::BarPlot>(graph.plotWithIdentifier("Bar Plot 2"));
  ASSERT_TRUE(systolic && diastolic);
  const double zero = *graph.viewY(0);
  for (int i : {0, 1, 3}) {
    SCOPED_TRACE(i);
    auto bar = graph.barRect(*systolic, i);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->maxY(), zero, 1e-6) << "every bar stands on 0";
    EXPECT_NEAR(bar->midX(), *graph.viewX(i + 0.5), 1e-6);
  }
  EXPECT_NEAR(graph.barRect(*systolic, 1)->minY(), *graph.viewY(135), 1e-6) << "decimal texts are values";
  EXPECT_FALSE(graph.barRect(*systolic, 2)) << "a record without hv has no systolic bar";
  auto low = graph.barRect(*diastolic, 2);
  ASSERT_TRUE(low);
  EXPECT_NEAR(low->maxY(), zero, 1e-6);
  EXPECT_NEAR(low->midX(), *graph.viewX(2.6), 1e-6);

  // Labels at i + 0.5; a dt of fewer than twelve digits gives an empty one.
  EXPECT_EQ(labelTexts(graph), (std::vector<std::string>{"12:30", "08:05", "18:59", ""}));
  const auto& labels = graph.xAxis().axisLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_DOUBLE_EQ(labels[i].location, double(i) + 0.5);
  EXPECT_EQ(graph.xAxis().labelingPolicy(), ui::chart::LabelingPolicy::None);

  // No "hrs": the pulse chart stays empty while the bars show.
  auto pulse = pulseCell();
  ASSERT_TRUE(pulse);
  auto line = std::dynamic_pointer_cast<ui::chart::ScatterPlot>(pulse->graph->plotWithIdentifier("heartRate"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->numberOfRecords(), 0);
  EXPECT_EQ(pulse->graph->defaultPlotSpace().xRange().length, 0);
  EXPECT_TRUE(labelTexts(*pulse->graph).empty());
}

TEST_F(BloodPressureChartsTest, PulseChartPlotsTheHeartRates) {
  json hrs = json::array();
  for (int i = 0; i < 10; ++i) hrs.push_back(record(201612010800LL + i, nullptr, nullptr, 60 + i));
  answer({{"bps", json::array()}, {"hrs", hrs}});

  auto bars = barCell();
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->graph->defaultPlotSpace().xRange().length, 0) << "an empty bps";
  EXPECT_TRUE(labelTexts(*bars->graph).empty());

  auto pulse = pulseCell();
  ASSERT_TRUE(pulse);
  auto& graph = *pulse->graph;
  EXPECT_EQ(graph.defaultPlotSpace().xRange(), (ui::chart::PlotRange{0, 10}));
  auto line = std::dynamic_pointer_cast<ui::chart::ScatterPlot>(graph.plotWithIdentifier("heartRate"));
  ASSERT_TRUE(line);
  ASSERT_EQ(line->numberOfRecords(), 10);
  auto p3 = graph.pointFor(*line, 3);
  ASSERT_TRUE(p3);
  EXPECT_NEAR(p3->y, *graph.viewY(63), 1e-6);
  const auto placed = graph.placedLabels(graph.xAxis());
  ASSERT_EQ(placed.size(), 10u) << "every label shows";
  EXPECT_EQ(placed[0].text, "08:00");
  EXPECT_EQ(placed[9].text, "08:09");
  EXPECT_DOUBLE_EQ(placed[9].location, 9.5);

  // Each point stands over its time label: the yellow dot is drawn where the label is centred.
  auto host = pulse->hostingView.lock();
  ASSERT_TRUE(host);
  const auto shot = host->snapshotImage(2)->bitmap();
  for (int i : {0, 3, 9}) {
    SCOPED_TRACE(i);
    auto p = graph.pointFor(*line, i);
    ASSERT_TRUE(p);
    const double labelX = *graph.viewX(placed[std::size_t(i)].location);
    EXPECT_NEAR(p->x, labelX, 1e-6);
    EXPECT_TRUE(isColour(shot->pixel(int(labelX * 2), int(p->y * 2)), kYellow));
  }
}

// A reading as high as the server takes (systolic 300, pulse 250) is drawn inside its chart, the
// value axis reaching up to hold it; ordinary readings keep the 0 to 180 scale.
TEST_F(BloodPressureChartsTest, TheValueAxisRisesToHoldTheHighestReading) {
  answer({{"bps", json::array({record(201612011230LL, 300, 200, nullptr), record(201612011240LL, 120, 80, nullptr)})},
          {"hrs", json::array({record(201612011230LL, nullptr, nullptr, 250), record(201612011240LL, nullptr, nullptr, 70)})}});
  auto bars = barCell();
  auto pulse = pulseCell();
  ASSERT_TRUE(bars && pulse);
  auto yTexts = [](const ui::chart::XYGraph& g) {
    std::vector<std::string> out;
    for (const auto& l : g.placedLabels(g.yAxis())) out.push_back(l.text);
    return out;
  };
  EXPECT_EQ(yTexts(*bars->graph), (std::vector<std::string>{"0", "60", "120", "180", "240", "300"}));
  EXPECT_EQ(yTexts(*pulse->graph), (std::vector<std::string>{"0", "60", "120", "180", "240", "300"}));

  // The 300 bar's top is at the plot area's top, and nothing of it shows above.
  auto& graph = *bars->graph;
  auto systolic = std::dynamic_pointer_cast<ui::chart::BarPlot>(graph.plotWithIdentifier("Bar Plot 1"));
  ASSERT_TRUE(systolic);
  const auto bar = graph.barRect(*systolic, 0);
  ASSERT_TRUE(bar);
  const double top = graph.plotAreaRect().minY();
  EXPECT_NEAR(bar->minY(), top, 1e-6);
  auto host = bars->hostingView.lock();
  ASSERT_TRUE(host);
  const auto shot = host->snapshotImage(2)->bitmap();
  const int x = int(bar->midX() * 2);
  EXPECT_TRUE(isColour(shot->pixel(x, int((top + 3) * 2)), kSystolic));
  for (int y = 0; y < int(top * 2) - 1; ++y) EXPECT_FALSE(isColour(shot->pixel(x, y), kSystolic)) << "y " << y;

  // The pulse of 250 is a point inside the chart.
  auto line = std::dynamic_pointer_cast<ui::chart::ScatterPlot>(pulse->graph->plotWithIdentifier("heartRate"));
  ASSERT_TRUE(line);
  auto p = pulse->graph->pointFor(*line, 0);
  ASSERT_TRUE(p);
  EXPECT_GE(p->y, pulse->graph->plotAreaRect().minY());
  auto pulseHost = pulse->hostingView.lock();
  ASSERT_TRUE(pulseHost);
  EXPECT_TRUE(isColour(pulseHost->snapshotImage(2)->bitmap()->pixel(int(p->x * 2), int(p->y * 2)), kYellow));

  // The next history without such a reading goes back to 0 to 180.
  bars->bloodHeartRate({{"bps", json::array({record(201612011240LL, 120, 80, nullptr)})}});
  EXPECT_EQ(graph.defaultPlotSpace().yRange(), (ui::chart::PlotRange{0, 180}));
  EXPECT_EQ(yTexts(graph).back(), "180");
}

// Before any broadcast only the value axis shows: no bars, no points, no time labels.
TEST_F(BloodPressureChartsTest, CellsStartEmpty) {
  auto bars = BloodPressureCell::CreatBloodPressureCell();
  auto pulse = HeartChangeCell::CreatHeartChangeCell();
  ASSERT_TRUE(bars && pulse);
  for (auto* graph : {bars->graph.get(), pulse->graph.get()}) {
    ASSERT_TRUE(graph);
    EXPECT_TRUE(labelTexts(*graph).empty());
    EXPECT_EQ(graph->placedLabels(graph->yAxis()).size(), 7u) << "0, 30, ... 180";
  }
  EXPECT_EQ(bars->graph->allPlots().size(), 2u);
  EXPECT_EQ(bars->graph->allPlots()[0]->numberOfRecords(), 0);
}

// Cells the table makes after the history came in (a reload, or a reply quicker than the first
// layout) show it too.
TEST_F(BloodPressureChartsTest, ChartCellsMadeAfterTheHistoryShowIt) {
  answer({{"hv", 140},
          {"lv", 90},
          {"hr", 75},
          {"bps", json::array({record(201612011230LL, 120, 80, nullptr), record(201612010805LL, 135, 88, nullptr)})},
          {"hrs", json::array({record(201612011230LL, nullptr, nullptr, 70)})}});
  table()->reloadData();
  headless->settle();
  drain();
  auto bars = barCell();
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->graph->defaultPlotSpace().xRange(), (ui::chart::PlotRange{0, 2}));
  auto pulse = pulseCell();
  ASSERT_TRUE(pulse);
  EXPECT_GT(pulse->graph->defaultPlotSpace().xRange().length, 0) << "the pulse chart has its records";
}
