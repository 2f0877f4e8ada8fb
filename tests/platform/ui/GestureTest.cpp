/*
 * Checks gesture recognisers against raw touch delivery. TouchLog records the touch callbacks its
 * view receives, and TouchStage shows one 200 by 200 TouchLog on a key window. Tests drive touches
 * through Application and check recogniser actions, states, and whether the view's own touches end
 * or are cancelled.
 */
#include "ui/GestureRecognizer.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

class TouchLog : public View {
 public:
  using View::View;
  // One entry per callback, so a test can see whether a recogniser cancelled the view's touches.
  std::vector<std::string> events;
  void touchesBegan(const TouchSet&) override { events.push_back("began"); }
  void touchesMoved(const TouchSet&) override { events.push_back("moved"); }
  void touchesEnded(const TouchSet&) override { events.push_back("ended"); }
  void touchesCancelled(const TouchSet&) override { events.push_back("cancelled"); }
};

// A target for addTarget that records the tap count and the state seen during the action.
class Owner : public ViewController {
 public:
  int taps = 0;
  GestureState lastState = GestureState::Possible;
  void tapped(TapGestureRecognizer* g) {
    ++taps;
    lastState = g->state();
  }
};

// Members initialise in declaration order, so the window and view exist before the constructor
// joins them and makes the window key.
struct TouchStage {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<TouchLog> view = std::make_shared<TouchLog>(Rect{0, 0, 200, 200});
  Application& app = Application::shared();
  TouchStage() {
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
};

}  // namespace

using GestureTest = UiTest;

TEST_F(GestureTest, TapRecognisesAndCancelsTheViewsTouches) {
  TouchStage s;
  auto owner = std::make_shared<Owner>();
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(owner.get(), &Owner::tapped);
  s.view->addGestureRecognizer(tap);
  EXPECT_EQ(tap->view(), s.view.get());
  s.app.tap({50, 50});
  EXPECT_EQ(owner->taps, 1);
  EXPECT_EQ(owner->lastState, GestureState::Ended);
  // Once recognised, the tap cancels the view's touches: began then cancelled, never ended.
  EXPECT_EQ(s.view->events, (std::vector<std::string>{"began", "cancelled"}));
  // After the action runs, the recogniser resets to Possible.
  EXPECT_EQ(tap->state(), GestureState::Possible);  // ready for the next one
  EXPECT_EQ(tap->locationInView(s.view.get()), (Point{50, 50}));

  s.view->events.clear();
  // With cancelling off, the view's touches end normally.
  tap->setCancelsTouchesInView(false);
  s.app.tap({50, 50});
  EXPECT_EQ(owner->taps, 2);
  EXPECT_EQ(s.view->events, (std::vector<std::string>{"began", "ended"}));

  // Moving too far is no tap.
  s.app.touchBegan({50, 50});
  s.app.touchMoved({80, 50});
  s.app.touchEnded({80, 50});
  EXPECT_EQ(owner->taps, 2);
}

TEST_F(GestureTest, DoubleTapNeedsTwoTapsInQuickSuccession) {
  TouchStage s;
  int doubles = 0, singles = 0;
  auto dbl = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
  dbl->setNumberOfTapsRequired(2);
  auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
  // single waits for dbl to fail, so a lone tap fires only after the double-tap window passes.
  single->requireToFail(dbl);
  s.view->addGestureRecognizer(dbl);
  s.view->addGestureRecognizer(single);

  s.app.tap({50, 50});
  runFor(0.1);
  // Taps 0.1 apart count as a double, and single never fires.
  s.app.tap({52, 50});
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(singles, 0);

  s.app.tap({50, 50});
  EXPECT_EQ(singles, 0);  // waits for the double tap to fail
  runFor(0.5);
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 1);

  // Taps 0.5 apart are too slow, so each counts as its own single, taking singles from 1 to 3.
  s.app.tap({50, 50});
  runFor(0.5);
  s.app.tap({50, 50});
  runFor(0.5);
  EXPECT_EQ(doubles, 1);  // too slow for a double
  EXPECT_EQ(singles, 3);
}

// The button's tap wins over the view's recogniser. Once the button is disabled, the same spot
// goes to the view.
TEST_F(GestureTest, ButtonInsideATappableViewKeepsItsTaps) {
  TouchStage s;
  int viewTaps = 0, buttonTaps = 0;
  s.view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++viewTaps; }));
  auto button = std::make_shared<Button>(Rect{10, 10, 50, 30});
  button->addAction([&](Control&) { ++buttonTaps; }, ControlEvents::TouchUpInside);
  s.view->addSubview(button);
  s.app.tap({20, 20});
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(viewTaps, 0);
  s.app.tap({150, 150});
  EXPECT_EQ(viewTaps, 1);
  button->setEnabled(false);  // a disabled button lets the view have the tap
  s.app.tap({20, 20});
  EXPECT_EQ(viewTaps, 2);
}

