// The tasks home's costs on the main thread.
//   TaskReplyToFirstFrame: a task reply of 30 tasks and 5 banners, from its JSON text: decoded,
//     mapped into the home's records, the list reloaded and the screen drawn at 750 × 1334
//     pixels. Every iteration takes another of a thousand replies that differ in their
//     texts, so rows are laid out afresh rather than from the text cache. Budget: 3 ms.
//   AppearanceToRowsDrawn: the home comes into view again and its task request goes to the
//     stand-in server (bexo-server --port 0 --seed demo, temporary database) over loopback;
//     timed until the reply's rows are drawn. Images aside: the demo's pictures are in the
//     memory cache before timing starts. Budget: 10 ms.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-home-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-home-bench --target bench_task_home
//   build-home-bench/bench/bench_task_home
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVNavigationController.h"
#include "Task/Home/QVNewTaskViewController.h"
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
using bench::DemoServer;
using bench::TempAppHome;
using bench::skipAll;

using Steady = std::chrono::steady_clock;

// The home in its tab's navigation controller on a key window.
struct HomeScreen {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<QVNewTaskViewController> home = std::make_shared<QVNewTaskViewController>();
  std::shared_ptr<QVNavigationController> nav = std::make_shared<QVNavigationController>(home);

  HomeScreen() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  ~HomeScreen() {
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
  void disappear() {
    home->beginAppearanceTransition(false, false);
    home->endAppearanceTransition();
  }
  void appear() {
    home->beginAppearanceTransition(true, false);
    home->endAppearanceTransition();
  }
};

std::string taskReplyText(int variant) {
  nlohmann::json tasks = nlohmann::json::array();
  for (int i = 0; i < 30; ++i) {
    const int id = 3000 + i;
    tasks.push_back({{"task_id", id},
                     {"target_id", id * 100 + 1},
                     {"target_type_id", 1003},
                     {"task_name", "习惯任务" + std::to_string(variant * 30 + i)},
                     {"target_desc", "每天完成" + std::to_string(variant + i) + "次"},
                     {"task_icon", "/images/task/" + std::to_string(id) + ".png"},
                     {"coin", variant + i},
                     {"last_days", i},
                     {"target_days", i / 2},
                     {"remind_msg", "该完成今天的任务了"},
                     {"time", "2100"},
                     {"days", "1111111"}});
  }
  nlohmann::json banners = nlohmann::json::array();
  for (int i = 0; i < 5; ++i)
    banners.push_back({{"i", "/images/banner/" + std::to_string(i) + ".png"},
                       {"u", "http://127.0.0.1:1/rest/3.0/banner/" + std::to_string(i) + "/"}});
  nlohmann::json sign = {{"total_coin", 1200 + variant}, {"signin_coin", 5}, {"next_coin", 10},
                         {"signin_num", 3},             {"is_signin", 0},   {"invite_coin", 50}};
  return nlohmann::json{{"status", 0}, {"msg", "成功"}, {"result", {{"banners", banners}, {"tasks", tasks}, {"sign", sign}}}}
      .dump();
}

void TaskReplyToFirstFrame(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  TempAppHome appHome;
  // Nothing answers here: the bound-devices request and the pictures fail on their own threads.
  net::setServerAddress("http://127.0.0.1:1");
  net::setImageHost("http://127.0.0.1:1");
  std::vector<std::string> replies;
  for (int v = 0; v < 1000; ++v) replies.push_back(taskReplyText(v));

  HomeScreen screen;
  screen.home->view();
  ui::Compositor comp({375, 667}, 2);
  comp.render();
  std::size_t n = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Steady::now();
    auto reply = fnd::parseJson(replies[n++ % replies.size()]);
    screen.home->applyTaskReply(*reply);
    benchmark::DoNotOptimize(comp.render());
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    state.PauseTiming();
    fnd::RunLoop::main().drain();  // failed requests report back here, off the clock
    state.ResumeTiming();
  }
  state.counters["median_ms"] = medianMs(times);
  state.counters["rows"] = double(screen.home->taskUserArray().size());
  if (screen.home->taskUserArray().size() != 30) state.SkipWithError("the reply did not list 30 tasks");
  fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 5);
  fnd::RunLoop::main().reset();
}
BENCHMARK(TaskReplyToFirstFrame)->Unit(benchmark::kMillisecond);

void AppearanceToRowsDrawn(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (server.address.empty()) return skipAll(state, "bexo-server did not start");
  const bool signedIn = server.signedIn;

  {
    HomeScreen screen;
    ui::Compositor comp({375, 667}, 2);
    auto rowsBack = [&] { return !screen.home->taskUserArray().empty(); };
    // First appearance, and the pictures into the memory cache.
    fnd::RunLoop::main().runUntil(rowsBack, 10);
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.5);
    comp.render();
    if (!signedIn || !rowsBack()) state.SkipWithError("the demo user's tasks did not arrive");
    std::vector<double> times;

    for (auto _ : state) {
      state.PauseTiming();
      screen.disappear();
      fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
      state.ResumeTiming();
      const auto start = Steady::now();
      screen.appear();
      // The rows the page already holds stay: the round ends once the appearance's replies are in
      // and applied (a reply is queued for the main loop before the count drops).
      fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
      fnd::RunLoop::main().drain();
      benchmark::DoNotOptimize(comp.render());
      times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    state.counters["median_ms"] = medianMs(times);
    state.counters["rows"] = double(screen.home->taskUserArray().size());
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  }
}
BENCHMARK(AppearanceToRowsDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
