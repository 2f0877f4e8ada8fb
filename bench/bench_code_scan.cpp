// A QR code read from a 640 × 480 camera picture, the code (a marked link, 5 pixels a module)
// off-centre on a shaded background, every type the scanner asks for enabled.
//   DecodeQR640x480: picture in memory to codes (grey conversion and decoding). Budget: 20 ms.
//   HoldQR640x480: a PNG file held to a running session until its report has arrived (file
//   reading and picture decoding on top).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "services/Camera.h"
#include "services/CodeImages.h"

using namespace svc::camera;

namespace {

const std::vector<CodeType> kScannerTypes = {CodeType::EAN13, CodeType::EAN8, CodeType::Code128, CodeType::QR};
const std::string kText = "<quovia>http://127.0.0.1:8360/page/device/hand.html?from=scan";

std::shared_ptr<gfx::Bitmap> cameraPicture() {
  std::string png = qrCodePng(kText, 5);
  auto code = gfx::Bitmap::decode(png.data(), png.size());
  auto picture = gfx::Bitmap::create(640, 480);
  for (int y = 0; y < 480; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture->data() + static_cast<std::size_t>(y) * picture->stride());
    for (int x = 0; x < 640; ++x) {
      // Diagonal grey ramp: v is 150 at (0, 0) and 150 + 1118 * 60 / 1120 = 209 (integer division)
      // at (639, 479), so the shading runs from darker top-left to lighter bottom-right.
      std::uint32_t v = 150 + (x + y) * 60 / (640 + 480);
      // Top byte 0xff and v copied into each of the three lower bytes gives an opaque grey pixel.
      row[x] = 0xff000000u | v << 16 | v << 8 | v;
    }
  }
  // The code's top-left corner is placed at (200, 60). Both loops stop at the picture's edge, so a
  // larger code is cut off rather than written past a row or the last row.
  const int x0 = 200, y0 = 60;
  for (int y = 0; y < code->height() && y0 + y < 480; ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(picture->data() + static_cast<std::size_t>(y0 + y) * picture->stride());
    auto* src = reinterpret_cast<const std::uint32_t*>(code->data() + static_cast<std::size_t>(y) * code->stride());
    for (int x = 0; x < code->width() && x0 + x < 640; ++x) dst[x0 + x] = src[x];
  }
  // The pixels were written through data() directly, so the bitmap is marked changed afterwards.
  picture->markDirty();
  return picture;
}

void DecodeQR640x480(benchmark::State& state) {
  auto picture = cameraPicture();
  // Decodes once before timing and skips the benchmark unless the result is exactly one QR object
  // holding kText, so a failing decoder is never timed.
  if (decode(*picture, kScannerTypes) != std::vector<MetadataObject>{{CodeType::QR, kText}}) {
    state.SkipWithError("the picture does not read back");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(decode(*picture, kScannerTypes));
}
BENCHMARK(DecodeQR640x480)->Unit(benchmark::kMillisecond);

struct Counter : MetadataOutputDelegate {
  void didOutputMetadataObjects(MetadataOutput&, const std::vector<MetadataObject>& objects) override {
    // The bool adds 1 only for a report of exactly one object whose text equals kText.
    reports += objects.size() == 1 && objects[0].stringValue == kText;
  }
  int reports = 0;
};

void HoldQR640x480(benchmark::State& state) {
  fnd::RunLoop::main().bindToCurrentThread();
  // The process id keeps parallel runs from sharing one file.
  auto file = std::filesystem::temp_directory_path() / ("bench-code-scan-" + std::to_string(::getpid()) + ".png");
  {
    auto png = cameraPicture()->encodePNG();
    // The ofstream is a temporary, so the file is flushed and closed before hold reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  auto session = std::make_shared<CaptureSession>();
  session->addInput(CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice()));
  auto output = std::make_shared<MetadataOutput>();
  auto counter = std::make_shared<Counter>();
  output->setDelegate(counter);
  output->setMetadataObjectTypes(kScannerTypes);
  session->addOutput(output);
  session->startRunning();
  for (auto _ : state) {
    hold(file);
    fnd::RunLoop::main().drain();
  }
  if (counter->reports != static_cast<int>(state.iterations())) state.SkipWithError("a report was missing");
  session->stopRunning();
  std::filesystem::remove(file);
}
BENCHMARK(HoldQR640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
