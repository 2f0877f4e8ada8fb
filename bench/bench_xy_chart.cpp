// The blood-pressure history charts with a year of readings (365), each in its 355 × 180 host on
// a 375 × 667 window, the whole frame drawn at scale 2 (750 × 1334 pixels) every iteration.
//   BarChart365: systolic and diastolic bars, time labels under each pair, the value axis.
//   ScatterChart365: the pulse line with its area gradient and a symbol on each point.
// The data is reloaded before each frame, as when a new history arrives. Budget: 4 ms each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/Window.h"
#include "widgets/XYChart.h"

using namespace ui;
using namespace ui::chart;

namespace {

constexpr int kReadings = 365;

struct Year : PlotDataSource {
  int numberOfRecords(Plot&) override { return kReadings; }
  std::optional<double> number(Plot& plot, PlotField field, int i) override {
    switch (field) {
      case PlotField::BarLocation:
      case PlotField::ScatterX:
        return i;
      case PlotField::BarBase:
        return 0;
      case PlotField::BarTip:
        return plot.identifier() == "Bar Plot 1" ? 110 + (i * 37) % 50 : 65 + (i * 13) % 30;
      case PlotField::ScatterY:
        return 55 + (i * 17) % 40;
    }
    return std::nullopt;
  }
};

struct Screen {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<GraphHostingView> host = std::make_shared<GraphHostingView>(Rect{10, 50, 355, 180});
  std::shared_ptr<XYGraph> graph = std::make_shared<XYGraph>(host->frame());
  std::shared_ptr<Year> year = std::make_shared<Year>();

  Screen() {
    window->setBackgroundColor(Color::white());
    host->setBackgroundColor(Color::white());
    host->setHostedGraph(graph);
    window->addSubview(host);
    graph->setPaddings({0, 0, 0, 0});
    graph->setPlotAreaFramePaddings({20, 40, 10, 10});
    graph->setPlotAreaMasksToBorder(false);
    graph->defaultPlotSpace().setAllowsUserInteraction(false);
    graph->defaultPlotSpace().setXRange({0, kReadings});
    graph->defaultPlotSpace().setYRange({0, 180});
    for (XYAxis* axis : {&graph->xAxis(), &graph->yAxis()}) {
      axis->setMinorTicksPerInterval(0);
      axis->setOrthogonalPosition(0);
      axis->setLowerOffsetConstraint(0);
      axis->setAxisLineStyle(std::nullopt);
      axis->setMajorTickLineStyle(std::nullopt);
      axis->setMajorTickLength(0);
    }
    graph->xAxis().setMajorIntervalLength(1);
    graph->yAxis().setMajorIntervalLength(30);
    graph->yAxis().setLabelingPolicy(LabelingPolicy::FixedInterval);
    std::vector<AxisLabel> labels;
    for (int i = 0; i < kReadings; ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "%02d:%02d", (i * 7) % 24, (i * 11) % 60);
      labels.push_back({text, i + 0.5, 0});
    }
    graph->xAxis().setLabelingPolicy(LabelingPolicy::None);
    graph->xAxis().setAxisLabels(std::move(labels));
    window->makeKeyAndVisible();
  }
  ~Screen() { Application::shared().reset(); }

  void run(benchmark::State& state) {
    Compositor comp({375, 667}, 2);
    comp.render();
    for (auto _ : state) {
      graph->reloadData();
      comp.renderNow();
    }
    const auto& bitmap = comp.bitmap();
    state.counters["pixels"] = double(bitmap->width()) * double(bitmap->height());
  }
};

void BarChart365(benchmark::State& state) {
  Screen s;
  for (auto [id, colour, offset] : {std::tuple{"Bar Plot 1", Color::rgb255(186, 171, 237), 0.5},
                                    std::tuple{"Bar Plot 2", Color::rgb255(254, 190, 24), 0.6}}) {
    auto bar = std::make_shared<BarPlot>();
    bar->setIdentifier(id);
    bar->setDataSource(s.year);
    bar->setBarBasesVary(true);
    bar->setBarWidth(0.1);
    bar->setBarOffset(offset);
    bar->setFill(colour);
    bar->setLineStyle(LineStyle{1, colour});
    s.graph->addPlot(bar);
  }
  s.run(state);
}
BENCHMARK(BarChart365)->Unit(benchmark::kMillisecond);

void ScatterChart365(benchmark::State& state) {
  Screen s;
  const Color line = Color::rgb255(124, 89, 196);
  auto plot = std::make_shared<ScatterPlot>();
  plot->setIdentifier("heartRate");
  plot->setDataSource(s.year);
  plot->setDataLineStyle(LineStyle{2, line, gfx::LineJoin::Round});
  plot->setInterpolation(ScatterInterpolation::Linear);
  plot->setAreaFill(Gradient{Color::rgb255(241, 234, 254), Color::white(), -90});
  plot->setAreaBaseValue(1);
  plot->setPlotSymbol(PlotSymbol{PlotSymbol::Type::Ellipse, {4, 4}, Color::yellow(), LineStyle{2, line, gfx::LineJoin::Round}});
  plot->setPlotSymbolMarginForHitDetection(5);
  s.graph->addPlot(plot);
  s.run(state);
}
BENCHMARK(ScatterChart365)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
