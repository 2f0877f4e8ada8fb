/*
 * Tests an XY chart library through a fixture set up like blood-pressure and pulse charts. Two bar
 * plots read the high and low values and a scatter plot reads the pulse, all from one RecordSource
 * that counts its calls. Geometry is checked against viewX and viewY, which map data values into
 * the plot area of the 355 × 180 host. Drawing is checked by snapshotting the host and comparing
 * pixels with near(). show() follows how data arrives: it replaces the records, sets the x range
 * to the record count, places one custom label per record and reloads the graph.
 */
#include "widgets/XYChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PixelCompare.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"

namespace {

using ui::chart::AxisLabel;
using ui::chart::BarPlot;
using ui::chart::LabelingPolicy;
using ui::chart::LineStyle;
using ui::chart::PlotField;
using ui::chart::PlotRange;
using ui::chart::ScatterPlot;
using ui::chart::XYGraph;

// One reading. An empty field means the source gives no number for it; base defaults to 0 so that
// bars stand on the value axis.
struct Record {
  std::optional<double> high, low, pulse;
  std::optional<double> base = 0;
};

// A blood-pressure record with no pulse.
Record bp(std::optional<double> high, std::optional<double> low, std::optional<double> base = 0) {
  return {high, low, std::nullopt, base};
}
// A pulse-only record: its bar tips are empty, so it draws no bars.
Record hr(std::optional<double> pulse) { return {std::nullopt, std::nullopt, pulse, 0}; }

// Bars "high" and "low" read high/low, the scatter "pulse" reads (i, pulse).
struct RecordSource : ui::chart::PlotDataSource {
  std::vector<Record> records;
  // The counters let tests check when the graph queries the source and that it reuses what it
  // already read.
  int countAsked = 0, numbersAsked = 0;

