/*
 * Unit tests for the value types Rect, AffineTransform, Color and Font, with no window or clock.
 * Each test checks derived values against numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

using namespace ui;

namespace {
// Rotations by π carry floating-point error, so points are compared within 1e-9.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}
}  // namespace

TEST(GeometryTest, RectEdgesContainmentAndIntersection) {
  Rect r{10, 20, 30, 40};
  // maxX = 10 + 30 = 40, midY = 20 + 40/2 = 40.
  EXPECT_EQ(r.maxX(), 40);
  EXPECT_EQ(r.midY(), 40);
  EXPECT_EQ(r.center(), (Point{25, 40}));
  EXPECT_TRUE(r.contains(Point{10, 20}));
  // A point on the far edge, x = 40, is outside.
  EXPECT_FALSE(r.contains(Point{40, 30}));  // far edges are outside
  EXPECT_TRUE(r.contains(Rect{15, 25, 5, 5}));
  EXPECT_EQ(r.intersection({30, 50, 100, 100}), (Rect{30, 50, 10, 10}));
  EXPECT_TRUE(r.intersection({100, 100, 5, 5}).isEmpty());
  EXPECT_FALSE(r.intersects({40, 20, 5, 5}));  // touching edges do not overlap
  EXPECT_EQ(r.unionWith({0, 0, 5, 5}), (Rect{0, 0, 40, 60}));
  // Insets are top, left, bottom, right: x 10+2, y 20+1, width 30−2−4, height 40−1−3.
  EXPECT_EQ(r.inset({1, 2, 3, 4}), (Rect{12, 21, 24, 36}));
  // integral grows outwards: origin 0.4 and 0.6 floor to 0, and far edges 1.6 ceil to 2.
  EXPECT_EQ(Rect(0.4, 0.6, 1.2, 1).integral(), (Rect{0, 0, 2, 2}));
  // Negative sizes are read by their edges.
  Rect n{10, 10, -5, -5};
  // With a negative size, minX = 10 − 5.
  EXPECT_EQ(n.minX(), 5);
  EXPECT_TRUE(n.contains(Point{7, 7}));
}

TEST(GeometryTest, TransformsComposeInThePhonesOrder) {
  auto t = AffineTransform::translation(10, 0).rotated(std::numbers::pi / 2);
  // rotated(): the rotation applies first, then the translation.
  expectNear(t.apply(Point{1, 0}), {10, 1});
  // concat applies the scale first: (1,1) becomes (2,2), then (7,7).
  auto c = AffineTransform::scale(2, 2).concat(AffineTransform::translation(5, 5));
  expectNear(c.apply(Point{1, 1}), {7, 7});
  expectNear(c.inverted().apply(Point{7, 7}), {1, 1});
  // A singular transform has no inverse, and inverted() returns identity for it.
  EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::identity());
  // A positive angle turns clockwise on screen (y down).
  expectNear(AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0}), {0, 1});
  Rect box = AffineTransform::rotation(std::numbers::pi / 4).apply(Rect{-1, -1, 2, 2});
  // A 2 by 2 square turned by 45° has a bounding box 2√2 wide.
  EXPECT_NEAR(box.width(), 2 * std::sqrt(2.0), 1e-9);
  EXPECT_TRUE(AffineTransform{}.isIdentity());
}

TEST(GeometryTest, ColourHelpers) {
  // The hex digits split into bytes per channel: 0x7c = 124, 0x59 = 89, 0xc4 = 196.
  EXPECT_EQ(Color::hex(0x7c59c4), Color::rgb255(124, 89, 196));
  EXPECT_FLOAT_EQ(Color::hex(0x7c59c4).g, 89 / 255.0f);
  EXPECT_EQ(Color::white().withAlpha(0.5f).a, 0.5f);
  EXPECT_TRUE(Color::clear().isClear());
  // Halfway from black to white is grey, which is white(0.5).
  EXPECT_EQ(Color::black().lerp(Color::white(), 0.5), Color::white(0.5f));
}

// Each named font resolves to the system family while keeping the weight read from its name. A
// name with no weight suffix gets Regular.
TEST(GeometryTest, NamedFontsFallBackToTheSystemFamilyKeepingTheWeight) {
  struct Case {
    const char* name;
    FontWeight weight;
  } cases[] = {{"PingFangSC-Medium", FontWeight::Medium},
               {"Helvetica-Bold", FontWeight::Bold},
               {"PingFangSC-Semibold", FontWeight::Semibold},
               {"HelveticaNeue-Light", FontWeight::Light},
               {"Arial", FontWeight::Regular}};
  for (const auto& c : cases) {
    Font f = Font::named(c.name, 13);
    EXPECT_EQ(f.weight, c.weight) << c.name;
    EXPECT_STREQ(f.resolvedFamily(), Font::kSystemFamily) << c.name;
    EXPECT_EQ(f.pointSize, 13);
  }
  EXPECT_TRUE(Font::boldSystem(12).isBold());
  // Font::family keeps the family it was given instead of falling back.
  EXPECT_STREQ(Font::family("DejaVu Sans", 10).resolvedFamily(), "DejaVu Sans");
}
