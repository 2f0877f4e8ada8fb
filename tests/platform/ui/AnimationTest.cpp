/*
 * Exercises the animation system against the test clock. Inside animate blocks, model values
 * change at once, while presentation(t) and presentationFrame(t) give the values in between.
 * Completions fire during runFor once delay plus duration has passed. Curve shapes are probed
 * directly with animationCurveValue, and presentation is read at chosen times after now() without
 * moving the clock. A Compositor renders only when something has changed or an animation is still
 * running.
 */
#include "ui/Animation.h"

#include <gtest/gtest.h>

#include <numbers>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Compositor.h"
#include "ui/Layer.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

using AnimationTest = UiTest;

// Delay 0.5 plus duration 0.25 puts the completion 0.75 after the start: nothing has happened at
// 0.7, and it is done by 0.8. The clock starts at 1000, hence the timestamp 1000.75.
TEST_F(AnimationTest, ModelChangesAtOnceAndCompletionComesAfterDelayPlusDuration) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::vector<double> done;
  animate(0.5, 0.25, AnimationOptionNone, [&] { v->setAlpha(0); v->setFrame({100, 0, 10, 10}); },
          [&](bool finished) {
            EXPECT_TRUE(finished);
            done.push_back(now());
          });
  EXPECT_EQ(v->alpha(), 0);
  EXPECT_EQ(v->frame().x(), 100);
  runFor(0.7);
  EXPECT_TRUE(done.empty());
  runFor(0.1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_DOUBLE_EQ(done[0], 1000.75);
}

TEST_F(AnimationTest, PresentationMovesFromTheOldValueToTheNewOne) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  double t0 = now();
  animate(1.0, 0, AnimationCurveLinear, [&] { v->setCenter({105, 5}); v->setAlpha(0); });
  // Linear motion over one second from centre x 5 to 105: halfway gives 55 and alpha 0.5. The
  // frame's x is the centre minus half the 10-point width, so it is 100 at the end.
  EXPECT_EQ(v->presentation(t0).center, (Point{5, 5}));
  EXPECT_NEAR(v->presentation(t0 + 0.5).center.x, 55, 1e-9);
  EXPECT_NEAR(v->presentation(t0 + 0.5).alpha, 0.5, 1e-6);
  EXPECT_EQ(v->presentationFrame(t0 + 2).x(), 100);
  EXPECT_FALSE(v->hasAnimations());  // finished tracks are dropped

  // A delay holds the old value until it starts; ease-in-out is slow at both ends.
  animate(1.0, 1.0, AnimationOptionNone, [&] { v->setCenter({5, 5}); });
  double t1 = now();
  // Until the one-second delay is over, the presentation keeps the previous model value, 105.
  EXPECT_EQ(v->presentation(t1 + 0.5).center.x, 105);
  // 0.1 into the motion, ease-in-out has covered less than a tenth of the 100 points; at 0.5 its
  // symmetry puts it exactly halfway.
  double early = 105 - v->presentation(t1 + 1.1).center.x;
  double middle = 105 - v->presentation(t1 + 1.5).center.x;
  EXPECT_LT(early, 10);
  EXPECT_NEAR(middle, 50, 1e-6);
}

TEST_F(AnimationTest, RotationAnimatesTheShortWayWithoutCollapsing) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  double t0 = now();
  animate(1.0, 0, AnimationCurveLinear, [&] { v->setTransform(AffineTransform::rotation(std::numbers::pi / 2)); });
  auto mid = v->presentation(t0 + 0.5).transform;
  // Halfway through a quarter turn the angle is pi/4 and the determinant is still 1. Blending the
  // matrix entries instead would give a = d = 0.5, b = 0.5, c = -0.5, and a determinant of 0.5,
  // which is a shrunken square.
  EXPECT_NEAR(std::atan2(mid.b, mid.a), std::numbers::pi / 4, 1e-9);
  EXPECT_NEAR(mid.determinant(), 1, 1e-9);
}

