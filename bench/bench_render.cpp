// Drawing and hit-testing costs of the view tree.
//   FullFrame: a 375 × 667 screen at scale 2 with a table-like stack of 12 cells (image, two
//     labels, a button each), redrawn from scratch every iteration. Budget: 8 ms.
//   FullFrameNewText: the same, with one label's text changed before each frame.
//   IdleFrame: a frame where nothing changed (must cost next to nothing).
//   HitTestDeepTree: a tap hit-tested through 500 views, 25 levels deep. Budget: 50 µs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

using namespace ui;

namespace {

ImagePtr avatar() {
  static ImagePtr img = Image::render({44, 44}, 2, [](gfx::Painter& p) {
    p.fillRoundedRect({0, 0, 44, 44}, 8, Color::hex(0x7c59c4));
    p.fillEllipse({10, 6, 24, 24}, Color::hex(0xffc11b));
    p.fillRect({8, 32, 28, 8}, Color::white());
  });
  return img;
}

struct Screen {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::vector<std::shared_ptr<Label>> titles;

  Screen() {
    window->setBackgroundColor(Color::white());
    double cellHeight = 667.0 / 12;
    for (int i = 0; i < 12; ++i) {
      auto cell = std::make_shared<View>(Rect{0, i * cellHeight, 375, cellHeight});
      cell->setBackgroundColor(i % 2 ? Color::white() : Color::hex(0xf3f3f3));
      auto image = std::make_shared<ImageView>(Rect{12, 6, 44, 44});
      image->setImage(avatar());
      image->setCornerRadius(6);
      image->setClipsToBounds(true);
      auto title = std::make_shared<Label>(Rect{66, 8, 200, 20});
      title->setFont(Font::system(16));
      title->setTextColor(Color::hex(0x333333));
      title->setText("每天走一万步 第" + std::to_string(i + 1) + "天");
      auto detail = std::make_shared<Label>(Rect{66, 30, 200, 16});
      detail->setFont(Font::system(12));
      detail->setTextColor(Color::hex(0x999999));
      detail->setText("已有 1234 人参加 · 今日完成 56%");
      auto button = std::make_shared<Button>(Rect{290, 13, 72, 30});
      button->setTitle("打卡");
      button->setTitleColor(Color::white());
      button->setBackgroundColor(Color::hex(0x7c59c4));
      button->setCornerRadius(15);
      auto line = std::make_shared<View>(Rect{12, cellHeight - 0.5, 363, 0.5});
      line->setBackgroundColor(Color::hex(0xe0e0e0));
      for (auto v : std::initializer_list<std::shared_ptr<View>>{image, title, detail, button, line})
        cell->addSubview(v);
      titles.push_back(title);
      window->addSubview(cell);
    }
    window->makeKeyAndVisible();
  }
  ~Screen() { Application::shared().reset(); }
};

void FullFrame(benchmark::State& state) {
  Screen screen;
  Compositor comp;
  comp.render();
  for (auto _ : state) {
    markDisplayChanged();
    benchmark::DoNotOptimize(comp.render());
  }
  state.counters["frames"] = double(comp.framesDrawn());
}
BENCHMARK(FullFrame)->Unit(benchmark::kMillisecond);

void FullFrameNewText(benchmark::State& state) {
  Screen screen;
  Compositor comp;
  comp.render();
  int n = 0;
  for (auto _ : state) {
    screen.titles[std::size_t(n % 12)]->setText("今天已经完成 " + std::to_string(n) + " 步");
    ++n;
    benchmark::DoNotOptimize(comp.render());
  }
}
BENCHMARK(FullFrameNewText)->Unit(benchmark::kMillisecond);

void IdleFrame(benchmark::State& state) {
  Screen screen;
  Compositor comp;
  comp.render();
  bool drew = false;
  for (auto _ : state) {
    drew = comp.render() || drew;
    benchmark::DoNotOptimize(drew);
  }
  if (drew) state.SkipWithError("an unchanged frame was drawn");
}
BENCHMARK(IdleFrame)->Unit(benchmark::kNanosecond);

void HitTestDeepTree(benchmark::State& state) {
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  // 25 levels of 20 views: each level's container is at the back, so the 19 siblings in front
  // of it are tried (and missed) before the test goes down a level.
  std::shared_ptr<View> parent = window;
  int count = 0;
  for (int level = 0; level < 25; ++level) {
    auto container = std::make_shared<View>(Rect{2, 2, 300 - level * 4.0, 600 - level * 4.0});
    parent->addSubview(container);
    ++count;
    for (int i = 0; i < 19; ++i) {
      auto leaf = std::make_shared<View>(Rect{0, 500 - level * 4.0 + i, 10, 1});
      if (i % 3 == 0) leaf->setTransform(AffineTransform::rotation(0.1));
      parent->addSubview(leaf);
      ++count;
    }
    parent = container;
  }
  auto& app = Application::shared();
  View* hit = nullptr;
  for (auto _ : state) {
    hit = app.hitTest({100, 100});
    benchmark::DoNotOptimize(hit);
  }
  if (hit != parent.get()) state.SkipWithError("the tap did not reach the deepest view");
  state.counters["views"] = count;
  app.reset();
}
BENCHMARK(HitTestDeepTree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
