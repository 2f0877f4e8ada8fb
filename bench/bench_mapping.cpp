// Parsing a long task reply and mapping its records: the path every list screen takes.
#include "foundation/Json.h"
#include "foundation/Mapper.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Twenty fields, shaped like a joined task of the tasks reply.
struct JoinedTask {
  int task_id = 0;
  int target_id = 0;
  int target_type_id = 0;
  std::string target_desc;
  int template_id = 0;
  std::string target_value;
  std::string target_unit;
  int coin = 0;
  int last_days = 0;
  std::string uid;
  int target_days = 0;
  std::string task_name;
  std::string task_icon;
  std::string remind_msg;
  int remind_status = 0;
  int circle_id = 0;
  int target_group_id = 0;
  std::string time;
  std::string days;
  int limit = 0;

  // The table is a function-local static, so it is built once, on the first call; every later
  // mapArray call reuses it.
  static const fnd::Fields<JoinedTask>& mapping() {
    static const fnd::Fields<JoinedTask> fields{
        {"task_id", &JoinedTask::task_id},
        {"target_id", &JoinedTask::target_id},
        {"target_type_id", &JoinedTask::target_type_id},
        {"target_desc", &JoinedTask::target_desc},
        {"template_id", &JoinedTask::template_id},
        {"target_value", &JoinedTask::target_value},
        {"target_unit", &JoinedTask::target_unit},
        {"coin", &JoinedTask::coin},
        {"last_days", &JoinedTask::last_days},
        {"uid", &JoinedTask::uid},
        {"target_days", &JoinedTask::target_days},
        {"task_name", &JoinedTask::task_name},
        {"task_icon", &JoinedTask::task_icon},
        {"remind_msg", &JoinedTask::remind_msg},
        {"remind_status", &JoinedTask::remind_status},
        {"circle_id", &JoinedTask::circle_id},
        {"target_group_id", &JoinedTask::target_group_id},
        {"time", &JoinedTask::time},
        {"days", &JoinedTask::days},
        {"limit", &JoinedTask::limit},
    };
    return fields;
  }
};

// The same count sizes the reply, the sanity check before timing and the records counter.
constexpr int kRecords = 1000;

// A reply envelope holding kRecords tasks; some numbers arrive as texts, as servers send them.
std::string replyText() {
  // For record i, most values cycle with i modulo a small period. target_id and last_days are sent
  // as text although their members are int: record 5 carries target_id "105" and last_days "5".
  fnd::Json tasks = fnd::Json::array();
  for (int i = 0; i < kRecords; ++i) {
    tasks.push_back({
        {"task_id", 3000 + i % 10},
        {"target_id", std::to_string(100 + i)},
        {"target_type_id", 1003 + i % 7},
        {"target_desc", "每天步行" + std::to_string(6000 + i) + "步，坚持就是胜利"},
        {"template_id", i % 5},
        {"target_value", std::to_string(6000 + i)},
        {"target_unit", "步"},
        {"coin", 120 + i},
        {"last_days", std::to_string(i % 60)},
        {"uid", std::to_string(880000 + i)},
        {"target_days", i % 30},
        {"task_name", "健步走"},
        {"task_icon", "/task/icon/" + std::to_string(3000 + i % 10) + ".png"},
        {"remind_msg", "该出去走走了，今天的目标还差一点"},
        {"remind_status", i % 2},
        {"circle_id", 12 + i % 4},
        {"target_group_id", 3},
        {"time", "08:30"},
        {"days", "1111100"},
        {"limit", 0},
    });
  }
  fnd::Json reply = {{"status", 0}, {"msg", "成功"}, {"result", {{"tasks", tasks}}}};
  // The reply is serialized once, outside any timing loop, so every iteration parses the same
  // compact text.
  return fnd::compactJson(reply);
}

// It returns an empty vector if the text fails to parse, lacks "result", or "result" lacks
// "tasks", checked in that order.
std::vector<JoinedTask> parseAndMap(const std::string& text) {
  auto reply = fnd::parseJson(text);
  if (!reply) return {};
  const fnd::Json* result = fnd::member(*reply, "result");
  const fnd::Json* tasks = result ? fnd::member(*result, "tasks") : nullptr;
  return tasks ? fnd::mapArray<JoinedTask>(*tasks) : std::vector<JoinedTask>{};
}

void BM_ParseAndMapTasks(benchmark::State& state) {
  const std::string text = replyText();
  // One untimed run must yield all 1000 records. Any of the empty-vector cases fails this check
  // and skips the benchmark, rather than timing a path that stopped early.
  if (parseAndMap(text).size() != kRecords) {
    state.SkipWithError("mapping produced the wrong number of records");
    return;
  }
  for (auto _ : state) {
    auto tasks = parseAndMap(text);
    // Passing the data pointer keeps the mapped vector from being optimized away.
    benchmark::DoNotOptimize(tasks.data());
  }
  // Each iteration counts the full reply size, so throughput is reported as bytes of reply text
  // per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_ParseAndMapTasks)->Unit(benchmark::kMillisecond);

// The two halves, to see where the time goes.
void BM_ParseOnly(benchmark::State& state) {
  const std::string text = replyText();
  for (auto _ : state) {
    auto reply = fnd::parseJson(text);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_MapOnly(benchmark::State& state) {
  // The text is parsed once outside the loop, so only mapping is timed; comparing this with
  // BM_ParseOnly and BM_ParseAndMapTasks splits the combined cost.
  const auto reply = fnd::parseJson(replyText());
  const fnd::Json& tasks = (*reply)["result"]["tasks"];
  for (auto _ : state) {
    auto mapped = fnd::mapArray<JoinedTask>(tasks);
    benchmark::DoNotOptimize(mapped.data());
  }
}
BENCHMARK(BM_MapOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
