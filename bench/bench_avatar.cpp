// A new avatar from a camera-sized photo: the picker's centred square, the 300 × 300 scaling and
// the PNG the avatar file and the upload take. Budget: 150 ms.
#include "Mine/Profile/QVAvatarFile.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "services/ImagePicker.h"
#include "ui/Image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// 4000 × 3000 pixels with some structure, so the encoder and the scaler see a photo, not a
// flat colour.
ui::ImagePtr twelveMegapixelPhoto() {
  return ui::Image::render({4000, 3000}, 1, [](gfx::Painter& p) {
    for (int i = 0; i < 40; ++i)
      p.fillRect({i * 100.0, 0, 100, 3000}, ui::Color::rgb255((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
    p.fillEllipse({1000, 500, 2000, 2000}, ui::Color::rgb255(250, 200, 40, 0.7f));
  });
}

void BM_AvatarFromPhoto(benchmark::State& state) {
  const ui::ImagePtr photo = twelveMegapixelPhoto();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const ui::ImagePtr square = svc::centredSquare(photo);
    const ui::ImagePtr avatar = QVAvatarFile::scaledAvatar(square);
    const std::vector<std::uint8_t> png = avatar->pngData();
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = double(bytes);
  state.counters["budget_ms"] = 150;
}

}  // namespace

BENCHMARK(BM_AvatarFromPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
