// The walking page's step upload, from the pedometer's answer to the reloaded day data applied.
//   PedometerAnswerToDayDataApplied: the demo user's walking page is open (its view loaded, 100
//     days of history); each iteration hands it a count as the pedometer's answer would, and is
//     timed until the upload (POST "/rest/3.0/task/step/data/") and the day-records reload that
//     follows have gone to the stand-in server (bexo-server --port 0 --seed demo, temporary
//     database) over loopback and the reply is on the page: labels, ring, reward row and strip.
//     Budget: median 3 ms.
// Measure a Release build in a folder of its own:
//   cmake -S . -B build-sport-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBEXO_BENCH=ON -DBEXO_TESTS=OFF
//   cmake --build build-sport-bench --target bench_step_upload
//   build-sport-bench/bench/bench_step_upload
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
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
#include "Task/Home/UserTasksReply.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "ui/Label.h"
#include "foundation/Json.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace fs = std::filesystem;

namespace {

using bench::DemoServer;
using bench::medianMs;
using bench::skipAll;

using Steady = std::chrono::steady_clock;

std::optional<QVTaskUserModel> demoWalkingTask() {
  std::optional<QVTaskUserModel> walking;
  bool done = false;
  auto account = QVAccount::accountFromSandBox();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/", {{"token", account ? account->token : ""}}, true, true, false,
      [&](const net::TaskPtr&, const fnd::Json& reply) {
        done = true;
        const fnd::Json* result = fnd::member(reply, "result");
        if (!result) return;
        for (const auto& task : UserTasksReply::fromResult(*result).tasks)
          if (task.task_id == kTaskIdWalkSteps) walking = task;
      },
      [&](const net::TaskPtr&, const net::Error&) { done = true; });
  fnd::RunLoop::main().runUntil([&] { return done; }, 10);
  return walking;
}

void PedometerAnswerToDayDataApplied(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  DemoServer server;
  if (server.address.empty()) return skipAll(state, "bexo-server did not start");
  fnd::UserDefaults::standard().setString("StepCover", "1");
  auto walking = server.signedIn ? demoWalkingTask() : std::nullopt;
  if (!walking) return skipAll(state, "the demo user's walking task did not arrive");

  {
    auto window = std::make_shared<ui::Window>();
    auto page = std::make_shared<QVTaskDetailController>();
    page->setDetailTaskUserModel(*walking);
    auto nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(page, false);
    // The page's own first upload and everything it loads at opening, off the clock.
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.5);

    // The reload's records are on the page once its value reads the count just sent.
    std::string count;
    auto applied = [&] {
      auto* value = dynamic_cast<ui::Label*>(page->view()->viewWithIdentifier("stepsStr"));
      return value && value->text() == count;
    };
    std::vector<double> times;
    int steps = 6000;
    for (auto _ : state) {
      state.PauseTiming();
      count = std::to_string(steps++);
      state.ResumeTiming();
      const auto start = Steady::now();
      page->uploadStepsDateWithSteps(count);
      fnd::RunLoop::main().runUntil(applied, 10);
      times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    state.counters["median_ms"] = medianMs(times);
    state.counters["days"] = double(page->dayRecords().is_object() ? page->dayRecords().size() : 0);
    if (!applied()) state.SkipWithError("the reloaded day data never arrived");
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
    window->setRootViewController(nullptr);
    ui::Application::shared().reset();
  }
}
BENCHMARK(PedometerAnswerToDayDataApplied)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