  int numberOfRecords(ui::chart::Plot&) override {
    ++countAsked;
    return int(records.size());
  }
  // Answers by field: bar location and scatter x are the record index, and the bar tip depends on
  // which plot asks. records.at throws for an index outside the list.
  std::optional<double> number(ui::chart::Plot& plot, PlotField field, int i) override {
    ++numbersAsked;
    const Record& r = records.at(std::size_t(i));
    switch (field) {
      case PlotField::BarLocation:
      case PlotField::ScatterX:
        return i;
      case PlotField::BarBase:
        return r.base;
      case PlotField::BarTip:
        // Any plot not named high reads the low value.
        return plot.identifier() == "high" ? r.high : r.low;
      case PlotField::ScatterY:
        return r.pulse;
    }
    // Reached only for a field value outside the listed cases.
    return std::nullopt;
  }
};

const ui::Color kHigh = ui::Color::rgb255(186, 171, 237);
const ui::Color kLow = ui::Color::rgb255(254, 190, 24);
const ui::Color kLine = ui::Color::rgb255(124, 89, 196);
const ui::Color kAreaTop = ui::Color::rgb255(241, 234, 254);

// Converts the 0…1 components to 8 bits by rounding, so 0.5 becomes 128.
gfx::Pixel pixelOf(const ui::Color& c) {
  auto b = [](float v) { return std::uint8_t(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

::testing::AssertionResult near(gfx::Pixel got, gfx::Pixel want, int tolerance = 3) {
  // A channel that differs by more than tolerance fails; the default of 3 allows for antialiasing
  // and blending.
  auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
    return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << " want " << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a);
  return ::testing::AssertionSuccess();
}

// The blood-pressure charts' set-up: a 355 × 180 host, the plot area inset 20 / 40 / 10 / 10
// (top, left, bottom, right) so it spans x 40…345 and y 20…170, y from 0 to 180 labelled every
// 30, time labels at i + 0.5 on x, nothing clipped.
class XYChartTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host = std::make_shared<ui::chart::GraphHostingView>(ui::Rect{10, 50, 355, 180});
    graph = std::make_shared<XYGraph>(host->frame());
    // The hosting view sizes the graph to its own bounds, which is why later checks expect a frame
    // at 0, 0.
    host->setHostedGraph(graph);
    setUpGraph(*graph);
  }
  // Static, so that a second graph built from scratch can get exactly the same set-up for
  // comparison.
  static void setUpGraph(XYGraph& g) {
    auto graph = &g;
    graph->setPaddings({0, 0, 0, 0});
    graph->setPlotAreaFramePaddings({20, 40, 10, 10});
    graph->setPlotAreaMasksToBorder(false);
    auto& space = graph->defaultPlotSpace();
    space.setAllowsUserInteraction(false);
    // The range is a location and a length, so this x range is empty (length 0) until show() sets
    // 0 and the record count.
    space.setXRange({-0.5, 0});
    space.setYRange({0, 180});
    for (auto* axis : {&graph->xAxis(), &graph->yAxis()}) {
      // Major intervals of one record on x and of 30 on y; the y labels follow that interval.
      axis->setMajorIntervalLength(axis == &graph->xAxis() ? 1 : 30);
      axis->setMinorTicksPerInterval(0);
      axis->setOrthogonalPosition(0);
      // A lower offset of 0 holds each axis at the plot area's edge, whatever its orthogonal
      // position.
      axis->setLowerOffsetConstraint(0);
      // With no line or tick style, the axes draw only their labels.
      axis->setAxisLineStyle(std::nullopt);
      axis->setMajorTickLineStyle(std::nullopt);
      axis->setMajorTickLength(0);
    }
    graph->xAxis().setIdentifier("x");
    graph->yAxis().setIdentifier("y");
    // The y labels come every major interval; the x labels are set per record by show().
    graph->yAxis().setLabelingPolicy(LabelingPolicy::FixedInterval);
  }

  void addBars() {
    // With a width of 0.1, offsets of 0.5 and 0.6 put a record's high bar on i + 0.45…0.55 and its
    // low bar on i + 0.55…0.65, side by side.
    for (auto [id, colour, offset] : {std::tuple{"high", kHigh, 0.5}, std::tuple{"low", kLow, 0.6}}) {
      auto bar = std::make_shared<BarPlot>();
      bar->setIdentifier(id);
      bar->setDataSource(source);
      // Each bar's bottom comes from the source's BarBase rather than from one fixed value.
      bar->setBarBasesVary(true);
      bar->setBarWidth(0.1);
      bar->setBarOffset(offset);
      bar->setFill(colour);
      bar->setLineStyle(LineStyle{1, colour});
      graph->addPlot(bar);
      (std::string(id) == "high" ? high : low) = bar;
    }
  }

  void addPulse() {
    pulse = std::make_shared<ScatterPlot>();
    pulse->setIdentifier("pulse");
    pulse->setDataSource(source);
    pulse->setDataLineStyle(LineStyle{2, kLine, gfx::LineJoin::Round});
    pulse->setInterpolation(ui::chart::ScatterInterpolation::Linear);
    pulse->setAreaFill(ui::chart::Gradient{kAreaTop, ui::Color::white(), -90});
    // The area under the line fills down to y = 1, not to the axis at 0.
    pulse->setAreaBaseValue(1);
    pulse->setPlotSymbol(ui::chart::PlotSymbol{ui::chart::PlotSymbol::Type::Ellipse, {4, 4}, ui::Color::yellow(),
                                               LineStyle{2, kLine, gfx::LineJoin::Round}});
    // Hit testing accepts touches up to 5 points outside the symbol's box.
    pulse->setPlotSymbolMarginForHitDetection(5);
    graph->addPlot(pulse);
  }

  // What the page does when readings arrive: range 0…n, one label per reading at i + 0.5.
  void show(std::vector<Record> records) {
    source->records = std::move(records);
    const int n = int(source->records.size());
    // A range of 0…n puts record i's bars at i + offset, in the same units as its label at i +
    // 0.5.
    graph->defaultPlotSpace().setXRange({0, double(n)});
    std::vector<AxisLabel> labels;
    for (int i = 0; i < n; ++i) labels.push_back({"t" + std::to_string(i), i + 0.5, 0});
    // Policy None places only the given custom labels.
    graph->xAxis().setLabelingPolicy(LabelingPolicy::None);
    graph->xAxis().setAxisLabels(labels);
    graph->reloadData();
  }

  // The plot area is 305 points wide from x 40; with 3 records, x 1.5 maps to 40 + 0.5 × 305 =
  // 192.5.
  double viewX(double x) const { return 40 + x / graph->defaultPlotSpace().xRange().length * 305; }
  // y 0 maps to the plot area's bottom at 170 and 180 to its top at 20; 60 maps to 170 − 50 = 120.
  static double viewY(double y) { return 170 - y / 180 * 150; }

  // The host drawn at `scale` pixels per point; pixels read back in points.
  struct Shot {
    std::shared_ptr<gfx::Bitmap> bitmap;
    double scale;
    // Point coordinates times scale are truncated to a pixel index, so at scale 2 the point 10.3
    // reads pixel 20.
    gfx::Pixel at(double x, double y) const { return bitmap->pixel(int(x * scale), int(y * scale)); }
  };
  // Each call renders a new snapshot of the host.
  Shot shot(double scale = 1) { return {host->snapshotImage(scale)->bitmap(), scale}; }

  std::shared_ptr<RecordSource> source = std::make_shared<RecordSource>();
  std::shared_ptr<ui::chart::GraphHostingView> host;
  std::shared_ptr<XYGraph> graph;
  std::shared_ptr<BarPlot> high, low;
  std::shared_ptr<ScatterPlot> pulse;
};

TEST_F(XYChartTest, BarsStandAtTheirLocationPlusOffsetFromBaseToTip) {
  addBars();
  // The third record gives no base, so it gets no bars.
  show({bp(120, 80), bp(140, 90, 30), bp(100, 60, std::nullopt)});
  // 355 − 40 − 10 = 305 wide and 180 − 20 − 10 = 150 high.
  ASSERT_EQ(graph->plotAreaRect(), (ui::Rect{40, 20, 305, 150}));
  // The width in points of one record when the range holds 3 records.
  const double unit = 305.0 / 3;
  struct Case {
    BarPlot* plot;
    int index;
    double centre, base, tip;
  } cases[] = {
      {high.get(), 0, 0.5, 0, 120},
      {low.get(), 0, 0.6, 0, 80},
      {high.get(), 1, 1.5, 30, 140},  // the base comes from the source
      {low.get(), 1, 1.6, 30, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plot->identifier() + " " + std::to_string(c.index));
    // barRect gives the bar's frame in host points, or nothing when the bar is not placed.
    const auto r = graph->barRect(*c.plot, c.index);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->midX(), viewX(c.centre), 1e-9);
    EXPECT_NEAR(r->width(), 0.1 * unit, 1e-9);
    EXPECT_NEAR(r->maxY(), viewY(c.base), 1e-9);
    // Higher values sit higher on screen, so the tip is the rect's minY and the base its maxY.
    EXPECT_NEAR(r->minY(), viewY(c.tip), 1e-9);
  }
  // A record whose base the source does not give draws no bar.
  EXPECT_FALSE(graph->barRect(*high, 2));
  EXPECT_FALSE(graph->barRect(*low, 2));
  // Index 3 lies past the three records.
  EXPECT_FALSE(graph->barRect(*high, 3));

