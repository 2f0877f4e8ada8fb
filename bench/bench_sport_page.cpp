// The sport page's cost on the main thread for a day-records reply.
//   DayRecordsToFrame: the walking page of a user registered 90 days ago; a day-records reply
//     of 90 days, from its JSON text: decoded, applied (labels, ring, the history strip
//     reloaded) and the screen drawn at 750 × 1334 pixels, the visible bars and the ring
//     included. Every iteration takes another of 16 replies that differ in their values, so
//     bars and texts change each time. Budget: 4 ms.
//   StripAndRingToFrame: the same reply on the history strip and a ring alone, without the page.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-sport-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-sport-bench --target bench_sport_page
//   build-sport-bench/bench/bench_sport_page
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepsHistoryStrip.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "foundation/Date.h"
#include "foundation/Json.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/Window.h"

namespace fs = std::filesystem;

namespace {

using bench::medianMs;
using bench::TempAppHome;

using Steady = std::chrono::steady_clock;
constexpr int kDays = 90;

std::vector<std::string> dates() {
  std::vector<std::string> out;
  for (int i = 0; i < kDays; ++i) out.push_back(fnd::formatDate(fnd::now() - 86400.0 * i, "yyyyMMdd"));
  return out;
}

std::string replyText(int variant) {
  nlohmann::json result = nlohmann::json::object();
  int i = 0;
  for (const auto& date : dates()) {
    const int steps = 2000 + (i * 977 + variant * 1313) % 14000;
    result[date] = {{"dv", std::to_string(steps)},       {"d", steps * 0.0007}, {"c", steps * 0.04},
                    {"a", steps >= 8000 ? "1" : "0"},     {"cn", "5"},           {"cg", 0},
                    {"t", 300001}};
    ++i;
  }
  return nlohmann::json{{"status", 0}, {"msg", "成功"}, {"result", result}}.dump();
}

QVTaskUserModel walking() {
  QVTaskUserModel m;
  m.task_id = kTaskIdWalkSteps;
  m.target_id = 300001;
  m.task_name = "每天走路";
  m.target_desc = "每天8000步";
  m.target_value = "8000";
  m.target_unit = "步";
  m.circle_id = 1;
  return m;
}

struct Setup {
  TempAppHome home;
  std::vector<std::string> replies;
  Setup() {
    fnd::RunLoop::main().bindToCurrentThread();
    // Nothing answers here: the page's own loads fail on their own threads.
    net::setServerAddress("http://127.0.0.1:1");
    net::setImageHost("http://127.0.0.1:1");
    const std::string registered = fnd::formatDate(fnd::now() - 86400.0 * (kDays - 1), "yyyyMMddHHmmss");
    QVAccount::accountWithDict({{"token", "tok"}, {"user_id", 1}, {"register_time", registered}})->save();
    fnd::UserDefaults::standard().setString("StepCover", "1");
    for (int v = 0; v < 16; ++v) replies.push_back(replyText(v));
  }
  ~Setup() {
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 5);
    fnd::RunLoop::main().reset();
    ui::Application::shared().reset();
  }
};

void DayRecordsToFrame(benchmark::State& state) {
  Setup setup;
  auto window = std::make_shared<ui::Window>();
  auto page = std::make_shared<QVTaskDetailController>();
  page->setDetailTaskUserModel(walking());
  page->setDeviceBindingArray(std::vector<QVDataSourceModel>{});
  auto nav = std::make_shared<QVNavigationController>(page);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  page->view();
  ui::Compositor comp({375, 667}, 2);
  comp.render();
  fnd::RunLoop::main().drain();

  std::size_t n = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Steady::now();
    auto reply = fnd::parseJson(setup.replies[n++ % setup.replies.size()]);
    page->applyDayRecordsReply(*reply);
    benchmark::DoNotOptimize(comp.render());
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    state.PauseTiming();
    fnd::RunLoop::main().drain();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = medianMs(times);
  const auto& strip = page->historyStrip();
  state.counters["bars"] = strip ? double(strip->collectionview()->visibleCells().size()) : 0;
  if (!strip || strip->itemDates().size() != kDays) state.SkipWithError("the page did not show 90 days");
  window->setRootViewController(nullptr);
}
BENCHMARK(DayRecordsToFrame)->Unit(benchmark::kMillisecond);

void StripAndRingToFrame(benchmark::State& state) {
  Setup setup;
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto ring = std::make_shared<QVStepCircleView>(ui::Rect{100, 80, 176, 167});
  window->addSubview(ring);
  auto host = std::make_shared<ui::View>(ui::Rect{0, 400, 375, 120});
  window->addSubview(host);
  QVStepsHistoryStrip::Dates lists{dates(), {}, fnd::formatDate(fnd::now(), "yyyyMMdd"),
                                   fnd::formatDate(fnd::now() - 86400, "yyyyMMdd"), kDays};
  auto strip = QVStepsHistoryStrip::addHistoryCollectionView(host, kTaskIdWalkSteps, lists, "8000", "步");
  ui::Compositor comp({375, 667}, 2);
  comp.render();

  std::size_t n = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Steady::now();
    auto reply = fnd::parseJson(setup.replies[n++ % setup.replies.size()]);
    const fnd::Json* result = fnd::member(*reply, "result");
    strip->setStepsTaskDict(*result);
    ring->setPersentage(strip->textsForDate(lists.stepsCurrentDate).fraction);
    benchmark::DoNotOptimize(comp.render());
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  state.counters["median_ms"] = medianMs(times);
  state.counters["bars"] = double(strip->collectionview()->visibleCells().size());
}
BENCHMARK(StripAndRingToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
