/*
 * Renders into a 200 × 200 pixel Bitmap through a Painter that works in points at scale 2, then
 * reads single pixels back through Canvas::at or Bitmap::pixel and checks their alpha or exact
 * colour. Each test builds a fresh Canvas, so clips, transforms and groups never carry from one
 * test to the next. The tests cover plain and rounded fills, partial and dashed strokes, save and
 * restore of clip and transform, bitmaps drawn scaled, at pixels and nine-sliced, groups with
 * alpha and masks, gradients, text and a PNG round trip.
 */
#include "render/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "render/Bitmap.h"

using namespace gfx;

namespace {

// A 100 × 100 point canvas at scale 2.
struct Canvas {
  // 200 pixels at scale 2 give the 100-point square the tests address. Members initialise in
  // declaration order, so bmp must stay above p, which is built from it.
  std::shared_ptr<Bitmap> bmp = Bitmap::create(200, 200);
  Painter p{bmp, 2};
  // Pixel at a point position.
  Pixel at(double x, double y) const { return bmp->pixel(int(x * 2), int(y * 2)); }
};

// These are exact alpha checks, and anti-aliased edge pixels pass neither, so sample points sit
// well inside or well outside the shapes.
bool opaque(const Pixel& p) { return p.a == 255; }
bool transparent(const Pixel& p) { return p.a == 0; }

}  // namespace

TEST(PainterTest, FillsInPointsAtTheScale) {
  Canvas c;
  // The rect is x, y, width, height in points. It covers 10..30 by 10..15 points, which is pixels
  // 20..59 by 20..29, so pixel (59, 29) is the last one inside.
  c.p.fillRect({10, 10, 20, 5}, Color::red());
  EXPECT_EQ(c.bmp->pixel(20, 20), (Pixel{255, 0, 0, 255}));   // (10,10) pt
  EXPECT_EQ(c.bmp->pixel(59, 29), (Pixel{255, 0, 0, 255}));   // (29.5, 14.5) pt
  EXPECT_TRUE(transparent(c.bmp->pixel(60, 20)));              // x = 30 pt is outside
  EXPECT_TRUE(transparent(c.bmp->pixel(20, 30)));
}

TEST(PainterTest, RoundedRectLeavesItsCornersTransparent) {
  Canvas c;
  // With a radius of 20 the top-left arc is centred at (20, 20). The point (1, 1) lies about 26.9
  // points from that centre, outside the arc, while (10, 10) lies about 14.1 points away, inside
  // it.
  c.p.fillRoundedRect({0, 0, 100, 100}, 20, Color::blue());
  EXPECT_TRUE(transparent(c.at(1, 1)));
  EXPECT_TRUE(transparent(c.at(98.5, 98.5)));
  EXPECT_TRUE(opaque(c.at(50, 0.5)));   // edge middle
  EXPECT_TRUE(opaque(c.at(10, 10)));    // inside the corner arc
}

TEST(PainterTest, PartialStrokeDrawsThatFractionOfARing) {
  // A ring starting at 3 o'clock going clockwise (down first on screen): with end 0.5 only
  // the lower half is drawn.
  Canvas c;
  Path ring = Path::arc({50, 50}, 40, 0, 2 * std::numbers::pi, true);
  StrokeStyle st;
  st.lineWidth = 6;
  // The 6-point stroke covers 3 points either side of radius 40, so (50, 90) and (10, 50) both lie
  // on the band.
  c.p.strokePath(ring, Color::black(), st, 0, 0.5);
  EXPECT_TRUE(opaque(c.at(50, 90)));      // bottom
  EXPECT_TRUE(transparent(c.at(50, 10))); // top
  EXPECT_TRUE(opaque(c.at(10, 50)));      // 9 o'clock is the half-way point
  // (78, 22) is about 39.6 points from the centre, inside the stroke band, so it stays empty only
  // because the stroke stops at 0.5.
  EXPECT_TRUE(transparent(c.at(78, 22))); // upper right quadrant is not drawn
}