TEST_F(GestureTest, SwipeRecognisesOnlyItsDirection) {
  struct Case {
    unsigned direction;
    Point from, to;
    bool recognised;
  } cases[] = {
      {SwipeRight, {20, 100}, {120, 105}, true},
      {SwipeRight, {120, 100}, {20, 100}, false},
      {SwipeLeft, {120, 100}, {20, 100}, true},
      {SwipeUp, {100, 150}, {100, 50}, true},
      {SwipeDown, {100, 50}, {100, 150}, true},
      {SwipeRight, {20, 100}, {60, 100}, false},   // too short
      {SwipeRight, {20, 20}, {120, 120}, false},   // too diagonal
      {SwipeLeft | SwipeRight, {120, 100}, {20, 100}, true},
  };
  for (const auto& c : cases) {
    TouchStage s;
    int n = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++n; });
    swipe->setDirection(c.direction);
    s.view->addGestureRecognizer(swipe);
    // drag moves in 10 steps over 0.2.
    s.app.drag(c.from, c.to, 10, 0.2);
    EXPECT_EQ(n == 1, c.recognised) << c.direction << " " << c.to.x << "," << c.to.y;
    // Each case builds a new stage, so application touch state is reset in between.
    Application::shared().reset();
  }
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
  TouchStage s;
  std::vector<GestureState> states;
  Point lastTranslation, velocity;
  auto pan = std::make_shared<PanGestureRecognizer>();
  pan->addAction([&](GestureRecognizer& g) {
    auto& p = static_cast<PanGestureRecognizer&>(g);
    states.push_back(p.state());
    lastTranslation = p.translationInView(s.view.get());
    velocity = p.velocityInView(s.view.get());
  });
  s.view->addGestureRecognizer(pan);
  // 100 by 50 points in 10 steps over 0.5, so each step moves 10 by 5 points every 0.05.
  s.app.drag({10, 10}, {110, 60}, 10, 0.5);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), GestureState::Began);
  EXPECT_EQ(states[1], GestureState::Changed);
  EXPECT_EQ(states.back(), GestureState::Ended);
  EXPECT_EQ(lastTranslation, (Point{100, 50}));
  // 10 points per 0.05 is 200 per second in x, and 5 per 0.05 is 100 in y.
  EXPECT_NEAR(velocity.x, 200, 1e-6);  // 10 points per 0.05 s
  EXPECT_NEAR(velocity.y, 100, 1e-6);
  EXPECT_EQ(s.view->events.front(), "began");
  EXPECT_EQ(s.view->events.back(), "cancelled");  // the pan took the touches over

  // A scaled view sees the translation in its own units.
  auto half = std::make_shared<View>(Rect{0, 0, 100, 100});
  half->setTransform(AffineTransform::scale(2, 2));
  s.view->addSubview(half);
  // Under a scale of 2, the translation (100,50) reads as (50,25) in half's own units.
  EXPECT_EQ(pan->translationInView(half.get()), (Point{50, 25}));
}

// The long press begins once the minimum duration passes while the finger is down. At 0.5 nothing
// has fired; by 0.9 Began has. Recognition cancels the view's touches.
TEST_F(GestureTest, LongPressBeginsAfterItsDurationOnTheClock) {
  TouchStage s;
  std::vector<GestureState> states;
  auto press = std::make_shared<LongPressGestureRecognizer>(
      [&](GestureRecognizer& g) { states.push_back(g.state()); });
  press->setMinimumPressDuration(0.8);
  s.view->addGestureRecognizer(press);

  s.app.touchBegan({50, 50});
  runFor(0.5);
  EXPECT_TRUE(states.empty());
  runFor(0.4);
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began}));
  EXPECT_EQ(s.view->events, (std::vector<std::string>{"began", "cancelled"}));
  s.app.touchEnded({50, 50});
  EXPECT_EQ(states.back(), GestureState::Ended);

  // Lifting early, or moving away, is no long press.
  states.clear();
  s.app.touchBegan({50, 50});
  // Lifting at 0.3 is too early, and moving 30 points also rules out the press.
  runFor(0.3);
  s.app.touchEnded({50, 50});
  runFor(1);
  s.app.touchBegan({50, 50});
  s.app.touchMoved({80, 50});
  runFor(1);
  s.app.touchEnded({80, 50});
  EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, DisabledRecogniserAndDelegateVeto) {
  struct Veto : GestureRecognizerDelegate {
    // The delegate only accepts touches right of x = 100, so the tap at x = 50 is vetoed.
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& t) override {
      return t.screenLocation.x > 100;
    }
  };
  TouchStage s;
  int n = 0;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++n; });
  auto veto = std::make_shared<Veto>();
  tap->setDelegate(veto);
  s.view->addGestureRecognizer(tap);
  s.app.tap({50, 50});
  EXPECT_EQ(n, 0);
  s.app.tap({150, 50});
  EXPECT_EQ(n, 1);
  tap->setEnabled(false);
  s.app.tap({150, 50});
  EXPECT_EQ(n, 1);
  // Removing the recogniser clears its view link.
  s.view->removeGestureRecognizer(tap.get());
  EXPECT_EQ(tap->view(), nullptr);
}
