// Signing one request: the work the API client does on the caller's thread before every send.
#include "Core/QVParametersSign.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// A compose-page POST: a token, Chinese text with punctuation and spaces, numbers and image paths.
fnd::Json composeParameters() {
  return {
      {"token", "3f9c2a7d8e1b4c6a9f0e2d3c4b5a6978"},
      {"circle_id", 12},
      {"content", "今天的早餐：燕麦粥、鸡蛋和一杯牛奶 😀 坚持第 21 天！#早餐打卡#"},
      {"images", "/upload/2024/05/01/a1b2c3.jpg,/upload/2024/05/01/d4e5f6.jpg"},
      {"task_id", 3000},
      {"target_id", 3},
      {"ti", R"([{"tid":3000,"tn":"三餐规律"}])"},
      {"type", "1"},
      {"lat", 31.2304},
      {"lng", 121.4737},
  };
}

void BM_DictionaryWithMethod(benchmark::State& state) {
  const fnd::Json params = composeParameters();
  const std::string url = "http://127.0.0.1:8360/rest/3.0/message/";
  for (auto _ : state) {
    const fnd::Json signedParams =
        QVParametersSign::dictionaryWithMethod(params, "POST", url, QVParametersSign::kSignKey);
    benchmark::DoNotOptimize(signedParams);
  }
}
BENCHMARK(BM_DictionaryWithMethod)->Unit(benchmark::kMicrosecond);

void BM_QueryString(benchmark::State& state) {
  const fnd::Json params = composeParameters();
  for (auto _ : state) benchmark::DoNotOptimize(QVParametersSign::queryString(params));
}
BENCHMARK(BM_QueryString)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
