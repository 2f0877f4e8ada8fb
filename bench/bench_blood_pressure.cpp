// The blood-pressure page's costs on the main thread.
//   PollWithNothingChanged: one 0.05-second state poll of the page (live value, tip bar, header)
//     while the driver's state stands still. Budget: 50 µs, and no redraw: the display generation
//     must not move (the run fails otherwise).
//   BarCell365 / PulseCell365: the page's chart cells given a history of 365 readings by the
//     page's broadcast, then the frame drawn as the app draws it: the pixels of the 750 × 1334
//     screen that changed ("pixels" counts them). Budget: 4 ms each. The run fails when that
//     frame differs from the whole screen drawn again.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-bp-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-bp-bench --target bench_blood_pressure
//   build-bp-bench/bench/bench_blood_pressure
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "Core/QVNavigationController.h"
#include "Device/BloodPressureCell.h"
#include "Device/BloodPressureController.h"
#include "Device/HeartChangeCell.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"
#include "render/Bitmap.h"
#include "services/Bluetooth.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

using json = nlohmann::json;
constexpr int kReadings = 365;

json yearOfReadings() {
  json bps = json::array(), hrs = json::array();
  for (int i = 0; i < kReadings; ++i) {
    const long long dt = 201601010000LL + 1000000LL * (i % 28) + 100LL * ((i * 7) % 24) + (i * 11) % 60;
    bps.push_back({{"dt", dt}, {"hv", 110 + (i * 37) % 50}, {"lv", 65 + (i * 13) % 30}});
    hrs.push_back({{"dt", dt}, {"hr", 55 + (i * 17) % 40}});
  }
  return {{"hv", 120}, {"lv", 80}, {"hr", 70}, {"bps", bps}, {"hrs", hrs}};
}

void PollWithNothingChanged(benchmark::State& state) {
  bench::TempAppHome home;
  fnd::RunLoop::main().bindToCurrentThread();
  net::setServerAddress("http://127.0.0.1:1");  // the history fails at once; the poll is what counts
  svc::ble::sim::reset();
  ui::Application::setScreenSize({375, 667});
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto page = std::make_shared<BloodPressureController>();
  auto nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(nav);
  nav->pushViewController(page, false);
  ui::Compositor comp({375, 667}, 2);
  fnd::RunLoop::main().runUntil([&] { return page->tipLook() == BloodPressureController::TipLook::Prompt; }, 5);
  bench::waitForNetwork();
  comp.render();
  auto* table = dynamic_cast<ui::TableView*>(page->view()->viewWithIdentifier("tableview"));
  if (!table || !table->cellForRowAtIndexPath({0, 0}) || !table->headerViewForSection(0))
    return bench::skipAll(state, "the page's cells are not laid out");
  // The page's own poll does not fire: the run loop does not run while the benchmark calls the poll.
  const auto generation = ui::displayGeneration();
  for (auto _ : state) page->bloothState();
  if (ui::displayGeneration() != generation) state.SkipWithError("the poll marked views for redrawing");
  nav->popViewController(false);
  window.reset();
  ui::Application::shared().reset();
  svc::ble::sim::reset();
}
BENCHMARK(PollWithNothingChanged)->Unit(benchmark::kMicrosecond);

template <class Cell>
void chartCell(benchmark::State& state, std::shared_ptr<Cell> cell) {
  ui::Application::setScreenSize({375, 667});
  auto window = std::make_shared<ui::Window>();
  window->setBackgroundColor(ui::Color::white());
  cell->setFrame({0, 100, 375, cell->frame().height()});
  window->addSubview(cell);
  window->makeKeyAndVisible();
  const json history = yearOfReadings();
  ui::Compositor comp({375, 667}, 2);
  comp.render();
  bool drawn = true;
  double pixels = 0;
  for (auto _ : state) {
    fnd::NotificationCenter::defaultCenter().post("bloodPressHeartRate", nullptr, history);
    fnd::RunLoop::main().drain();  // the bar chart redraws on the next turn
    // As the app's frame: only what the broadcast changed is drawn again.
    drawn = comp.render() && drawn;
    pixels = comp.drawnArea().width() * comp.drawnArea().height();
  }
  state.counters["pixels"] = pixels;
  // The frame drawn in part must be the one a whole redraw gives.
  const auto partial = comp.bitmap()->copy();
  comp.renderNow();
  const auto whole = comp.bitmap();
  const std::size_t bytes = std::size_t(whole->stride()) * std::size_t(whole->height());
  if (!drawn) state.SkipWithError("a broadcast drew no frame");
  else if (std::memcmp(partial->data(), whole->data(), bytes) != 0) state.SkipWithError("the frame differs from a whole redraw");
  window.reset();
  ui::Application::shared().reset();
}

void BarCell365(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  chartCell(state, BloodPressureCell::CreatBloodPressureCell());
}
BENCHMARK(BarCell365)->Unit(benchmark::kMillisecond);

void PulseCell365(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  chartCell(state, HeartChangeCell::CreatHeartChangeCell());
}
BENCHMARK(PulseCell365)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
