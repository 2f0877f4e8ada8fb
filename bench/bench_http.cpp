// From the call to the success block: a GET through net::HTTPManager against a local httplib
// server over loopback, the reply decoded and handed to the main loop. The figure to watch is
// median_us (target: at most 1000).
#include "foundation/RunLoop.h"
#include "net/HTTPManager.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// Serves one fixed JSON reply on the task path from a background thread; the constructor returns
// only once the server is running, and the destructor stops it before joining the thread.
struct LoopbackServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  LoopbackServer() {
    // With SIGPIPE ignored, writing to a socket the client has already closed returns an error
    // instead of ending the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    server.Get("/rest/3.0/task/user/", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"status":0,"msg":"","result":{"tasks":[{"task_id":3000,"task_name":"走路","coin":12}]}})",
                    "application/json");
    });
    server.set_tcp_nodelay(true);  // otherwise Nagle holds the body behind the headers for 40 ms
    // The port is bound here, before the thread starts, so the port is known when the constructor
    // returns; listen_after_bind then serves on that same socket.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // stop must come before join, because listen_after_bind does not return while the server runs,
    // and join would wait forever.
    server.stop();
    thread.join();
  }
};

void BM_HttpGetToSuccessBlock(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  LoopbackServer server;
  std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/rest/3.0/task/user/";
  fnd::Json params = {{"token", "0123456789abcdef"}, {"task_id", 3000}};
  std::vector<double> micros;
  int failures = 0;
  for (auto _ : state) {
    bool done = false;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point end;
    // A fresh manager is built and configured each iteration after start is taken, so its set-up
    // counts toward each timed request.
    net::HTTPManager m;
    m.requestSerializer().setTimeoutInterval(15);
    m.responseSerializer().addAcceptableContentType("text/html");
    m.GET(
        url, params,
        [&](const net::TaskPtr&, const fnd::Json& reply) {
          // end is stamped inside the callback, so setting the flag and returning from runUntil
          // are left out of the time.
          end = std::chrono::steady_clock::now();
          benchmark::DoNotOptimize(reply);
          done = true;
        },
        [&](const net::TaskPtr&, const net::Error&) {
          end = std::chrono::steady_clock::now();
          ++failures;
          done = true;
        });
    fnd::RunLoop::main().runUntil([&] { return done; }, 10);
    double us = std::chrono::duration<double, std::micro>(end - start).count();
    micros.push_back(us);
    // Manual time is in seconds, so 850 µs is reported as 0.00085.
    state.SetIterationTime(us / 1e6);
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    // With the 2000 fixed iterations, the median is sorted index 1000 and p90 is index 1800.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
  }
  state.counters["failures"] = failures;
}
BENCHMARK(BM_HttpGetToSuccessBlock)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