  // Each bar in its fill colour; the gap right of the pair is empty.
  const auto s = shot(2);
  const auto h0 = *graph->barRect(*high, 0), l0 = *graph->barRect(*low, 0);
  EXPECT_TRUE(near(s.at(h0.midX(), viewY(60)), pixelOf(kHigh)));
  EXPECT_TRUE(near(s.at(l0.midX(), viewY(40)), pixelOf(kLow)));
  // 5 points right of the low bar is the empty gap before the next record's bars.
  EXPECT_EQ(s.at(l0.maxX() + 5, viewY(40)).a, 0);
}

TEST_F(XYChartTest, ARecordWithoutATipLosesOnlyThatBar) {
  addBars();
  // A value that is no number counts as none given.
  for (std::optional<double> missing : {std::optional<double>(), std::optional<double>(NAN)}) {
    // Only the tip is missing, so the record's label and its low bar must survive.
    show({bp(120, 80), bp(missing, 90)});
    EXPECT_FALSE(graph->barRect(*high, 1));
    EXPECT_TRUE(graph->barRect(*low, 1));
    const auto labels = graph->placedLabels(graph->xAxis());
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].text, "t1");
    // Nothing in the systolic bar's place.
    const auto s = shot();
    // With two records, viewX(1.5) is the centre of record 1's high bar and viewX(1.6) the centre
    // of its low bar.
    EXPECT_EQ(s.at(viewX(1.5), viewY(60)).a, 0);
    EXPECT_TRUE(near(s.at(viewX(1.6), viewY(60)), pixelOf(kLow)));
  }
}

TEST_F(XYChartTest, AValueAboveTheRangeIsClippedOnlyWhenThePlotAreaMasks) {
  addBars();
  show({bp(200, 80)});
  const auto r = graph->barRect(*high, 0);
  ASSERT_TRUE(r);
  // A tip of 200 lies above the top of the 0…180 range, so the rect reaches past the plot area's
  // top edge at 20.
  EXPECT_NEAR(r->minY(), viewY(200), 1e-9);
  EXPECT_LT(r->minY(), graph->plotAreaRect().minY());
  const double x = r->midX(), above = (r->minY() + 20) / 2;  // between the tip and the plot area's top
  for (bool masks : {false, true}) {
    SCOPED_TRACE(masks);
    // The setting may change after data is shown; the next snapshot follows it.
    graph->setPlotAreaMasksToBorder(masks);
    const auto s = shot();
    if (masks)
      EXPECT_EQ(s.at(x, above).a, 0);
    else
      EXPECT_TRUE(near(s.at(x, above), pixelOf(kHigh)));
    // Inside the plot area the bar draws either way.
    EXPECT_TRUE(near(s.at(x, viewY(100)), pixelOf(kHigh)));
  }
}

