/*
 * Tests a thin load-progress bar whose fill subview, reached through progressBarView(), spans
 * progress times the bar's width. Growth animates over kBarAnimationDuration, while a smaller
 * value shows at once. Reaching 1 starts a fade after kFadeOutDelay that lasts
 * kFadeAnimationDuration, and the fill is emptied once the fade is over. The 200-point-wide bar
 * keeps the widths easy to read: 0.25 gives 50, 0.6 gives 120.
 */
#include "widgets/WebProgressView.h"

#include "UiTestSupport.h"
#include "render/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WebProgressViewTest : public UiTest {
 protected:
  // The bar is created after the base SetUp so that the UI environment exists first.
  void SetUp() override {
    UiTest::SetUp();
    bar = std::make_shared<ui::WebProgressView>(ui::Rect{0, 62, 200, 2});
  }
  ui::View* fill() const { return bar->progressBarView(); }

  std::shared_ptr<ui::WebProgressView> bar;
};

TEST_F(WebProgressViewTest, FillsItsShareOfTheWidthInTheAccentColour) {
  // The bar takes no touches.
  EXPECT_FALSE(bar->isUserInteractionEnabled());
  EXPECT_EQ(fill()->frame(), (ui::Rect{0, 0, 0, 2}));
  bar->setProgress(0.25);
  EXPECT_EQ(fill()->frame(), (ui::Rect{0, 0, 50, 2}));
  EXPECT_EQ(fill()->backgroundColor(), ui::Color::hex(0x7c59c4));

  // A snapshot at scale 1 maps pixels to points: x 10 lies inside the 50-point fill, and x 60 lies
  // beyond it and is transparent.
  auto shot = bar->snapshotImage(1);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->bitmap()->pixel(10, 1), (gfx::Pixel{0x7c, 0x59, 0xc4, 255}));
  EXPECT_EQ(shot->bitmap()->pixel(60, 1).a, 0);

  // Kept within 0…1.
  bar->setProgress(-3);
  EXPECT_EQ(bar->progress(), 0);
  EXPECT_EQ(fill()->frame().width(), 0);
}

TEST_F(WebProgressViewTest, AnimatesGrowthButShowsASmallerValueAtOnce) {
  bar->setProgress(0.1);
  double start = now();
  bar->setProgress(0.6, true);
  EXPECT_EQ(fill()->frame().width(), 120);  // the model takes the end value
  // Halfway through, the presented width lies strictly between the start width of 20 and the end
  // width of 120.
  double mid = fill()->presentationFrame(start + ui::WebProgressView::kBarAnimationDuration / 2).width();
  EXPECT_GT(mid, 20);
  EXPECT_LT(mid, 120);
  EXPECT_EQ(fill()->presentationFrame(start + ui::WebProgressView::kBarAnimationDuration).width(), 120);

  runFor(1);
  // Going from 0.6 down to 0.3 drops straight to 60, leaving no animation on the fill.
  bar->setProgress(0.3, true);  // a new load starting over
  EXPECT_EQ(fill()->presentationFrame(now()).width(), 60);
  EXPECT_FALSE(fill()->hasAnimations());
}

TEST_F(WebProgressViewTest, FadesOutAtOneAndComesBackForTheNextLoad) {
  bar->setProgress(0.5);
  double start = now();
  bar->setProgress(1, true);
  // The fade starts only once the growth animation has ended and the delay has passed.
  const double fadeStart = start + ui::WebProgressView::kBarAnimationDuration + ui::WebProgressView::kFadeOutDelay;
  const double fadeEnd = fadeStart + ui::WebProgressView::kFadeAnimationDuration;
  EXPECT_EQ(fill()->presentation(fadeStart - 0.01).alpha, 1);
  float half = fill()->presentation((fadeStart + fadeEnd) / 2).alpha;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 1);
  runFor(fadeEnd - start + 0.01);
  EXPECT_EQ(fill()->alpha(), 0);
  EXPECT_EQ(fill()->frame().width(), 0);  // emptied once gone

  // A new value after the fade restores full alpha, and the model width becomes 0.1 × 200 = 20 at
  // once.
  bar->setProgress(0.1, true);
  EXPECT_EQ(fill()->alpha(), 1);
  EXPECT_EQ(fill()->frame().width(), 20);
}

TEST_F(WebProgressViewTest, ANewLoadDuringTheFadeKeepsItsBar) {
  bar->setProgress(1);
  // Progress 1 without animation starts the fade delay; a new value halfway through it must call
  // off the pending fade.
  runFor(ui::WebProgressView::kFadeOutDelay / 2);
  bar->setProgress(0.1);
  EXPECT_EQ(fill()->alpha(), 1);
  runFor(1);  // the old fade's end must not empty the new bar
  EXPECT_EQ(fill()->alpha(), 1);
  EXPECT_EQ(fill()->frame().width(), 20);
  EXPECT_EQ(fill()->presentation(now()).alpha, 1);
}

TEST_F(WebProgressViewTest, FollowsTheWidthOfItsBar) {
  bar->setProgress(0.5);
  // Widening the bar to 300 and laying it out keeps the fill at half the width: 150.
  bar->setFrame({0, 62, 300, 2});
  bar->layoutIfNeeded();
  EXPECT_EQ(fill()->frame(), (ui::Rect{0, 0, 150, 2}));
}

}  // namespace
