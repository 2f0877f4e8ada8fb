/*
 * Tests a spring animation helper that sets a view's model frame or centre to the target at once
 * and animates only what the view presents. The spring() fixture builds an animation with a given
 * speed and bounciness whose completion expects finished to be true and counts its calls. Tests
 * sample presentationFrame or presentation at absolute times taken from now(), read the settling
 * time from settleDuration(), and advance the clock with runFor.
 */
#include "widgets/SpringAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "ui/View.h"

namespace {

using ui::Rect;

class SpringAnimationTest : public UiTest {
 protected:
  std::shared_ptr<ui::View> view = std::make_shared<ui::View>(Rect{20, 0, 60, 60});
  int completions = 0;
  // Each call makes a fresh animation, but completions is shared, so a test resets it or counts
  // across animations.
  ui::SpringAnimation spring(double speed, double bounciness) {
    ui::SpringAnimation s;
    s.speed = speed;
    s.bounciness = bounciness;
    s.completion = [this](bool finished) {
      EXPECT_TRUE(finished);
      ++completions;
    };
    return s;
  }
};

TEST_F(SpringAnimationTest, ReachesTheTargetOvershootingOnlyWithBounciness) {
  struct Case {
    double speed, bounciness;
    bool overshoots;
  };
  // Cases with bounciness zero are expected to settle without passing the target; each case with
  // bounciness above zero is expected to pass it.
  const Case cases[] = {{12, 0, false}, {20, 0, false}, {12, 4, true}, {10, 10, true}, {20, 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " bounciness " << c.bounciness);
    completions = 0;
    ui::SpringAnimation s = spring(c.speed, c.bounciness);
    double start = now();
    s.animateFrame(*view, {20, 300, 60, 60}, Rect{20, 0, 60, 60});
    EXPECT_EQ(view->frame(), (Rect{20, 300, 60, 60}));  // the model at once
    double settle = s.settleDuration();
    EXPECT_GT(settle, 0.2);
    EXPECT_LT(settle, 2);
    double highest = 0, lowest = 1e9;
    // Sampling 240 times per second from start to settle records the extreme y values reached on
    // the way from 0 to 300.
    for (double t = 0; t <= settle; t += 1.0 / 240) {
      Rect f = view->presentationFrame(start + t);
      highest = std::max(highest, f.y());
      lowest = std::min(lowest, f.y());
      EXPECT_EQ(f.size, (ui::Size{60, 60}));
    }
    // The lowest sample equals the start of 0, so the motion never dips below where it began.
    EXPECT_EQ(lowest, 0);
    // Overshoot counts only beyond half a point past 300, leaving room for rounding near the end.
    EXPECT_EQ(highest > 300.5, c.overshoots) << highest;
    // Completion must not have fired 10 ms before the settle time, yet must have fired by 10 ms
    // after it.
    runFor(settle - 0.01);
    EXPECT_EQ(completions, 0);
    runFor(0.02);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->presentationFrame(now()), (Rect{20, 300, 60, 60}));
    // Running well past the end shows that completion never fires a second time.
    runFor(5);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(SpringAnimationTest, ADelayedCentreSpringHoldsItsStartUntilItBegins) {
  ui::SpringAnimation s = spring(5, 5);
  s.delay = 0.4;
  double start = now();
  // The given start point is what the view presents during the delay, while its model centre is
  // already the target.
  s.animateCenter(*view, {187.5, 587}, ui::Point{187.5, 1254});
  EXPECT_EQ(view->center(), (ui::Point{187.5, 587}));
  EXPECT_EQ(view->presentation(start + 0.39).center, (ui::Point{187.5, 1254}));
  EXPECT_LT(view->presentation(start + 0.6).center.y, 1254);
  runFor(0.4 + s.settleDuration() + 0.01);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(view->presentation(now()).center, (ui::Point{187.5, 587}));
}

TEST_F(SpringAnimationTest, WithoutAStartItTakesOverFromWhatShows) {
  ui::SpringAnimation first = spring(12, 0);
  // No start is given, so the spring begins from whatever the view currently presents.
  first.animateCenter(*view, {50, 400});
  runFor(0.1);
  double shownY = view->presentation(now()).center.y;
  ASSERT_GT(shownY, 30);
  ASSERT_LT(shownY, 400);
  // The second spring takes over from the mid-flight position, so the presented centre does not
  // jump at the switch.
  spring(12, 0).animateCenter(*view, {50, 0});
  EXPECT_NEAR(view->presentation(now()).center.y, shownY, 1e-9);
  runFor(5);
  // Both completions ran with finished true: the interrupted spring is not reported as unfinished.
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(view->presentation(now()).center, (ui::Point{50, 0}));
}

}  // namespace