TEST_F(XYChartTest, CustomLabelsSitUnderTheirLocationsAndTheValueAxisIsLabelledEveryThirty) {
  addBars();
  // Ten equal records; only the labels and their placement matter here.
  std::vector<Record> ten(10, bp(120, 80));
  show(ten);
  EXPECT_EQ(graph->defaultPlotSpace().xRange(), (PlotRange{0, 10}));
  const auto x = graph->placedLabels(graph->xAxis());
  ASSERT_EQ(x.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(x[std::size_t(i)].text, "t" + std::to_string(i));
    EXPECT_DOUBLE_EQ(x[std::size_t(i)].location, i + 0.5);
    EXPECT_NEAR(x[std::size_t(i)].frame.midX(), viewX(i + 0.5), 1e-9);
    EXPECT_DOUBLE_EQ(x[std::size_t(i)].frame.y(), 170);  // on the lower edge, offset 0
    EXPECT_GT(x[std::size_t(i)].frame.height(), 0);
  }
  // Each label is under its reading's bars.
  const auto h3 = *graph->barRect(*high, 3);
  EXPECT_LT(x[3].frame.minX(), h3.midX());
  EXPECT_GT(x[3].frame.maxX(), h3.midX());

  const auto y = graph->placedLabels(graph->yAxis());
  // A fixed interval of 30 over 0…180 gives seven labels, 0 to 180 inclusive.
  ASSERT_EQ(y.size(), 7u);
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(y[std::size_t(k)].text, std::to_string(30 * k));
    EXPECT_NEAR(y[std::size_t(k)].frame.midY(), viewY(30 * k), 1e-9);
    EXPECT_DOUBLE_EQ(y[std::size_t(k)].frame.maxX(), 40 - 2);  // left of the plot area, default offset
  }
}

// An axis relabelled again and again draws its labels as a graph that shows them for the first
// time does: texts shown before, new ones, another face, other numbers.
TEST_F(XYChartTest, RelabelledAxesDrawAsANewGraphDoes) {
  struct Labels {
    const char* name;
    std::vector<std::string> texts;
    double size;
    const char* valueUnit;
  };
  const Labels steps[] = {
      {"first", {"08:00", "08:30", "09:00", "12:15"}, 9, ""},
      {"the same again", {"08:00", "08:30", "09:00", "12:15"}, 9, ""},
      {"some new, some shown before", {"08:30", "23:59", "09:00", "", "08:00", "07:07"}, 9, ""},
      {"another face", {"08:30", "23:59", "09:00", "", "08:00", "07:07"}, 12, ""},
      {"back to the first face", {"08:00", "08:30"}, 9, ""},
      {"other value texts", {"08:00", "08:30"}, 9, " bpm"},
  };
  // Applies one step's labels, x range, label font size and value formatter to a graph; the same
  // lambda feeds both the reused graph and a fresh one.
  auto apply = [](XYGraph& g, const Labels& l) {
    std::vector<AxisLabel> labels;
    for (std::size_t i = 0; i < l.texts.size(); ++i) labels.push_back({l.texts[i], double(i) + 0.5, 0});
    g.defaultPlotSpace().setXRange({0, double(l.texts.size())});
    g.xAxis().setLabelingPolicy(LabelingPolicy::None);
    g.xAxis().setLabelTextStyle({ui::Font::system(l.size), ui::Color::gray()});
    g.xAxis().setAxisLabels(labels);
    // The step's unit text follows plainNumber, so the last step's labels read like 90 bpm.
    g.yAxis().setLabelFormatter([unit = std::string(l.valueUnit)](double v) { return ui::chart::plainNumber(v) + unit; });
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    apply(*graph, step);
    const auto kept = shot(2);
    // A new host of the same size with its own graph, set up from scratch for this step.
    auto freshHost = std::make_shared<ui::chart::GraphHostingView>(host->frame());
    auto fresh = std::make_shared<XYGraph>(freshHost->frame());
    freshHost->setHostedGraph(fresh);
    setUpGraph(*fresh);
    apply(*fresh, step);
    // The reused graph must match the fresh one pixel for pixel, so nothing drawn by an earlier
    // step may linger.
    EXPECT_EQ(pixelsThatDiffer(*kept.bitmap, *freshHost->snapshotImage(2)->bitmap()), 0);
    for (const bool x : {true, false}) {
      const auto got = graph->placedLabels(x ? graph->xAxis() : graph->yAxis());
      const auto want = fresh->placedLabels(x ? fresh->xAxis() : fresh->yAxis());
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].frame, want[i].frame) << got[i].text;
      }
    }
  }
}