TEST(PainterTest, StrokeStartAfterEndDrawsNothing) {
  Canvas c;
  Path line;
  line.moveTo({0, 50});
  line.lineTo({100, 50});
  // Start 0.6 comes after end 0.4. The stroke neither wraps round nor swaps the ends: either would
  // ink some of the sampled x positions.
  c.p.strokePath(line, Color::black(), StrokeStyle{.lineWidth = 4}, 0.6, 0.4);
  for (int x = 0; x < 100; x += 10) EXPECT_TRUE(transparent(c.at(x, 50))) << x;
  // The fractions measure path length. On this 100-point line, 0.25..0.75 spans x 25..75, so 10
  // and 90 stay clear and 50 is inked.
  c.p.strokePath(line, Color::black(), StrokeStyle{.lineWidth = 4}, 0.25, 0.75);
  EXPECT_TRUE(transparent(c.at(10, 50)));
  EXPECT_TRUE(opaque(c.at(50, 50)));
  EXPECT_TRUE(transparent(c.at(90, 50)));
}

TEST(PainterTest, DashedStrokeLeavesGaps) {
  Canvas c;
  Path line;
  line.moveTo({0, 50});
  line.lineTo({100, 50});
  StrokeStyle st;
  st.lineWidth = 4;
  // The dash lengths are in points, on then off. Along the line x 0..10 is inked, 10..20 is a gap
  // and 20..30 is inked again.
  st.dash = {10, 10};
  c.p.strokePath(line, Color::black(), st);
  EXPECT_TRUE(opaque(c.at(5, 50)));
  EXPECT_TRUE(transparent(c.at(15, 50)));
  EXPECT_TRUE(opaque(c.at(25, 50)));
}

TEST(PainterTest, ClipAndTransformsApplyToWhatFollowsAndRestoreUndoesThem) {
  Canvas c;
  c.p.save();
  // The clip is taken after save, so the fill that follows reaches only x < 50 points, and restore
  // removes the clip again.
  c.p.clipRect({0, 0, 50, 100});
  c.p.fillRect({0, 0, 100, 100}, Color::green());
  c.p.restore();
  EXPECT_TRUE(opaque(c.at(25, 50)));
  EXPECT_TRUE(transparent(c.at(75, 50)));

  Canvas r;
  r.p.save();
  r.p.translate(50, 50);
  // The later transform applies first. The bar along x from 0 to 40 is rotated to point down and
  // then moved to (50, 50), so it runs from (50, 50) to (50, 90).
  r.p.rotate(std::numbers::pi / 2);  // x axis now points down
  r.p.fillRect({0, -2, 40, 4}, Color::red());
  r.p.restore();
  EXPECT_TRUE(opaque(r.at(50, 80)));
  EXPECT_TRUE(transparent(r.at(80, 50)));
  // Each save was matched by a restore, so the depth is back at zero.
  EXPECT_EQ(r.p.saveDepth(), 0);
}

TEST(PainterTest, SingularTransformIsIgnoredAndTheContextStaysUsable) {
  Canvas c;
  // A zero scale would collapse everything drawn to nothing, and the NaN translation would spoil
  // the matrix. The fill at (5, 5) still lands where it would with neither call.
  c.p.concat(AffineTransform::scale(0, 0));
  c.p.translate(NAN, 3);
  c.p.fillRect({0, 0, 10, 10}, Color::red());
  EXPECT_TRUE(opaque(c.at(5, 5)));
}

TEST(PainterTest, BitmapDrawsScaledWithAlpha) {
  auto img = Bitmap::create(4, 4);
  img->fill({0, 0, 255, 255});
  Canvas c;
  // A 4 × 4 image is stretched over 20 points (40 pixels) at opacity 0.5, so alpha is about 255 ×
  // 0.5. Blue still reads 255 at that alpha, so Pixel reports colour unpremultiplied.
  c.p.drawBitmap(*img, {10, 10, 20, 20}, 0.5);
  Pixel mid = c.at(20, 20);
  EXPECT_NEAR(mid.a, 128, 2);
  EXPECT_EQ(mid.b, 255);
  EXPECT_TRUE(transparent(c.at(35, 20)));
}

