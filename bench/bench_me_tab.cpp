// The me tab's cost on the main thread when it comes on screen: a signed-in account, the
// defaults it reads (nickname, three unread reports, the invitation reward) and a 300 × 300
// avatar file in Documents.
//   MeTabAppearAndDraw: the tab (the root of its navigation controller on a key window) appears
//     as it does on every return to it (account and defaults read, the avatar file decoded, the
//     list reloaded), then the whole frame is laid out and drawn at 750 × 1334 pixels.
//     appear_ms and frame_ms split the time. Budget: 4 ms.
//   MeTabPulledFrame: the list pulled down past the header a step at a time, the stretched header
//     laid out and the frame drawn at each step. Budget: 4 ms a frame.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-bench --target bench_me_tab
//   build-bench/bench/bench_me_tab
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Mine/QVMineController.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

namespace {

using bench::medianMs;
using bench::msSince;
using Steady = std::chrono::steady_clock;

// The home, the account, the defaults and the avatar file of a user who has used the app.
struct MeWorld {
  bench::TempAppHome home;
  MeWorld() {
    QVAccount::accountWithDict({{"token", "tokB"},
                                {"user_id", 10001},
                                {"user_name", "演示用户"},
                                {"portrait", "/portrait/10001.png"},
                                {"sex", "1"}})
        ->save();
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString("user_name", "健走达人");
    defaults.setInteger("physicalNum", 3);
    defaults.setString("invite_coin", "100");
    auto avatar = gfx::Bitmap::create(300, 300);
    for (int y = 0; y < 300; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(avatar->data() + y * avatar->stride());
      for (int x = 0; x < 300; ++x) row[x] = 0xff000000u | std::uint32_t(x * 255 / 299) << 16 | std::uint32_t(y * 255 / 299) << 8 | 160u;
    }
    avatar->markDirty();
    const auto png = avatar->encodePNG();
    std::ofstream(fnd::Paths::documents() / "usericon.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
};

// The tab in its navigation controller on a key window, drawn at scale 2.
struct MeTabOnWindow {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<QVMineController> tab = std::make_shared<QVMineController>();
  std::shared_ptr<QVNavigationController> nav = std::make_shared<QVNavigationController>(tab);
  ui::Compositor comp{{375, 667}, 2};

  MeTabOnWindow() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    comp.renderNow();
  }
  ~MeTabOnWindow() {
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
};

void MeTabAppearAndDraw(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  MeWorld world;
  MeTabOnWindow screen;
  std::vector<double> times, appear, frame;
  for (auto _ : state) {
    const auto start = Steady::now();
    screen.tab->viewWillAppear(false);
    const auto appeared = Steady::now();
    screen.comp.renderNow();
    frame.push_back(msSince(appeared));
    appear.push_back(std::chrono::duration<double, std::milli>(appeared - start).count());
    times.push_back(msSince(start));
    state.PauseTiming();
    fnd::RunLoop::main().drain();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = medianMs(times);
  state.counters["appear_ms"] = medianMs(appear);
  state.counters["frame_ms"] = medianMs(frame);
  state.counters["pixels"] = double(screen.comp.bitmap() ? screen.comp.bitmap()->width() : 0);
}
BENCHMARK(MeTabAppearAndDraw)->Unit(benchmark::kMillisecond);

void MeTabPulledFrame(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  MeWorld world;
  MeTabOnWindow screen;
  const auto& table = screen.tab->tableView();
  std::vector<double> times;
  int step = 0;
  for (auto _ : state) {
    const double offset = -QVMineController::kTopInset - double(step++ % 120);
    const auto start = Steady::now();
    table->setContentOffset({0, offset});
    screen.comp.render();
    times.push_back(msSince(start));
  }
  state.counters["median_ms"] = medianMs(times);
}
BENCHMARK(MeTabPulledFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