TEST_F(XYChartTest, WithoutRecordsOnlyTheValueAxisShows) {
  addBars();
  addPulse();
  // Before any data (range of length 0) and after an empty list alike.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Round 0 keeps the initial empty range; round 1 shows an empty list, giving a range of 0…0.
    if (round == 1) show({});
    EXPECT_EQ(graph->defaultPlotSpace().xRange().length, 0);
    EXPECT_TRUE(graph->placedLabels(graph->xAxis()).empty());
    // The value axis still places its seven labels without any records.
    EXPECT_EQ(graph->placedLabels(graph->yAxis()).size(), 7u);
    EXPECT_FALSE(graph->barRect(*high, 0));
    EXPECT_FALSE(graph->pointFor(*pulse, 0));
    // Drawing a graph with nothing to plot must still succeed.
    shot();  // draws
  }
}

TEST_F(XYChartTest, ARangeOfLengthZeroPlacesNoRecordEvenWithData) {
  addBars();
  // The records are set without show(), so the x range keeps its length of 0.
  source->records = {bp(120, 80)};
  graph->reloadData();
  // The plot holds the record, but a range of length 0 gives it nowhere to map to.
  EXPECT_EQ(high->numberOfRecords(), 1);
  EXPECT_FALSE(graph->barRect(*high, 0));
  // The graph's viewX also gives nothing while the range is empty.
  EXPECT_FALSE(graph->viewX(0));
  shot();
}

TEST_F(XYChartTest, ScatterPointsAreAtTheirValuesAndAMissingOneBreaksTheLine) {
  addPulse();
  show({hr(60), hr(90), hr(std::nullopt),
        hr(120), hr(150)});
  for (int i : {0, 1, 3, 4}) {
    SCOPED_TRACE(i);
    const auto p = graph->pointFor(*pulse, i);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, viewX(i), 1e-9);
    // Each point's x is its index and its y its pulse value.
    EXPECT_NEAR(p->y, viewY(source->records[std::size_t(i)].pulse.value()), 1e-9);
  }
  EXPECT_FALSE(graph->pointFor(*pulse, 2));
  // Index 5 lies past the five records.
  EXPECT_FALSE(graph->pointFor(*pulse, 5));

  // Tolerance 40 below allows for the antialiased edge of the 2-point line.
  const auto s = shot(2);
  const auto p0 = *graph->pointFor(*pulse, 0), p1 = *graph->pointFor(*pulse, 1);
  const auto p3 = *graph->pointFor(*pulse, 3);
  // Halfway along the first segment: the line colour.
  EXPECT_TRUE(near(s.at((p0.x + p1.x) / 2, (p0.y + p1.y) / 2), pixelOf(kLine), 40));
  // Where the line would run from the second point to the fourth: nothing, neither line nor area.
  EXPECT_EQ(s.at(viewX(2), (p1.y + p3.y) / 2).a, 0);
  EXPECT_EQ(s.at(viewX(2), viewY(30)).a, 0);
}

TEST_F(XYChartTest, ALongLineIsDrawnAlongEverySegment) {
  addPulse();
  pulse->setPlotSymbol(std::nullopt);
  pulse->setAreaFill(std::nullopt);
  std::vector<Record> zigzag;
  // Values alternate between 40 and 150, giving ten steep segments, each sampled at its midpoint.
  for (int i = 0; i < 11; ++i) zigzag.push_back(hr(i % 2 ? 150 : 40));
  show(zigzag);
  const auto s = shot(2);
  for (int i = 0; i + 1 < 11; ++i) {
    SCOPED_TRACE(i);
    const auto a = *graph->pointFor(*pulse, i), b = *graph->pointFor(*pulse, i + 1);
    EXPECT_TRUE(near(s.at((a.x + b.x) / 2, (a.y + b.y) / 2), pixelOf(kLine), 40));
  }
  // The ends keep the line's butt cap: nothing left of the first point.
  const auto first = *graph->pointFor(*pulse, 0);
  // One point left of the first point is transparent, so the line gains no length at its end.
  EXPECT_EQ(s.at(first.x - 1, first.y).a, 0);
}

