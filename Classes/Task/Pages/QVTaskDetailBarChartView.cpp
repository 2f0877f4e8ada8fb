/*
 * Sets the chart view's contents when it is awoken from its interface file. It builds a
 * screen-wide scroll area 200 points high with 3000 points of content width. Inside it, a bar
 * chart is drawn once from eight fixed labels and values.
 */
#include "Task/Pages/QVTaskDetailBarChartView.h"

#include "ui/Application.h"
#include "ui/Window.h"

namespace {

constexpr ui::Color kChartArea = ui::Color::yellow();       // its scroll area
constexpr ui::Color kChartFill = ui::Color::green();        // its chart
constexpr ui::Color kBarStroke = ui::Color::hex(0xffc11b);  // and its bars

}  // namespace

BEXO_NIB(QVTaskDetailBarChartView) {
  return {std::make_shared<QVTaskDetailBarChartView>(ui::Rect{0, 0, 375, 200})};
}

void QVTaskDetailBarChartView::awakeFromNib() {
  const double W = ui::Application::shared().screenBounds().width();
  setBackgroundColor(ui::Color::white());
  scrollView = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, W, 200});
  scrollView->setBackgroundColor(kChartArea);
  // A content height of 0 leaves only sideways scrolling.
  scrollView->setContentSize({3000, 0});
  addSubview(scrollView);

  barChart = std::make_shared<ui::BarChartView>(ui::Rect{10, 10, W - 5, 130});
  barChart->setBackgroundColor(kChartFill);
  barChart->setYChartLabelWidth(W + 10);
  barChart->setChartMarginLeft(19);
  barChart->setChartMarginRight(56);
  barChart->setChartMarginTop(5);
  barChart->setChartMarginBottom(5);
  barChart->setBarRadius(0);
  barChart->setLabelMarginTop(5);
  barChart->setXLabels({"2", "3", "4", "5", "2", "3", "4", "5"});
  barChart->setYValues({10.82, 1.88, 6.96, 33.93, 10.82, 1.88, 6.96, 33.93});
  barChart->setStrokeColor(kBarStroke);
  barChart->setBarColorGradientStart(std::nullopt);
  barChart->setShowNumbers(false);
  // The chart is stroked after every setting, so the bars are drawn with all of them in place.
  barChart->strokeChart();
  scrollView->addSubview(barChart);
}
