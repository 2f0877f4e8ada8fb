// A coins reply (500 records, as a long earn history would bring) read into the
// coin records the coins page shows: parsing and mapping, then each half alone.
#include "Mine/Coins/QVRecordModel.h"
#include "foundation/Json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kRecords = 500;

// Coins arrive as numbers, times as texts, as the server sends them.
std::string replyText() {
  static const char* kinds[] = {"每日签到", "三餐打卡", "水果打卡", "步数达标", "PK胜利", "邀请好友"};
  fnd::Json records = fnd::Json::array();
  for (int i = 0; i < kRecords; ++i) {
    records.push_back({{"coin_title", kinds[i % 6]},
                       {"item_coin", 5 + i % 100},
                       {"record_time", "201605" + std::to_string(10 + i % 20) + "1430" + std::to_string(10 + i % 50)}});
  }
  return fnd::compactJson({{"status", 0}, {"msg", "成功"}, {"result", records}});
}

std::vector<QVRecordModel> parseAndMap(const std::string& text) {
  auto reply = fnd::parseJson(text);
  const fnd::Json* result = reply ? fnd::member(*reply, "result") : nullptr;
  return result ? QVRecordModel::arrayFromJson(*result) : std::vector<QVRecordModel>{};
}

void BM_CoinReplyToRecords(benchmark::State& state) {
  const std::string text = replyText();
  const auto check = parseAndMap(text);
  if (check.size() != kRecords || check[7].item_coin != "12") {
    state.SkipWithError("mapping produced the wrong records");
    return;
  }
  for (auto _ : state) {
    auto records = parseAndMap(text);
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_CoinReplyToRecords)->Unit(benchmark::kMicrosecond);

void BM_CoinRecordsMapOnly(benchmark::State& state) {
  const auto reply = fnd::parseJson(replyText());
  const fnd::Json& result = (*reply)["result"];
  for (auto _ : state) {
    auto records = QVRecordModel::arrayFromJson(result);
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_CoinRecordsMapOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