TEST_F(XYChartTest, BarsThinnerThanAPixelStillShow) {
  addBars();
  high->setLineStyle(std::nullopt);
  graph->removePlot(*low);  // its bars would cover these
  // 365 records across 305 points make each bar 0.1 × 305 / 365 ≈ 0.084 points wide, about 0.17
  // pixels at scale 2.
  show(std::vector<Record>(365, bp(150, 100)));
  const auto s = shot(2);
  int shown = 0;
  for (int i = 0; i < 365; ++i) {
    const auto r = *graph->barRect(*high, i);
    ASSERT_LT(r.width() * 2, 1);
    // The pixel column holding the bar's middle.
    shown += near(s.at(r.midX(), viewY(120)), pixelOf(kHigh), 3);
  }
  // Every bar must still colour the pixel column at its middle; none may be dropped for being too
  // thin.
  EXPECT_EQ(shown, 365);
}

TEST_F(XYChartTest, TheAreaFadesFromItsStartColourAtTheTopToWhiteAtTheBase) {
  addPulse();
  show({hr(150), hr(150), hr(150)});
  const double x = viewX(0.5);
  const auto s = shot(2);
  // 3 points below the line at 150, the area shows its top colour.
  EXPECT_TRUE(near(s.at(x, viewY(150) + 3), pixelOf(kAreaTop)));
  // Half a point above the base value of 1, it has faded to opaque white.
  EXPECT_TRUE(near(s.at(x, viewY(1) - 0.5), gfx::Pixel{255, 255, 255, 255}));
  const auto mid = s.at(x, (viewY(150) + viewY(1)) / 2);
  // Halfway down, red lies strictly between the top colour's 241 and white's 255, with the
  // tolerance of 3 kept clear on each side.
  EXPECT_GT(mid.r, 241 + 3);
  EXPECT_LT(mid.r, 255 - 3);
  // The area stops at the base value, not at the axis.
  EXPECT_EQ(s.at(x, viewY(1) + 1).a, 0);
}

TEST_F(XYChartTest, EachPointIsAYellowEllipseOutlinedInTheLineColour) {
  addPulse();
  show({hr(100), hr(100), hr(100)});
  const auto p = *graph->pointFor(*pulse, 1);
  // Scale 4 resolves the 4 × 4 symbol: its fill at the point, its 2-point outline 2 points above.
  const auto s = shot(4);
  EXPECT_TRUE(near(s.at(p.x, p.y), pixelOf(ui::Color::yellow())));
  EXPECT_TRUE(near(s.at(p.x, p.y - 2), pixelOf(kLine), 10));  // on the outline above it
  // Past the corner of the symbol's box: a round symbol leaves the area below the line and
  // nothing above it.
  EXPECT_TRUE(near(s.at(p.x + 2.5, p.y + 2.5), pixelOf(kAreaTop), 10));
  EXPECT_EQ(s.at(p.x + 2.5, p.y - 2.5).a, 0);

  // Touches count within the symbol (4 × 4) plus the margin of 5.
  EXPECT_EQ(graph->indexOfPointNear(*pulse, {p.x + 6.5, p.y}), 1);
  // The reach right of the centre is half the symbol's 4 plus the margin of 5, so 6.5 hits and 7.5
  // misses.
  EXPECT_FALSE(graph->indexOfPointNear(*pulse, {p.x + 7.5, p.y}));
  // A touch 1 point left of and 3 below the first symbol falls within the same reach and finds
  // index 0.
  EXPECT_EQ(graph->indexOfPointNear(*pulse, {viewX(0) - 1, p.y + 3}), 0);
}

TEST_F(XYChartTest, TheSourceIsAskedOnlyWhenTheDataIsReloaded) {
  addBars();
  show({bp(120, 80)});
  const int asked = source->countAsked;
  // show() reloads the graph, and each of the two bar plots asks for its count once.
  EXPECT_EQ(asked, 2);  // once per plot
  source->records.push_back(bp(130, 85));
  // Drawing uses the data already read, so the appended record goes unseen.
  shot();
  shot();
  EXPECT_EQ(source->countAsked, asked);
  EXPECT_FALSE(graph->barRect(*high, 1));

  const auto before = ui::displayGeneration();
  // Reloading one plot asks the source again and raises the display generation, which marks a
  // redraw.
  high->reloadData();
  EXPECT_GT(ui::displayGeneration(), before);
  EXPECT_EQ(source->countAsked, asked + 1);
  EXPECT_TRUE(graph->barRect(*high, 1));
  EXPECT_FALSE(graph->barRect(*low, 1));  // not reloaded
}

