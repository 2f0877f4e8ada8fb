// A year of day records from the stand-in server: GET /rest/3.0/task/data/ with "days" 365 for the
// demo user's walking task (a record on each of its ~100 days) and riding (weekly, by Monday),
// signed as the app signs it, over one keep-alive loopback connection to a bexo-server process
// with the demo world. The figure to watch is median_ms of WalkingYear (budget: 2).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using bench::raw::Params;
using bench::raw::escape;
using bench::raw::sign;

struct Server {
  bench::ServerProcess process{bench::freshTempDir("bexo-bench-data")};
  int port = process.port;

  Server() { std::signal(SIGPIPE, SIG_IGN); }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // The reply text of a signed request, empty on a transport error or an HTTP status other than 200.
  std::string call(httplib::Client& client, const std::string& method, const std::string& path, const Params& params) {
    std::string query;
    for (const auto& [k, v] : params) query += (query.empty() ? "" : "&") + escape(k) + "=" + escape(v);
    httplib::Headers headers{{"sign", sign(method, origin() + path, params)}};
    std::string target = path + "?" + query;
    auto res = method == "GET" ? client.Get(target.c_str(), headers)
                               : client.Post(target.c_str(), headers, "", "application/x-www-form-urlencoded");
    return res && res->status == 200 ? res->body : std::string();
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void yearOf(benchmark::State& state, const std::string& task) {
  Server server;
  if (server.port <= 0) {
    state.SkipWithError("bexo-server did not start");
    return;
  }
  httplib::Client client("127.0.0.1", server.port);
  client.set_url_encode(false);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  auto login = nlohmann::json::parse(
      server.call(client, "POST", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}}),
      nullptr, false);
  if (!login.is_object() || login.value("status", -1) != 0) {
    state.SkipWithError("demo sign-in failed");
    return;
  }
  const Params params{{"task_id", task}, {"target_id", "1"}, {"days", "365"}, {"token", login["result"]["token"]}};
  std::vector<double> ms;
  std::size_t records = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto body = nlohmann::json::parse(server.call(client, "GET", "/rest/3.0/task/data/", params), nullptr, false);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!body.is_object() || body.value("status", -1) != 0) {
      state.SkipWithError("task/data refused");
      return;
    }
    records = body["result"].size();
  }
  state.counters["median_ms"] = median(ms);
  state.counters["records"] = static_cast<double>(records);
}

void WalkingYear(benchmark::State& state) { yearOf(state, "3000"); }
BENCHMARK(WalkingYear)->Unit(benchmark::kMillisecond)->Iterations(500);

void RidingYear(benchmark::State& state) { yearOf(state, "3004"); }
BENCHMARK(RidingYear)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
