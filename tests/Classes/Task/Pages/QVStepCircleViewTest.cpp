/*
 * Tests the progress ring by drawing it alone at scale 2. `onArc` samples the pixel on the ring's
 * centre line at a screen angle, and two predicates tell the grey track from the coloured arc. The
 * tests check where a given fraction ends the arc, compare the drawing to a stored PNG within a
 * tolerance, check that the geometry follows the width given at creation, and check the static
 * fraction helper on numeric and malformed targets.
 */
#include "Task/Pages/QVStepCircleView.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"

namespace {

class QVStepCircleViewTest : public UiTest {
 protected:
  // The ring drawn alone at the phone's scale.
  static std::shared_ptr<gfx::Bitmap> draw(QVStepCircleView& ring) { return ring.snapshotImage(2)->bitmap(); }
  // The pixel on the ring's centre line at `degrees` (screen angles: 0 right, clockwise).
  static gfx::Pixel onArc(const gfx::Bitmap& b, const QVStepCircleView& ring, double degrees) {
    // r = width / 2.5 = 0.4 × width, so 70.4 for 176. Point coordinates are doubled to match the
    // scale-2 bitmap.
    const double r = ring.bounds().width() / 2.5, a = degrees * std::numbers::pi / 180;
    const double x = ring.bounds().width() / 2 + r * std::cos(a), y = ring.bounds().height() / 2 + r * std::sin(a);
    return b.pixel(int(x * 2), int(y * 2));
  }
  // The track is one exact opaque colour. A coloured pixel is any opaque pixel with high blue and
  // low green, so every point along the gradient passes.
  static bool isTrack(gfx::Pixel p) { return p.a == 255 && p.r == 0xe8 && p.g == 0xe7 && p.b == 0xe7; }
  static bool isColoured(gfx::Pixel p) { return p.a == 255 && p.b > 0xb0 && p.g < 0x90; }
};

TEST_F(QVStepCircleViewTest, HalfColoursFromLowerLeftToTopAndMatchesTheStoredPicture) {
  QVStepCircleView ring({0, 0, 176, 167});
  ring.setPersentage(0.5);
  auto bitmap = draw(ring);

  // 300° from the lower left over the top: half of it ends straight above the centre.
  EXPECT_TRUE(isColoured(onArc(*bitmap, ring, -230))) << "lower left";
  // Half of the 300° arc from −240° ends at −90°, so −100° is coloured and −75° is track.
  EXPECT_TRUE(isColoured(onArc(*bitmap, ring, -100))) << "just before the top";
  EXPECT_TRUE(isTrack(onArc(*bitmap, ring, -75))) << "just after the top";
  EXPECT_TRUE(isTrack(onArc(*bitmap, ring, 50))) << "lower right";
  EXPECT_EQ(onArc(*bitmap, ring, 90).a, 0) << "the gap below";
  // Pixel (176, 167) is the point centre (88, 83.5) at scale 2.
  EXPECT_EQ(bitmap->pixel(176, 167).a, 0) << "the centre";

  const std::filesystem::path golden = std::filesystem::path(testpaths::testDataDir()) / "step_circle_half.png";
  std::ifstream in(golden, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto expected = gfx::Bitmap::decode(bytes.data(), bytes.size());
  // Antialiasing may move by a step between library versions; shapes and colours may not.
  bool same = expected && expected->width() == bitmap->width() && expected->height() == bitmap->height();
  int off = 0;
  for (int y = 0; same && y < bitmap->height(); ++y)
    for (int x = 0; x < bitmap->width(); ++x) {
      const gfx::Pixel a = bitmap->pixel(x, y), e = expected->pixel(x, y);
      // A pixel is off when any channel differs by more than 8.
      if (std::abs(a.r - e.r) > 8 || std::abs(a.g - e.g) > 8 || std::abs(a.b - e.b) > 8 || std::abs(a.a - e.a) > 8)
        ++off;
    }
  // The check fails when over 0.5% of pixels are off. For a 352 × 334 bitmap that means more than
  // 587. The drawn image is written out for inspection.
  if (!same || off > bitmap->width() * bitmap->height() / 200) {
    const auto actual = std::filesystem::temp_directory_path() / "step_circle_half.actual.png";
    bitmap->writePNG(actual);
    ADD_FAILURE() << off << " pixels differ from " << golden << " (or its size); drawn: " << actual;
  }
}

TEST_F(QVStepCircleViewTest, FractionSetsTheColouredArcsEnd) {
  QVStepCircleView ring({0, 0, 176, 167});
  // A new ring shows the whole gradient arc until a fraction is set.
  EXPECT_DOUBLE_EQ(ring.colorMaskLayer()->strokeEnd(), 1);
  // 40° lies inside the arc, which runs to 60°.
  EXPECT_TRUE(isColoured(onArc(*draw(ring), ring, 40)));

  ring.setPersentage(0);
  auto empty = draw(ring);
  EXPECT_TRUE(isTrack(onArc(*empty, ring, -230)));
  EXPECT_TRUE(isTrack(onArc(*empty, ring, 40)));

  ring.setPersentage(1);
  EXPECT_DOUBLE_EQ(ring.persentage(), 1);
  EXPECT_TRUE(isColoured(onArc(*draw(ring), ring, 40)));
}

TEST_F(QVStepCircleViewTest, RingIsSizedByItsWidthAtCreation) {
  QVStepCircleView ring({0, 0, 176, 300});
  const ui::Rect arc = ring.blueMaskLayer()->path().bounds();
  // Radius 0.4 × the width whatever the height; the track 16 wide, the colour mask 20.5.
  EXPECT_NEAR(arc.minY(), 150 - 70.4, 0.01);
  EXPECT_NEAR(arc.minX(), 88 - 70.4, 0.01);
  EXPECT_DOUBLE_EQ(ring.blueMaskLayer()->lineWidth(), 16);
  EXPECT_DOUBLE_EQ(ring.colorMaskLayer()->lineWidth(), 20.5);
  EXPECT_EQ(ring.colorLayer()->frame(), (ui::Rect{0, 0, 176, 300}));
}

TEST_F(QVStepCircleViewTest, FractionOfAValueAgainstItsTarget) {
  struct Case {
    double value;
    const char* target;
    double fraction;
  };
  // The fraction is clamped to 0..1. A target that is zero, empty or not numeric gives 0. "60分钟"
  // is read as 60, so 45 gives 0.75.
  const Case cases[] = {
      {5000, "10000", 0.5}, {12000, "10000", 1},  {0, "10000", 0},  {-30, "60", 0},
      {30, "0", 0},         {30, "", 0},          {30, "abc", 0},   {45, "60分钟", 0.75},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(QVStepCircleView::fraction(c.value, c.target), c.fraction) << c.value << " / " << c.target;
}

}  // namespace
