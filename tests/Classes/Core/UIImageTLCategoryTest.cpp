/*
 * Checks the image helpers in UIImageTLCategory. imageWithColor makes a one-point swatch.
 * scaleImageToSize and scaleImageToMaxWidthOrHeight redraw a whole image into a new size at scale
 * 1. createRoundedRectImage crops to whole pixels with transparent rounded corners, and image
 * prints text onto a copy at screen scale. Invalid sizes or limits, and null sources, give
 * nullptr. Results are checked pixel by pixel against test images whose layout is known.
 */
#include "Core/UIImageTLCategory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"

using namespace UIImageTLCategory;

namespace {

constexpr gfx::Pixel kRed{255, 0, 0, 255};
constexpr gfx::Pixel kBlue{0, 0, 255, 255};
constexpr gfx::Pixel kWhite{255, 255, 255, 255};

// w × h pixels at `scale`: the left half red, the right half blue.
ui::ImagePtr halves(int w, int h, double scale = 1) {
  auto b = gfx::Bitmap::create(w, h);
  {
    // Painting at scale 1 on the raw bitmap puts the halves in pixel units, whatever scale the
    // image gets afterwards.
    gfx::Painter p(b, 1);
    p.fillRect({0, 0, w / 2.0, double(h)}, ui::Color::red());
    p.fillRect({w / 2.0, 0, w / 2.0, double(h)}, ui::Color::blue());
  }
  return ui::Image::fromBitmap(b, scale);
}

// A visible pixel below 128 in every channel, which rules out the white background and pure red.
bool isDark(gfx::Pixel p) { return p.a > 0 && p.r < 128 && p.g < 128 && p.b < 128; }

}  // namespace

class UIImageTLCategoryTest : public UiTest {};

TEST_F(UIImageTLCategoryTest, ImageWithColorIsOnePointAtScaleOne) {
  auto img = imageWithColor(ui::Color::rgb255(124, 89, 196));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->size(), (ui::Size{1, 1}));
  EXPECT_EQ(img->scale(), 1);
  EXPECT_EQ(img->bitmap()->pixel(0, 0), (gfx::Pixel{124, 89, 196, 255}));
}

TEST_F(UIImageTLCategoryTest, ScaleToSizeStretchesTheWholeImageAtScaleOne) {
  // Doubling 10 × 4 to 20 × 8: pixel x 2 lies in the left (red) half and x 17 in the right (blue)
  // half, so the whole image is stretched, not cropped.
  auto out = scaleImageToSize(halves(10, 4), {20, 8});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->scale(), 1);
  EXPECT_EQ(out->pixelWidth(), 20);
  EXPECT_EQ(out->pixelHeight(), 8);
  EXPECT_EQ(out->bitmap()->pixel(2, 4), kRed);
  EXPECT_EQ(out->bitmap()->pixel(17, 4), kBlue);

  // A scale-2 image of 5 × 2 points comes out 5 × 2 pixels.
  auto retina = scaleImageToSize(halves(10, 4, 2), {5, 2});
  ASSERT_TRUE(retina);
  EXPECT_EQ(retina->pixelWidth(), 5);
  EXPECT_EQ(retina->pixelHeight(), 2);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero, negative, NaN and huge sizes all fail, and a width of 40000 points is refused too.
  for (ui::Size bad : {ui::Size{0, 8}, ui::Size{20, -1}, ui::Size{nan, 8}, ui::Size{1e300, 8}, ui::Size{40000, 8}}) {
    SCOPED_TRACE(bad.width);
    EXPECT_EQ(scaleImageToSize(halves(10, 4), bad), nullptr);
  }
  EXPECT_EQ(scaleImageToSize(nullptr, {20, 8}), nullptr);
}

