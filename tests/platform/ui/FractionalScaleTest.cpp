// The screen drawn at a fractional scale, as a window 500 wide shows it (4/3 pixels a point):
// views side by side meet without a seam or a gap, a hairline still shows, and text is
// rasterised at that scale rather than resampled.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PixelCompare.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Compositor.h"
#include "ui/Font.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

constexpr double kScale = 4.0 / 3;
constexpr gfx::Pixel kWhite{255, 255, 255, 255};
constexpr gfx::Pixel kBlack{0, 0, 0, 255};

class FractionalScaleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow();
  }
  // `clear` shows where no window draws.
  std::shared_ptr<gfx::Bitmap> drawn(const ui::Color& clear = ui::Color::black()) {
    ui::Compositor compositor(ui::Application::screenSize(), kScale);
    compositor.setClearColor(clear);
    compositor.renderNow();
    return compositor.bitmap();
  }
  static std::shared_ptr<ui::View> box(const ui::Rect& frame, const ui::Color& colour) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(colour);
    return v;
  }
};

// White views in a row or a column over black: every pixel between the row's ends is white.
TEST_F(FractionalScaleTest, NeighboursMeetWithoutASeam) {
  struct Case {
    std::string name;
    bool across;        // side by side, else stacked
    bool clippedCells;  // each a clipping cell whose white content fills it, the cell itself clear
  } cases[] = {{"stacked", false, false}, {"side by side", true, false}, {"clipping cells", false, true}};
  for (const auto& c : cases) {
    showKeyWindow();
    window->setBackgroundColor(ui::Color::black());
    const double start = 100.2, size = c.across ? 7.1 : 10.1;
    constexpr int kCount = 12;
    for (int i = 0; i < kCount; ++i) {
      const double at = start + i * size;
      const ui::Rect frame = c.across ? ui::Rect{at, 300, size, 40} : ui::Rect{40, at, 200, size};
      if (c.clippedCells) {
        auto cell = std::make_shared<ui::View>(frame);
        cell->setClipsToBounds(true);
        cell->addSubview(box({-5, -5, frame.width() + 10, frame.height() + 10}, ui::Color::white()));
        window->addSubview(cell);
      } else {
        window->addSubview(box(frame, ui::Color::white()));
      }
    }
    auto bitmap = drawn();
    const int from = int(std::ceil(start * kScale)), to = int(std::floor((start + kCount * size) * kScale));
    int seams = 0;
    for (int i = from; i < to; ++i) seams += (c.across ? bitmap->pixel(i, 420) : bitmap->pixel(150, i)) != kWhite;
    EXPECT_EQ(seams, 0) << c.name;
  }
}

// A half-point line is two thirds of a pixel here: it still shows, one whole pixel across.
TEST_F(FractionalScaleTest, AHairlineShowsAsAWholePixel) {
  window->setBackgroundColor(ui::Color::white());
  window->addSubview(box({20, 200.3, 300, 0.5}, ui::Color::black()));
  window->addSubview(box({100.6, 400, 0.5, 100}, ui::Color::black()));
  auto bitmap = drawn();
  int across = 0, down = 0, greyAcross = 0, greyDown = 0;
  for (int y = 250; y < 290; ++y) {
    const gfx::Pixel p = bitmap->pixel(200, y);
    across += p == kBlack, greyAcross += p != kBlack && p != kWhite;
  }
  for (int x = 120; x < 150; ++x) {
    const gfx::Pixel p = bitmap->pixel(x, 600);
    down += p == kBlack, greyDown += p != kBlack && p != kWhite;
  }
  EXPECT_EQ(across, 1);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(greyAcross + greyDown, 0) << "not spread over two pixels as a grey";
}

// Draws a line of text at its origin.
class TextLine : public ui::View {
 public:
  using View::View;
  static constexpr const char* kText = "刚到家，今天走了12000步 Aa";
  static gfx::TextStyle style() { return {.font = ui::Font::system(15)}; }
  void drawRect(gfx::Painter& p, const ui::Rect&) override {
    p.drawText(kText, style(), ui::Color::black(), {0, 0, bounds().width(), bounds().height()});
  }
};

// The text of a view at a fractional place is the same pixels as the text drawn straight into a
// picture at that scale: nothing on the way scales what was drawn.
TEST_F(FractionalScaleTest, TextIsRasterisedAtTheScaleItShows) {
  window->setBackgroundColor(ui::Color::white());
  const ui::Rect frame{15.4, 250.7, 300, 30};
  window->addSubview(std::make_shared<TextLine>(frame));
  auto bitmap = drawn(ui::Color::white());

  auto direct = gfx::Bitmap::create(bitmap->width(), bitmap->height());
  {
    gfx::Painter p(direct, kScale);
    p.clear(ui::Color::white());
    p.translate(frame.x(), frame.y());
    p.drawText(TextLine::kText, TextLine::style(), ui::Color::black(), {0, 0, frame.width(), frame.height()});
  }
  int ink = 0;
  for (int y = 0; y < direct->height(); ++y)
    for (int x = 0; x < direct->width(); ++x) ink += direct->pixel(x, y) != kWhite;
  ASSERT_GT(ink, 200);
  EXPECT_EQ(pixelsApartByMoreThanALevel(*bitmap, *direct), 0);
}

}  // namespace
