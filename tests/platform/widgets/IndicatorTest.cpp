/*
 * Tests for three loading indicators. GifIndicator is a static show/dismiss/current indicator
 * placed in the key window. NetworkActivityIndicator is a shared counter that drives the app's
 * network flag. ActivityIndicatorView is a spinner stepped on the clock. gifsIn counts how many
 * direct subviews of a view are GifIndicators.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "ui/ImageView.h"
#include "widgets/ActivityIndicatorView.h"

using ui::GifIndicator;

namespace {
int gifsIn(const ui::View& v) {
  int n = 0;
  for (auto& s : v.subviews()) n += dynamic_cast<GifIndicator*>(s.get()) != nullptr;
  return n;
}
}  // namespace

TEST_F(WidgetTest, GifIndicatorIsARoundedSquareInTheMiddlePlayingTheBundleGif) {
  GifIndicator::show();
  auto g = GifIndicator::current();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->superview(), window.get());
  // A 100 × 100 square centred in the 375 × 667 window: (375 − 100) / 2 = 137.5 and (667 − 100) /
  // 2 = 283.5.
  EXPECT_EQ(g->frame(), (ui::Rect{137.5, 283.5, 100, 100}));
  EXPECT_EQ(g->cornerRadius(), 10);
  EXPECT_TRUE(g->clipsToBounds());
  auto image = g->imageView()->image();
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->isPlaceholder()) << "tiaozhuanjiazai2.gif is in the bundle";
  ASSERT_TRUE(image->isAnimated());
  EXPECT_EQ(g->imageView()->frame(), g->bounds());

  // It plays on the clock and starts over.
  const auto& durations = image->frameDurations();
  ASSERT_GE(durations.size(), 2u);
  EXPECT_EQ(g->imageView()->currentFrameIndex(), 0u);
  // This lands halfway through frame 1.
  runFor(durations[0] + durations[1] / 2);
  EXPECT_EQ(g->imageView()->currentFrameIndex(), 1u);
  // Running one whole loop's duration lands on the same frame again, so the animation repeats.
  runFor(image->duration());
  EXPECT_EQ(g->imageView()->currentFrameIndex(), 1u);
}

TEST_F(WidgetTest, GifIndicatorShowAndDismissAreIdempotent) {
  GifIndicator::dismiss();  // nothing showing
  GifIndicator::show();
  auto first = GifIndicator::current();
  // A second show() keeps the same indicator rather than adding another, and a second dismiss() is
  // harmless.
  GifIndicator::show();
  EXPECT_EQ(GifIndicator::current(), first);
  EXPECT_EQ(gifsIn(*window), 1);
  GifIndicator::dismiss();
  GifIndicator::dismiss();
  EXPECT_FALSE(GifIndicator::isShowing());
  EXPECT_EQ(gifsIn(*window), 0);
  GifIndicator::show();
  EXPECT_TRUE(GifIndicator::isShowing());
  EXPECT_EQ(gifsIn(*window), 1);
}

TEST_F(WidgetTest, GifIndicatorCoversOnlyItsSquare) {
  int taps = 0;
  // The button covers the whole window, so only the square's own area may swallow a tap.
  countingButton({0, 0, 375, 667}, &taps);
  GifIndicator::show();
  ui::Application::shared().tap({187.5, 333.5});
  EXPECT_EQ(taps, 0);
  ui::Application::shared().tap({20, 600});
  EXPECT_EQ(taps, 1);
}

TEST_F(WidgetTest, GifIndicatorFollowsTheKeyWindow) {
  GifIndicator::show();
  auto other = std::make_shared<ui::Window>();
  other->makeKeyAndVisible();
  // Showing again after another window becomes key puts the indicator in that window and takes it
  // out of the old one.
  GifIndicator::show();
  EXPECT_EQ(GifIndicator::current()->superview(), other.get());
  EXPECT_EQ(gifsIn(*window), 0);
}

TEST_F(WidgetTest, NetworkActivityIndicatorFollowsTheRequestsInFlightWhenEnabled) {
  auto& n = ui::NetworkActivityIndicator::shared();
  auto& app = ui::Application::shared();
  // While disabled the count still rises, so enabling with a count of 1 shows the indicator at
  // once.
  n.incrementActivityCount();
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible()) << "disabled: the count changes nothing";
  n.setEnabled(true);
  EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
  n.incrementActivityCount();
  n.decrementActivityCount();
  EXPECT_TRUE(n.isVisible());
  n.decrementActivityCount();
  EXPECT_FALSE(n.isVisible());
  // A decrement at zero leaves the count at zero.
  n.decrementActivityCount();
  EXPECT_EQ(n.activityCount(), 0) << "never below zero";
  n.incrementActivityCount();
  EXPECT_TRUE(n.isVisible());
  // Setting the count directly to zero hides the indicator, whatever the count was before.
  n.setActivityCount(0);
  EXPECT_FALSE(n.isVisible());
}

TEST_F(WidgetTest, ActivityIndicatorTurnsOnTheClockAndHidesWhenStopped) {
  auto wheel = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  window->addSubview(wheel);
  EXPECT_TRUE(wheel->isHidden());
  wheel->startAnimating();
  EXPECT_FALSE(wheel->isHidden());
  EXPECT_EQ(wheel->currentStep(), 0);
  auto before = ui::displayGeneration();
  // 0.26 s gives three steps, and each step changes the display generation.
  runFor(0.25 + 0.01);
  EXPECT_EQ(wheel->currentStep(), 3);
  EXPECT_NE(ui::displayGeneration(), before) << "each step asks for a redraw";
  runFor(1.0);
  EXPECT_EQ(wheel->currentStep(), 3) << "one turn a second";
  wheel->stopAnimating();
  EXPECT_TRUE(wheel->isHidden());
  // Turning off hidesWhenStopped unhides the stopped wheel straight away.
  wheel->setHidesWhenStopped(false);
  EXPECT_FALSE(wheel->isHidden());
}