// Many overlapping copies of a half-transparent sprite on whole pixels come out as drawing each
// on its own in turn, whatever the clip (whole pixels, fractional, none) and where the copies
// stray outside the clip or the target.
TEST(PainterTest, CopiesAtPixelsMatchDrawingEachInTurn) {
  // The sprite is 9 × 7 pixels at scale 1 and mixes a translucent fill with an outline, so
  // overlapping copies blend partial alphas.
  auto sprite = Bitmap::create(9, 7);
  {
    // The painter lives in its own block and is destroyed before the sprite is drawn anywhere
    // else.
    Painter sp(sprite, 1);
    sp.fillEllipse({0.5, 0.5, 8, 6}, Color::rgba(0.9f, 0.7f, 0.1f, 0.6f));
    sp.strokePath(Path::oval({1, 1, 7, 5}), Color::rgba(0.3f, 0.2f, 0.8f, 1), StrokeStyle{.lineWidth = 1.5});
  }
  std::vector<std::pair<int, int>> origins;
  // Precedence makes this x = -6 + (i*4 % 203) and y = -5 + (i*37 % 206). For i = 0 the copy
  // starts at (-6, -5), partly off the target. For i = 59, x = -6 + 236 % 203 = 27 and y = -5 +
  // 2183 % 206 = 118. x can reach 196, so a copy 9 wide also crosses the right edge.
  for (int i = 0; i < 60; ++i) origins.emplace_back(-6 + i * 4 % 203, -5 + (i * 37) % 206);
  struct Case {
    const char* name;
    std::optional<Rect> clip;  // points, at scale 2
  } cases[] = {
      {"no clip", std::nullopt},
      {"a clip on whole pixels", Rect{10, 15.5, 60, 70}},
      {"a fractional clip", Rect{10.2, 15.3, 60, 70.1}},
  };
  // Both canvases get the same half-transparent band and the same clip. Any difference can then
  // come only from one drawBitmapAtPixels call against one drawBitmapAtPixel per origin, in the
  // same order.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas fast, each;
    for (Canvas* c : {&fast, &each}) {
      c->p.fillRect({0, 0, 100, 50}, Color::rgba(0.2f, 0.8f, 0.4f, 0.5f));
      // At scale 2, {10, 15.5, 60, 70} falls on whole pixels (20, 31, 120, 140). 10.2 and 15.3
      // become 20.4 and 30.6, leaving partly covered clip edges.
      if (k.clip) c->p.clipRect(*k.clip);
    }
    fast.p.drawBitmapAtPixels(*sprite, origins);
    for (const auto& [x, y] : origins) each.p.drawBitmapAtPixel(*sprite, x, y);
    // Counting the pixels that differ from the band alone shows the copies actually landed, so two
    // canvases left untouched cannot pass.
    Canvas background;
    background.p.fillRect({0, 0, 100, 50}, Color::rgba(0.2f, 0.8f, 0.4f, 0.5f));
    int apart = 0, drawn = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        // The check is exact equality rather than nearness. The batch call must reproduce the
        // blending of each copy bit for bit, including the order in which overlapping copies are
        // composed.
        apart += !(fast.bmp->pixel(x, y) == each.bmp->pixel(x, y));
        drawn += !(fast.bmp->pixel(x, y) == background.bmp->pixel(x, y));
      }
    EXPECT_EQ(apart, 0);
    EXPECT_GT(drawn, 500);
  }
}