TEST_F(XYChartTest, APlotIsAskedOnceWhenFirstNeededAndAGoneSourceGivesNoRecords) {
  auto plot = std::make_shared<BarPlot>();
  plot->setIdentifier("high");
  source->records = {bp(120, 80)};
  plot->setDataSource(source);
  graph->addPlot(plot);
  // Adding a plot does not query the source; the first numberOfRecords call does, and the second
  // reuses that answer.
  EXPECT_EQ(source->countAsked, 0);
  EXPECT_EQ(plot->numberOfRecords(), 1);
  EXPECT_EQ(plot->numberOfRecords(), 1);
  EXPECT_EQ(source->countAsked, 1);

  // Dropping the fixture's reference removes the source, since the plot does not keep it alive,
  // and a reload then finds zero records.
  source.reset();
  graph->reloadData();
  EXPECT_EQ(plot->numberOfRecords(), 0);
}

TEST_F(XYChartTest, LabellingPoliciesPlaceTicksAndLabels) {
  auto& y = graph->yAxis();
  struct Case {
    LabelingPolicy policy;
    double interval;
    std::vector<AxisLabel> custom;
    std::vector<std::string> texts;
  } cases[] = {
      {LabelingPolicy::FixedInterval, 45, {}, {"0", "45", "90", "135", "180"}},
      {LabelingPolicy::FixedInterval, 0, {}, {}},
      {LabelingPolicy::Automatic, 30, {}, {"0", "50", "100", "150"}},
      {LabelingPolicy::None, 30, {{"low", 10, 0}, {"off the scale", 200, 0}, {"top", 180, 0}}, {"low", "top"}},
      {LabelingPolicy::None, 30, {}, {}},
  };
  // Over 0…180: a fixed 45 gives five labels, an interval of 0 gives none, Automatic chooses its
  // own step of 50, and None keeps only the custom labels inside the range, dropping the one at
  // 200.
  for (const Case& c : cases) {
    // The expected label count tells the cases apart in a failure message.
    SCOPED_TRACE(c.texts.size());
    y.setLabelingPolicy(c.policy);
    y.setMajorIntervalLength(c.interval);
    y.setAxisLabels(c.custom);
    std::vector<std::string> texts;
    for (const auto& l : graph->placedLabels(y)) texts.push_back(l.text);
    EXPECT_EQ(texts, c.texts);
  }
  y.setLabelingPolicy(LabelingPolicy::FixedInterval);
  y.setMajorIntervalLength(90);
  y.setLabelFormatter([](double v) { return std::to_string(int(v)) + " mmHg"; });
  // The formatter applies to fixed-interval labels as well; the last one, at 180, gets the suffix.
  EXPECT_EQ(graph->placedLabels(y).back().text, "180 mmHg");
}

TEST_F(XYChartTest, AnAxisHeldAtTheLowerEdgeIgnoresWhereItWouldCross) {
  struct Case {
    std::optional<double> lowerOffset;
    double orthogonal;
    std::optional<double> yOfXAxis;
  } cases[] = {
      {0, 0, 170},
      {0, 90, 170},
      {10, 90, 160},
      {std::nullopt, 90, viewY(90)},
      {std::nullopt, 0, 170},
  };
  // A lower offset holds the x axis that many points above the bottom at 170, whatever the
  // orthogonal value; without one it crosses at viewY of that value, e.g. 90 gives 95.
  for (const Case& c : cases) {
    graph->xAxis().setLowerOffsetConstraint(c.lowerOffset);
    graph->xAxis().setOrthogonalPosition(c.orthogonal);
    EXPECT_EQ(graph->axisLinePosition(graph->xAxis()), c.yOfXAxis);
  }
  // The y axis crosses an x range of length 0 nowhere unless it is held.
  graph->yAxis().setLowerOffsetConstraint(std::nullopt);
  // A y axis that is not held has no x position in a range of length 0, and then it places no
  // labels.
  EXPECT_FALSE(graph->axisLinePosition(graph->yAxis()));
  EXPECT_TRUE(graph->placedLabels(graph->yAxis()).empty());
}

