// The meter's result frame from notification value to reading: what the driver does on the main
// thread for every value the meter sends (hex text, split at the markers, decode).
#include "Device/Mhealth37.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ResultFrameToReading(benchmark::State& state) {
  // 20 bytes: 137/86/73.
  const std::string value = Mhealth37::stringFromHex("aaaa020f0106000000000000000089005600490a");
  for (auto _ : state) {
    const std::string hex = Mhealth37::hexStringForData(value);
    Mhealth37::Frame reading;
    for (auto piece : Mhealth37::explainOrder(hex)) reading = Mhealth37::decodePiece(piece);
    benchmark::DoNotOptimize(reading);
    if (!reading.result || reading.result->high != 137) state.SkipWithError("not decoded");
  }
}
BENCHMARK(BM_ResultFrameToReading)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
