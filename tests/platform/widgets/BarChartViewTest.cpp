/*
 * Tests for a bar chart view, working from its computed bar and plot rects and from rendered
 * pixels. The chart() fixture sets 10-point margins and a zero-size label font, so there is no
 * label band and the plot is 180 × 110. It also sets square bars and a known bar colour.
 * strokeChart turns the current values into bar rects; until it is called, none exist.
 */
#include "widgets/BarChartView.h"

#include "UiTestSupport.h"
#include "render/Bitmap.h"

namespace {

class BarChartViewTest : public UiTest {
 protected:
  // 200 × 130, margins 10 all round, no label band: a 180 × 110 plot.
  static std::shared_ptr<ui::BarChartView> chart() {
    auto c = std::make_shared<ui::BarChartView>(ui::Rect{0, 0, 200, 130});
    c->setChartMarginLeft(10);
    c->setChartMarginRight(10);
    c->setChartMarginTop(10);
    c->setChartMarginBottom(10);
    c->setLabelFont(ui::Font::system(0));
    c->setBarRadius(0);
    c->setShowNumbers(false);
    c->setStrokeColor(ui::Color::rgb255(255, 193, 27));
    return c;
  }
  // Snapshots the whole view at scale 1 on every call, so pixel coordinates equal points.
  static gfx::Pixel at(ui::View& v, double x, double y) { return v.snapshotImage(1)->bitmap()->pixel(int(x), int(y)); }
};

TEST_F(BarChartViewTest, BarsStandOnThePlotsBaseScaledToTheLargestValue) {
  auto c = chart();
  c->setYValues({10, 40, 20, -5});
  c->strokeChart();
  const auto bars = c->barRects();
  ASSERT_EQ(bars.size(), 4u);
  const ui::Rect plot = c->plotRect();
  EXPECT_EQ(plot, (ui::Rect{10, 10, 180, 110}));
  // The largest value, 40, fills the 110-point height; 10 gives 10/40 × 110 = 27.5, and 20 gives
  // 55. The negative −5 gets no height.
  const double heights[] = {27.5, 110, 55, 0};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(bars[i].height(), heights[i]);
    EXPECT_DOUBLE_EQ(bars[i].maxY(), plot.maxY());
    // Four slots share the 180-point width at 45 each. Each bar is centred in its slot, so bar 1's
    // middle is at 10 + 45 × 1.5 = 77.5.
    EXPECT_DOUBLE_EQ(bars[i].width(), 45 * 0.5);  // half of its slot
    EXPECT_DOUBLE_EQ(bars[i].midX(), 10 + 45 * (double(i) + 0.5));
  }
  // The tallest bar is drawn in the bar colour, its slot's edge is not.
  EXPECT_EQ(at(*c, bars[1].midX(), plot.midY()), (gfx::Pixel{255, 193, 27, 255}));
  // x = 57 lies in slot 1 (55–100) but left of its bar (66.25–88.75), so the pixel there is
  // transparent.
  EXPECT_EQ(at(*c, 10 + 45 + 2, plot.midY()).a, 0);
}

TEST_F(BarChartViewTest, NothingShowsUntilStrokedAndLaterSettingsWaitForTheNextStroke) {
  auto c = chart();
  c->setYValues({10, 20});
  EXPECT_FALSE(c->isStroked());
  EXPECT_TRUE(c->barRects().empty());
  EXPECT_EQ(at(*c, 145, 100).a, 0);

  c->strokeChart();
  EXPECT_EQ(c->barRects().size(), 2u);
  // Values set after a stroke do not change the bars until strokeChart runs again.
  c->setYValues({10, 20, 30});
  EXPECT_EQ(c->barRects().size(), 2u);
  c->strokeChart();
  EXPECT_EQ(c->barRects().size(), 3u);
}

// With no values or only zeros there is no largest value to scale by. Any bar rects produced have
// zero height, even with more labels than values.
TEST_F(BarChartViewTest, AllZeroOrNoValuesDrawNoBars) {
  for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{0, 0}}) {
    auto c = chart();
    c->setYValues(values);
    c->setXLabels({"a", "b"});
    c->strokeChart();
    for (const auto& r : c->barRects()) EXPECT_EQ(r.height(), 0);
    c->snapshotImage(1);  // draws without a scale
  }
}

TEST_F(BarChartViewTest, XLabelsTakeABandUnderThePlot) {
  auto c = chart();
  c->setLabelFont(ui::Font::system(10));
  c->setLabelMarginTop(5);
  c->setYValues({1});
  c->strokeChart();
  // The band takes the 5-point label margin plus 12 points for the 10-point label font, leaving
  // 110 − 17 = 93.
  EXPECT_DOUBLE_EQ(c->plotRect().height(), 110 - 5 - 12);
}

}  // namespace