TEST_F(XYChartTest, AxisLinesTicksAndGridDrawOnlyWithAStyle) {
  graph->defaultPlotSpace().setXRange({0, 10});
  const double x = 200, ySixty = viewY(60);
  auto& xAxis = graph->xAxis();
  // Before a line style is set, nothing draws on the axis line at y 170.
  EXPECT_EQ(shot(2).at(x, 170).a, 0);
  xAxis.setAxisLineStyle(LineStyle{2, ui::Color::blue()});
  EXPECT_TRUE(near(shot(2).at(x, 170), gfx::Pixel{0, 0, 255, 255}));

  EXPECT_EQ(shot(2).at(viewX(3), 174).a, 0);
  xAxis.setMajorTickLineStyle(LineStyle{2, ui::Color::green()});
  // Ticks of length 10 reach y 174, 4 points below the axis line.
  xAxis.setMajorTickLength(10);
  EXPECT_TRUE(near(shot(2).at(viewX(3), 174), gfx::Pixel{0, 255, 0, 255}));

  // Minor ticks between the major ones (a quarter and three quarters of the way), none on them.
  xAxis.setMajorTickLineStyle(std::nullopt);
  xAxis.setMinorTicksPerInterval(3);
  xAxis.setMinorTickLineStyle(LineStyle{2, ui::Color::green()});
  const auto minor = shot(2);
  EXPECT_TRUE(near(minor.at(viewX(3.25), 171), gfx::Pixel{0, 255, 0, 255}));
  EXPECT_TRUE(near(minor.at(viewX(3.75), 171), gfx::Pixel{0, 255, 0, 255}));
  EXPECT_TRUE(near(minor.at(viewX(3), 170.75), gfx::Pixel{0, 0, 255, 255}));  // the axis line only

  EXPECT_EQ(shot(2).at(x, ySixty).a, 0);
  // The grid draws at each major y interval of 30, which includes 60, across the plot area.
  graph->yAxis().setMajorGridLineStyle(LineStyle{1, ui::Color::red()});
  EXPECT_TRUE(near(shot(2).at(x, ySixty), gfx::Pixel{255, 0, 0, 255}));
}

TEST_F(XYChartTest, TheGraphFollowsItsHostAndMovesBetweenHosts) {
  EXPECT_EQ(graph->frame(), (ui::Rect{0, 0, 355, 180}));
  host->setFrame({0, 0, 200, 100});
  // Shrinking the host to 200 × 100 keeps the paddings: 200 − 50 = 150 wide and 100 − 30 = 70
  // high.
  EXPECT_EQ(graph->plotAreaRect(), (ui::Rect{40, 20, 150, 70}));

  auto other = std::make_shared<ui::chart::GraphHostingView>(ui::Rect{0, 0, 100, 100});
  // A graph has one host: hosting it elsewhere detaches it from the first and gives it the new
  // host's size.
  other->setHostedGraph(graph);
  EXPECT_EQ(host->hostedGraph(), nullptr);
  EXPECT_EQ(graph->frame(), (ui::Rect{0, 0, 100, 100}));
  other.reset();
  graph->reloadData();  // no host left to tell
  // The old host, now without a graph, must still take a snapshot.
  host->snapshotImage(1);
}

TEST_F(XYChartTest, APlotMovedToAnotherGraphLeavesTheFirst) {
  addBars();
  auto second = std::make_shared<XYGraph>();
  // A plot belongs to one graph; adding it to another takes it out of the first.
  second->addPlot(high);
  EXPECT_EQ(graph->plotWithIdentifier("high"), nullptr);
  EXPECT_EQ(second->plotWithIdentifier("high"), high);
  EXPECT_EQ(high->graph(), second.get());
  second.reset();
  // The plot's link to its graph does not keep the graph alive.
  EXPECT_EQ(high->graph(), nullptr);
  // Reloading a plot that has no graph must still succeed.
  high->reloadData();
}

TEST_F(XYChartTest, TheTitleShowsAboveThePlotArea) {
  // A top padding of 30 leaves a strip above the plot area in which only the title draws.
  graph->setPaddings({30, 0, 0, 0});
  graph->setTitleTextStyle({ui::Font::system(14), ui::Color::red()});
  const auto empty = shot(2);
  graph->setTitle("mmHg");
  const auto titled = shot(2);
  int drawnBefore = 0, red = 0;
  for (int x = 0; x < 355 * 2; ++x)
    for (int y = 0; y < 30 * 2; ++y) {
      drawnBefore += empty.bitmap->pixel(x, y).a != 0;
      const auto px = titled.bitmap->pixel(x, y);
      red += px.r > 200 && px.g < 50 && px.a > 200;
    }
  EXPECT_EQ(drawnBefore, 0);
  // More than 20 strongly red pixels in the strip show the title drawn in its style colour.
  EXPECT_GT(red, 20);
}

TEST(PlainNumberTest, RoundsToAWholeNumber) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {30, "30"}, {-0.4, "0"}, {2.5, "3"}, {-2.6, "-3"}, {1e6, "1000000"}, {NAN, ""}};
  // −0.4 gives 0 with no minus sign, 2.5 rounds up to 3, and NaN gives an empty string.
  for (const Case& c : cases) EXPECT_EQ(ui::chart::plainNumber(c.v), c.text) << c.v;
}

}  // namespace
