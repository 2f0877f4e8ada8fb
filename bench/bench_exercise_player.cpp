// The exercise players' step change on the main thread.
//   StepChangeToFrame: the spine player on its navigation stack; the pager moved to the next
//     step, its page made (the step's animation read and decoded, the instruction laid out) and
//     the screen drawn at 750 × 1334 pixels. The four steps take turns, so every change decodes
//     another animation. Budget: 16 ms.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-sport-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-sport-bench --target bench_exercise_player
//   build-sport-bench/bench/bench_exercise_player
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVNavigationController.h"
#include "Task/CheckIn/QVGifPlayController.h"
#include "foundation/RunLoop.h"
#include "ui/Application.h"
#include "ui/CollectionView.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

namespace {

using Steady = std::chrono::steady_clock;

void StepChangeToFrame(benchmark::State& state) {
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  auto window = std::make_shared<ui::Window>();
  auto root = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<QVNavigationController>(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto player = std::make_shared<QVGifPlayController>();
  nav->pushViewController(player, false);
  player->removeNSTimer();  // the clock plays no part here
  ui::Compositor comp({375, 667}, 2);
  comp.render();
  fnd::RunLoop::main().drain();

  auto* pager = dynamic_cast<ui::CollectionView*>(player->view()->viewWithIdentifier("collectionview"));
  if (!pager) return bench::skipAll(state, "the pager was not found");
  const double pageWidth = pager->bounds().width();
  int step = 0;
  std::vector<double> times;
  for (auto _ : state) {
    step = (step + 1) % 4;
    const auto start = Steady::now();
    pager->setContentOffset({pageWidth * step, 0}, false);
    pager->layoutIfNeeded();
    fnd::RunLoop::main().drain();  // the page's animation arrives
    benchmark::DoNotOptimize(comp.render());
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  state.counters["median_ms"] = bench::medianMs(times);
  window->setRootViewController(nullptr);
  fnd::RunLoop::main().reset();
  ui::Application::shared().reset();
}
BENCHMARK(StepChangeToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