TEST(PainterTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
  // 30 × 30 pixels (scale 2 → 15 points): red 10-pixel corners, blue elsewhere.
  auto img = Bitmap::create(30, 30);
  img->fill({0, 0, 255, 255});
  std::uint8_t* d = img->data();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      bool corner = (x < 10 || x >= 20) && (y < 10 || y >= 20);
      // Rows are stride() bytes apart, which can exceed 30 × 4, so each row is addressed from
      // data() + y * stride(). The assertions below expect these writes to read back as opaque
      // red.
      if (corner) reinterpret_cast<std::uint32_t*>(d + y * img->stride())[x] = 0xFFFF0000;
    }
  // The raw writes through data() are followed by markDirty before anything draws the image.
  img->markDirty();
  Canvas c;
  // The four 10s match the 10-pixel corners on each side, and 2 is the image's scale. The middle
  // band is stretched over 100 × 60 points while the corners keep their size.
  c.p.drawBitmapNineSlice(*img, {10, 10, 10, 10}, 2, {0, 0, 100, 60});
  // Corners stay 5 points (10 pixels at scale 2).
  EXPECT_EQ(c.at(2, 2), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(c.at(97, 57), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(c.at(7, 2), (Pixel{0, 0, 255, 255}));   // top edge, just past the cap
  EXPECT_EQ(c.at(50, 30), (Pixel{0, 0, 255, 255})); // middle
}

TEST(PainterTest, GroupsComposeOnceWithAlphaAndMasks) {
  Canvas c;
  c.p.pushGroup();
  c.p.fillRect({0, 0, 50, 50}, Color::red());
  c.p.fillRect({25, 25, 50, 50}, Color::red());  // overlap is not darker
  // Inside the group both fills are opaque red, so the overlap is no denser. The layer is then
  // composed once at 0.5, giving about 128 both at (10, 10) and in the overlap. Two separate fills
  // at 0.5 would give about 191 there.
  c.p.popGroup(0.5);
  EXPECT_NEAR(c.at(10, 10).a, 128, 2);
  EXPECT_NEAR(c.at(30, 30).a, 128, 2);

  Canvas m;
  m.p.pushGroup();
  m.p.fillRect({0, 0, 100, 100}, Color::green());
  m.p.pushGroup();
  m.p.fillEllipse({25, 25, 50, 50}, Color::black());
  // The inner group's circle of radius 25 about (50, 50) masks the green layer beneath it. (10,
  // 10) lies outside the circle, so it ends up transparent.
  m.p.popGroupMasked();
  EXPECT_TRUE(opaque(m.at(50, 50)));
  EXPECT_TRUE(transparent(m.at(10, 10)));
}

TEST(PainterTest, LinearGradientRunsFromStartToEndColour) {
  Canvas c;
  // The empty locations spread the two colours evenly from (0, 0) to (0, 100), top to bottom, so
  // red is about halfway, near 128, at y = 50.
  c.p.fillLinearGradient({0, 0, 100, 100}, {Color::red(), Color::blue()}, {}, {0, 0}, {0, 100});
  Pixel top = c.at(50, 0.5), bottom = c.at(50, 99.5), mid = c.at(50, 50);
  EXPECT_GT(top.r, 250);
  EXPECT_GT(bottom.b, 250);
  EXPECT_NEAR(mid.r, 128, 4);
  // Stops paired with the colours; extra locations are ignored: red until 0.5.
  Canvas s;
  // Only 0.5 and 0.9 pair with the two colours. Everything above y = 50 is pure red and everything
  // past y = 90 is pure blue.
  s.p.fillLinearGradient({0, 0, 100, 100}, {Color::red(), Color::blue()}, {0.5, 0.9, 1}, {0, 0}, {0, 100});
  EXPECT_EQ(s.at(50, 25).r, 255);
  EXPECT_GT(s.at(50, 95).b, 250);
}

TEST(PainterTest, TextDrawsInsideItsRect) {
  Canvas c;
  TextStyle st;
  st.font = Font::system(20);
  // The rect {10, 10, 80, 30} in points covers pixels 20..180 by 20..80, the window counted for
  // ink. Pixel row 5 (2.5 points) lies above the rect.
  c.p.drawText("你好", st, Color::black(), {10, 10, 80, 30});
  int inked = 0;
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 180; ++x) inked += c.bmp->pixel(x, y).a > 128;
  EXPECT_GT(inked, 50);
  for (int x = 0; x < 200; ++x) EXPECT_TRUE(transparent(c.bmp->pixel(x, 5)));
}

TEST(PainterTest, WritesAPngThatDecodesToTheSamePixels) {
  Canvas c;
  c.p.fillRect({0, 0, 50, 100}, Color::rgb255(10, 200, 30));
  auto png = c.bmp->encodePNG();
  ASSERT_GT(png.size(), 8u);
  // A PNG begins with an 8-byte signature whose bytes 1..3 are the letters PNG.
  EXPECT_EQ(png[1], 'P');
  auto back = Bitmap::decode(png.data(), png.size());
  ASSERT_TRUE(back);
  // The decoded width is in pixels, 200, not the 100-point size of the canvas.
  EXPECT_EQ(back->width(), 200);
  EXPECT_EQ(back->pixel(10, 10), (Pixel{10, 200, 30, 255}));
  // Pixel 150 is at 75 points, past the 50-point fill.
  EXPECT_EQ(back->pixel(150, 10).a, 0);
}