TEST_F(AnimationTest, SpringOvershootsAndSettles) {
  double peak = 0;
  // With 0.3 as the third argument the spring rises past 1.05; with 1.0 it never exceeds 1. Both
  // reach exactly 1 at the end.
  for (int i = 1; i < 100; ++i) peak = std::max(peak, animationCurveValue(AnimationCurve::Spring, i / 100.0, 0.3));
  EXPECT_GT(peak, 1.05);
  double stiff = 0;
  for (int i = 1; i < 100; ++i) stiff = std::max(stiff, animationCurveValue(AnimationCurve::Spring, i / 100.0, 1.0));
  EXPECT_LE(stiff, 1.0);
  EXPECT_EQ(animationCurveValue(AnimationCurve::Spring, 1.0, 0.3), 1.0);

  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool done = false;
  // Completion follows the 0.6-second duration: not yet at 0.59, done by 0.61.
  animateWithSpring(0.6, 0, 0.5, 0, AnimationOptionNone, [&] { v->setCenter({200, 5}); }, [&](bool) { done = true; });
  runFor(0.59);
  EXPECT_FALSE(done);
  runFor(0.02);
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, SettingWithoutAnimationDropsTheRunningOne) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  animate(1.0, [&] { v->setCenter({100, 5}); });
  EXPECT_TRUE(v->hasAnimations());
  // A plain set outside any animate block drops the running track, so the presentation jumps
  // straight to the new model value.
  v->setCenter({50, 5});
  EXPECT_EQ(v->presentation(now() + 0.5).center, (Point{50, 5}));
  performWithoutAnimation([&] {});
  // performWithoutAnimation nested inside an animate block still applies at once and adds no
  // track.
  animate(1.0, [&] { performWithoutAnimation([&] { v->setAlpha(0.2f); }); });
  EXPECT_EQ(v->presentation(now() + 0.1).alpha, 0.2f);
}

TEST_F(AnimationTest, ShapeLayerStrokeEndAnimatesOnTheClock) {
  auto layer = std::make_shared<ShapeLayer>();
  // Goes from 0 to 0.8 over one second: the model is 0.8 at once, and the presentation is 0.4
  // halfway through.
  layer->animateStrokeEnd(0, 0.8, 1.0);
  EXPECT_EQ(layer->strokeEnd(), 0.8);
  EXPECT_EQ(layer->presentationStrokeEnd(now()), 0);
  EXPECT_NEAR(layer->presentationStrokeEnd(now() + 0.5), 0.4, 1e-6);
  EXPECT_EQ(layer->presentationStrokeEnd(now() + 1), 0.8);
  // The layer's track counts as running right up to its end.
  EXPECT_TRUE(animationsRunning(now() + 0.9));
}

TEST_F(AnimationTest, CompositorDrawsOnlyWhenSomethingChangedOrMoves) {
  auto w = std::make_shared<Window>();
  auto box = std::make_shared<View>(Rect{0, 0, 100, 100});
  box->setBackgroundColor(Color::red());
  w->addSubview(box);
  w->makeKeyAndVisible();
  Compositor comp;
  // The bitmap is twice the 375 × 667-point screen, so pixel (100, 100) is point (50, 50), inside
  // the box.
  EXPECT_EQ(comp.bitmap()->width(), 750);
  EXPECT_EQ(comp.bitmap()->height(), 1334);
  EXPECT_TRUE(comp.render());
  EXPECT_EQ(comp.bitmap()->pixel(100, 100), (gfx::Pixel{255, 0, 0, 255}));
  // Returns false when nothing changed; framesDrawn counts only the frames actually drawn.
  EXPECT_FALSE(comp.render());  // nothing changed
  EXPECT_EQ(comp.framesDrawn(), 1u);

  box->setBackgroundColor(Color::blue());
  EXPECT_TRUE(comp.render());
  EXPECT_EQ(comp.bitmap()->pixel(100, 100), (gfx::Pixel{0, 0, 255, 255}));

  // While an animation runs every frame is drawn, showing the values in between.
  animate(1.0, 0, AnimationCurveLinear, [&] { box->setCenter({250, 50}); });
  EXPECT_TRUE(comp.render());
  EXPECT_EQ(comp.bitmap()->pixel(100, 100).b, 255);  // still at the start
  // At 0.5 s the centre is at 150, so the box covers points 100–200, which is pixels 200–400.
  // Pixel 20 is bare and pixel 300 is blue.
  clock->advance(0.5);
  EXPECT_TRUE(comp.render());
  EXPECT_EQ(comp.bitmap()->pixel(20, 100).a, 255);  // black background shows
  EXPECT_EQ(comp.bitmap()->pixel(20, 100).b, 0);
  EXPECT_EQ(comp.bitmap()->pixel(300, 100).b, 255);
  // At 1.1 s the motion is over and the box covers pixels 400–600. This render draws the last
  // frame once; the next one finds nothing to do.
  clock->advance(0.6);
  EXPECT_TRUE(comp.render());  // the last frame of the animation
  EXPECT_FALSE(comp.render());
  EXPECT_EQ(comp.bitmap()->pixel(450, 100).b, 255);
}