TEST_F(UIImageTLCategoryTest, MaxWidthOrHeightShrinksTheLongerSideAndNeverEnlarges) {
  struct Case {
    int w, h;
    double max;
    ui::Size expected;
  };
  const std::vector<Case> cases = {
      {400, 300, 108, {108, 81}},   // landscape
      {300, 400, 108, {81, 108}},   // portrait
      {200, 200, 108, {108, 108}},  // square
      {100, 60, 108, {100, 60}},    // smaller: kept
      {60, 100, 108, {60, 100}},
      {108, 50, 108, {108, 50}},    // exactly at the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto out = scaleImageToMaxWidthOrHeight(halves(c.w, c.h), c.max);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), c.expected);
    EXPECT_EQ(out->scale(), 1);
    // Pixel dimensions are the point size rounded up, at scale 1.
    EXPECT_EQ(out->pixelWidth(), int(std::ceil(c.expected.width)));
    EXPECT_EQ(out->pixelHeight(), int(std::ceil(c.expected.height)));
  }
  // The longer side lands on the maximum even when the factor is not exact in binary.
  auto odd = scaleImageToMaxWidthOrHeight(halves(333, 100), 1080.0 / 7);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->size().width, 1080.0 / 7);
  EXPECT_EQ(odd->pixelWidth(), 155);

  // A zero, negative, NaN or infinite maximum gives nullptr.
  for (double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(scaleImageToMaxWidthOrHeight(halves(40, 30), bad), nullptr) << bad;
}

TEST_F(UIImageTLCategoryTest, RoundedRectImageTruncatesToWholePixelsAndCutsTheCorners) {
  auto source = ui::Image::fromColor(ui::Color::red(), {30, 30}, 2);
  // 60.9 × 60.2 is cut down to 60 × 60, not rounded.
  auto out = createRoundedRectImage(source, {60.9, 60.2});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), (ui::Size{60, 60}));
  EXPECT_EQ(out->scale(), 1);
  EXPECT_EQ(out->pixelWidth(), 60);
  EXPECT_EQ(out->pixelHeight(), 60);
  const gfx::Bitmap& b = *out->bitmap();
  // Every corner pixel lies wholly outside the 5-pixel arc.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {59, 0}, {0, 59}, {59, 59}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(b.pixel(x, y).a, 0);
  }
  // The edges between the arcs and the middle keep the image.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{30, 0}, {0, 30}, {59, 30}, {30, 59}, {30, 30}, {5, 5}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(b.pixel(x, y), kRed);
  }

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.9 truncates to zero and fails like 0; NaN, huge and negative sizes fail as well.
  for (ui::Size bad : {ui::Size{0.9, 60}, ui::Size{60, 0}, ui::Size{nan, 60}, ui::Size{60, 1e300}, ui::Size{-3, -3}})
    EXPECT_EQ(createRoundedRectImage(source, bad), nullptr) << bad.width << "x" << bad.height;
  EXPECT_EQ(createRoundedRectImage(nullptr, {60, 60}), nullptr);
  // A sliver thinner than two radii is still drawn.
  auto sliver = createRoundedRectImage(source, {40, 4});
  ASSERT_TRUE(sliver);
  EXPECT_EQ(sliver->bitmap()->pixel(20, 2), kRed);
}

TEST_F(UIImageTLCategoryTest, TextIsPrintedFromSixTenthsAcrossAndHalfWayDown) {
  auto white = ui::Image::fromColor(ui::Color::white(), {100, 100}, 1);
  // Prints "8" onto a 100 × 100 white image; the result is at screen scale, not the source's scale
  // of 1.
  auto out = image(white, "8");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), (ui::Size{100, 100}));
  EXPECT_EQ(out->scale(), ui::Application::screenScale());
  const gfx::Bitmap& b = *out->bitmap();
  const double s = out->scale();
  // The glyph starts at (60, 47.9) points; nothing dark lies left of or above it.
  bool inside = false, outside = false;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      if (!isDark(b.pixel(x, y))) continue;
      // Dark pixels at or right of x 60 and at or below y 47.9 count as the glyph. A 2-point band
      // before (58, 46) is allowed for anti-aliased edges, and any dark pixel beyond that band
      // fails the test.
      if (x >= int(60 * s) && y >= int(47.9 * s))
        inside = true;
      else if (x < int(58 * s) || y < int(46 * s))
        outside = true;
    }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  EXPECT_EQ(b.pixel(10, 10), kWhite);
  // A glyph of the 23-point font reaches well below its top and to the right of its start.
  bool deep = false;
  // A row 15 points below the glyph's top, between x 60 and 80 points, must contain ink.
  for (int x = int(60 * s); x < int(80 * s); ++x)
    if (isDark(b.pixel(x, int((47.9 + 15) * s)))) deep = true;
  EXPECT_TRUE(deep);

  // A null source gives nullptr.
  EXPECT_EQ(image(nullptr, "8"), nullptr);
}
