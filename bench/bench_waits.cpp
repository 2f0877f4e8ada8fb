// How promptly waits and time-outs end, and that status calls do not wait at all. The unit tests
// check that each ends and how; these measure when.
//   HttpTimeOut: a GET through net::HTTPManager with a 0.3 s time-out to a loopback server that
//     never answers, from the call to the failure block (which must report the time-out).
//     Budget: 2 s; over_ms is the time past the interval.
//   HeadlessWaitForGivesUp: Headless::waitFor a text that never shows, with a 0.2 s time-out,
//     on the real clock. Budget: 2 s; over_ms is the time past the time-out.
//   ReachabilityStatusWhileChecking: refresh() and status() five times while the reachability
//     check is held and cannot end. Budget: 100 ms for the five.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Json.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "net/HTTPManager.h"
#include "net/Reachability.h"
#include "ui/Application.h"

namespace {

using Steady = std::chrono::steady_clock;

// Threads wait here until it opens.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void pass() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Answers nothing until it goes.
struct SilentServer {
  httplib::Server server;
  Gate gone;
  std::thread thread;
  int port = 0;
  SilentServer() {
    std::signal(SIGPIPE, SIG_IGN);
    server.Get("/never", [this](const httplib::Request&, httplib::Response& r) {
      gone.pass();
      r.set_content("{}", "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SilentServer() {
    gone.release();
    server.stop();
    thread.join();
  }
};

void HttpTimeOut(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  SilentServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/never";
  constexpr double kInterval = 0.3;
  std::vector<double> over;
  bool allTimedOut = true;
  for (auto _ : state) {
    bool done = false;
    long code = 0;
    Steady::time_point end;
    net::HTTPManager m;
    m.requestSerializer().setTimeoutInterval(kInterval);
    const auto start = Steady::now();
    m.GET(
        url, fnd::Json::object(),
        [&](const net::TaskPtr&, const fnd::Json&) {
          end = Steady::now();
          done = true;
        },
        [&](const net::TaskPtr&, const net::Error& e) {
          end = Steady::now();
          code = e.code;
          done = true;
        });
    fnd::RunLoop::main().runUntil([&] { return done; }, 30);
    if (!done) end = Steady::now();
    allTimedOut = allTimedOut && code == net::kErrorTimedOut;
    const double seconds = std::chrono::duration<double>(end - start).count();
    over.push_back((seconds - kInterval) * 1000);
    state.SetIterationTime(seconds);
  }
  state.counters["over_ms"] = median(over);
  state.counters["over_max_ms"] = over.empty() ? 0 : *std::max_element(over.begin(), over.end());
  if (!allTimedOut) state.SkipWithError("a request ended otherwise than by its time-out");
}
BENCHMARK(HttpTimeOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void HeadlessWaitForGivesUp(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  fnd::Clock::useRealClock();
  std::vector<double> over;
  bool missed = true;
  {
    host::Headless headless;
    for (auto _ : state) {
      const auto start = Steady::now();
      missed = !headless.waitFor("永远不会出现", 0.2).ok && missed;
      const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
      over.push_back((seconds - 0.2) * 1000);
      state.SetIterationTime(seconds);
    }
  }
  ui::Application::shared().reset();
  state.counters["over_ms"] = median(over);
  if (!missed) state.SkipWithError("the text that never shows was found");
}
BENCHMARK(HeadlessWaitForGivesUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void ReachabilityStatusWhileChecking(benchmark::State& state) {
  auto& r = net::Reachability::shared();
  auto held = std::make_shared<Gate>();
  auto entered = std::make_shared<Gate>();
  r.setCheck([held, entered] {
    entered->release();
    held->pass();
    return true;
  });
  r.refresh();
  entered->pass();
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      r.refresh();
      benchmark::DoNotOptimize(r.status());
    }
  }
  r.reset();  // first, so that no real check follows the held one
  held->release();
}
BENCHMARK(ReachabilityStatusWhileChecking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
