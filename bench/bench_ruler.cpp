// The weight editor's cost on the main thread while its ruler moves.
//   WeightRulerFrame: the weight editor (mode 1, as the profile editor pushes it) on its navigation
//     stack; each iteration moves the ruler 7 points (a finger's step, so the value under the
//     marker and the label change), then lays out and draws the screen at 750 × 1334 pixels.
//     Budget: 4 ms.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-wizard-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-wizard-bench --target bench_ruler
//   build-wizard-bench/bench/bench_ruler
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Mine/QVWeightController.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace {

using bench::medianMs;
using Steady = std::chrono::steady_clock;

void WeightRulerFrame(benchmark::State& state) {
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  // The editor asks for nothing until it is left.
  net::setServerAddress("http://127.0.0.1:1");
  QVAccount::accountWithDict({{"token", "tok"}, {"user_id", 7}, {"weight", "61"}})->save();

  auto window = std::make_shared<ui::Window>();
  auto nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto editor = std::make_shared<QVWeightController>();
  editor->setWeightFrom(1);
  nav->pushViewController(editor, false);
  ui::Compositor comp({375, 667}, 2);
  window->layoutIfNeeded();
  comp.render();
  fnd::RunLoop::main().drain();

  auto* ruler = dynamic_cast<QVRuler*>(editor->view()->viewWithIdentifier("ruler"));
  auto* label = dynamic_cast<ui::Label*>(editor->view()->viewWithIdentifier("showLabel"));
  if (!ruler || !label) return bench::skipAll(state, "the weight page has no ruler");
  auto& scroll = *ruler->rulerScrollView;
  const double low = scroll.minimumContentOffset().x, high = scroll.maximumContentOffset().x;
  double step = 7;
  std::vector<double> times;
  bool drawn = true;
  int labelChanges = 0;
  std::string last = label->text();
  for (auto _ : state) {
    const auto start = Steady::now();
    double x = scroll.contentOffset().x + step;
    if (x < low || x > high) {
      step = -step;
      x = scroll.contentOffset().x + step;
    }
    scroll.setContentOffset({x, 0});
    window->layoutIfNeeded();
    const bool frame = comp.render();
    benchmark::DoNotOptimize(frame);
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    drawn = drawn && frame;
    if (label->text() != last) {
      last = label->text();
      ++labelChanges;
    }
  }
  state.counters["median_ms"] = medianMs(times);
  if (!drawn) state.SkipWithError("a frame was not drawn");
  else if (labelChanges == 0) state.SkipWithError("the value never changed");

  // Its save on leaving goes to an address that answers nothing.
  window->setRootViewController(nullptr);
  fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 5);
  fnd::RunLoop::main().reset();
  ui::Application::shared().reset();
}
BENCHMARK(WeightRulerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
