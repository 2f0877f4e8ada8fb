/*
 * Drives a scroll view with made-up touches sent through the shared application, each carrying its
 * own timestamp, then runs the clock and reads back the content offset, the dragging and
 * decelerating flags and a recording delegate's log. Every test or case builds a fresh
 * ScrollStage, a window holding a 375×667 scroll view over 2000 points of content, so no offset,
 * animation or delegate state carries over between them. Speed is measured from the touch
 * timestamps, so the drag helpers space their moves evenly in time, and glide gives the distance a
 * fling is expected to travel. The cases cover fling projection, paging, bouncing, run-loop modes,
 * handing touches to buttons, nested scrolling, insets, a weakly held delegate and content that
 * shrinks.
 */
#include "ui/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Records delegate calls; consecutive scrolls are one entry.
struct ScrollRecorder : ScrollViewDelegate {
  // Delegate callbacks in order; add folds each run of scroll reports into one entry, so sequences
  // compare the same however many frames a motion takes.
  std::vector<std::string> calls;
  // One entry per scroll report, never folded, so tests can check direction frame by frame and
  // count frames.
  std::vector<Point> offsets;
  // Velocity and proposed stop point from the most recent willEndDragging.
  Point velocity;
  Point target;
  // When set, it overwrites the stop point through the out pointer, letting tests see how the
  // scroll view clamps a delegate's choice.
  std::optional<Point> replaceTarget;
  void add(const std::string& c) {
    if (c == "scroll" && !calls.empty() && calls.back() == "scroll") return;
    calls.push_back(c);
  }
  void scrollViewDidScroll(ScrollView* sv) override {
    add("scroll");
    offsets.push_back(sv->contentOffset());
  }
  void scrollViewWillBeginDragging(ScrollView*) override { add("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView*, Point v, Point* t) override {
    add("willEndDragging");
    velocity = v;
    // Copied before any replacement, so target is always the scroll view's own projection.
    target = *t;
    if (replaceTarget) *t = *replaceTarget;
  }
  void scrollViewDidEndDragging(ScrollView*, bool decelerate) override {
    add(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView*) override { add("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView*) override { add("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView*) override { add("didEndScrollingAnimation"); }
};

struct ScrollStage {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  std::shared_ptr<ScrollRecorder> rec = std::make_shared<ScrollRecorder>();
  // Touches go through the application, so hit testing and gesture hand-off run as they would for
  // a real finger.
  Application& app = Application::shared();
  ScrollStage() {
    scroll->setContentSize({375, 2000});
    scroll->setDelegate(rec);
    window->addSubview(scroll);
    window->makeKeyAndVisible();
  }
  // Hides the window when the stage goes, so a stage made in a loop leaves nothing showing when
  // the next one is built.
  ~ScrollStage() { window->setHidden(true); }
  // A drag in ten moves over `seconds`, the finger lifting `hold` seconds after the last move
  // (a held finger lifts without velocity).
  void drag(Point from, Point to, double seconds, double hold = 0) {
    // The timestamps start at the clock's current time, so they line up with the time that runFor
    // advances.
    double t0 = fnd::Clock::current().now();
    app.touchBegan(from, t0);
    // From (200,500) to (200,300) over 0.2 s this sends a move of 20 points every 0.02 s, which is
    // 1000 points per second.
    for (int i = 1; i <= 10; ++i) app.touchMoved(from + (to - from) * (i / 10.0), t0 + seconds * i / 10);
    app.touchEnded(to, t0 + seconds + hold);
  }
  // Half a second of moving, then half a second held still, so the finger lifts with zero
  // velocity.
  void slowDrag(Point from, Point to) { drag(from, to, 0.5, 0.5); }
};

// Distance a fling at velocity v travels at the normal deceleration rate.
double glide(double v) { return v / (-std::log(ScrollView::kDecelerationRateNormal) * 1000); }

}  // namespace

using ScrollViewTest = UiTest;

TEST_F(ScrollViewTest, DragFollowsTheFingerAndAHeldReleaseStopsAtOnce) {
  ScrollStage s;
  s.slowDrag({200, 500}, {200, 300});
  // A finger moving 200 points up moves the offset 200 points down the content.
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 200}));
  EXPECT_FALSE(s.scroll->isDragging());
  EXPECT_FALSE(s.scroll->isDecelerating());
  EXPECT_EQ(s.rec->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging", "didEndDragging"}));
  EXPECT_EQ(s.rec->velocity, (Point{0, 0}));
  // The horizontal axis cannot scroll: the sideways part of a drag is ignored, and a mostly
  // sideways drag is not taken at all.
  s.slowDrag({300, 300}, {260, 250});
  // From (300,300) to (260,250): the 40 sideways points are dropped and the 50 upward points add
  // to the 200 already scrolled.
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 250}));
  // 100 points sideways against 50 up counts as mostly sideways, so the offset stays at 250.
  s.slowDrag({300, 300}, {200, 250});
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 250}));
}

TEST_F(ScrollViewTest, FlingDeceleratesOnTheClockToTheProjectedTarget) {
  ScrollStage s;
  s.drag({200, 500}, {200, 300}, 0.2);  // 1000 points per second upwards
  EXPECT_NEAR(s.rec->velocity.y, 1000, 1e-6);
  // The projection is the offset at release (200) plus the glide for 1000 points per second.
  EXPECT_NEAR(s.rec->target.y, 200 + glide(1000), 1e-6);
  EXPECT_TRUE(s.scroll->isDecelerating());
  // At the moment of lift the offset is still where the drag left it; deceleration only moves it
  // as the clock runs.
  EXPECT_EQ(s.scroll->contentOffset().y, 200);
  runFor(0.5);
  double mid = s.scroll->contentOffset().y;
  EXPECT_GT(mid, 200);
  EXPECT_LT(mid, s.rec->target.y);
  runFor(10);
  EXPECT_DOUBLE_EQ(s.scroll->contentOffset().y, s.rec->target.y);
  EXPECT_FALSE(s.scroll->isDecelerating());
  EXPECT_EQ(s.rec->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                                    "didEndDragging(decelerate)", "willBeginDecelerating", "scroll",
                                                    "didEndDecelerating"}));
  // An upward fling never reports a smaller offset than the one before.
  for (std::size_t i = 1; i < s.rec->offsets.size(); ++i) EXPECT_GE(s.rec->offsets[i].y, s.rec->offsets[i - 1].y);
}

TEST_F(ScrollViewTest, MovesHandedOverTogetherKeepTheFingersSpeed) {
  // A window host reads the moves that came during a long frame at once: the last two lie
  // microseconds apart, though the finger went on at 1000 points per second.
  ScrollStage s;
  const double t0 = fnd::Clock::current().now();
  s.app.touchBegan({200, 500}, t0);
  // Eight moves of 20 points every 0.02 s set the real pace of 1000 points per second.
  for (int i = 1; i <= 8; ++i) s.app.touchMoved({200, 500.0 - 20 * i}, t0 + 0.02 * i);
  s.app.touchMoved({200, 320}, t0 + 0.2);
  // Only 1 µs after the previous move; a speed taken from this last pair alone would come to 20
  // million points per second and fling to the end.
  s.app.touchMoved({200, 300}, t0 + 0.2 + 1e-6);
  s.app.touchEnded({200, 300}, t0 + 0.2 + 1e-6);
  EXPECT_NEAR(s.rec->velocity.y, 1000, 100);
  EXPECT_LT(s.rec->target.y, s.scroll->maximumContentOffset().y) << "not flung to the end";
}

TEST_F(ScrollViewTest, TheDelegateChoosesWhereAFlingStopsWithinTheRange) {
  ScrollStage s;
  // 900 lies inside the 0…1333 range, so the fling stops exactly there.
  s.rec->replaceTarget = Point{0, 900};
  s.drag({200, 500}, {200, 300}, 0.2);
  runFor(10);
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 900}));
  // A target past the end of the content is held at the end.
  s.rec->replaceTarget = Point{0, 5000};
  s.drag({200, 500}, {200, 400}, 0.2);
  runFor(10);
  // The second fling starts from 900; 5000 is held at the largest offset, 2000 − 667 = 1333.
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 2000 - 667}));
}

TEST_F(ScrollViewTest, PagingSnapsToOnePageAwayAtMost) {
  struct Case {
    const char* name;
    double startPage;
    double fingerDx;  // negative: the finger moves left, the content to the next page
    bool fling;
    double expected;
  } cases[] = {
      {"short slow drag snaps back", 0, -100, false, 0},
      {"past half a page turns", 0, -200, false, 375},
      {"short flick turns", 0, -60, true, 375},
      {"flick back from page 1", 1, 60, true, 0},
      {"flick before the first page stays", 0, 60, true, 0},
      {"long flick turns one page only", 0, -500, true, 375},
      {"flick past the last page stays", 3, -60, true, 1125},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollStage s;
    s.scroll->setPagingEnabled(true);
    // Four pages 375 wide give page offsets 0, 375, 750 and 1125.
    s.scroll->setContentSize({375 * 4, 667});
    s.scroll->setContentOffset({c.startPage * 375, 0});
    // A fling covers the finger's travel in 0.05 s and lifts at once; a slow drag lifts with no
    // velocity, so only its distance decides the page.
    if (c.fling)
      s.drag({200, 300}, {200 + c.fingerDx, 300}, 0.05);
    else
      s.slowDrag({200, 300}, {200 + c.fingerDx, 300});
    runFor(1);
    EXPECT_EQ(s.scroll->contentOffset(), (Point{c.expected, 0}));
    EXPECT_FALSE(s.scroll->isDecelerating());
  }
}

TEST_F(ScrollViewTest, PullingPastTheEdgeStretchesAndBouncesBack) {
  // With bounces off, pulling down at the top is held at 0 and nothing is left to animate.
  for (bool bounces : {true, false}) {
    SCOPED_TRACE(bounces ? "bounces" : "no bounce");
    ScrollStage s;
    s.scroll->setBounces(bounces);
    double t0 = now();
    s.app.touchBegan({200, 300}, t0);
    s.app.touchMoved({200, 350}, t0 + 0.1);
    s.app.touchMoved({200, 400}, t0 + 0.2);
    // 100 points of finger travel past the top show as a stretch of −50.
    EXPECT_EQ(s.scroll->contentOffset().y, bounces ? -50 : 0);
    // The finger rests for 0.8 s before lifting, so any motion after the lift is the bounce back
    // and not a fling.
    s.app.touchEnded({200, 400}, t0 + 1);
    EXPECT_EQ(s.scroll->isDecelerating(), bounces);
    runFor(1);
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
  }
}

TEST_F(ScrollViewTest, DefaultModeTimersWaitWhileDragging) {
  ScrollStage s;
  int plain = 0, common = 0;
  // Scheduled in the default mode only, so it cannot fire while the run loop is tracking a drag.
  fnd::Timer::scheduled(0.1, false, [&](fnd::Timer&) { ++plain; });
  // Common mode covers tracking, so this timer fires during the drag.
  fnd::Timer::scheduled(0.1, false, [&](fnd::Timer&) { ++common; }, fnd::RunLoopMode::Common);
  double t0 = now();
  s.app.touchBegan({100, 400}, t0);
  s.app.touchMoved({100, 380}, t0 + 0.05);
  EXPECT_TRUE(s.scroll->isDragging());
  EXPECT_EQ(fnd::RunLoop::main().currentMode(), fnd::RunLoopMode::Tracking);
  runFor(0.5);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(common, 1);
  s.app.touchEnded({100, 380}, t0 + 1);
  EXPECT_EQ(fnd::RunLoop::main().currentMode(), fnd::RunLoopMode::Default);
  // Once the mode is back to Default, the timer that came due during the drag fires on the next
  // pass of the loop.
  runFor(0);
  EXPECT_EQ(plain, 1);
}

TEST_F(ScrollViewTest, ADragTakesTheTouchFromAButtonButTapsStillReachIt) {
  ScrollStage s;
  auto button = std::make_shared<Button>(Rect{50, 300, 100, 40});
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
  s.scroll->addSubview(button);
  s.app.tap({100, 320});
  EXPECT_EQ(taps, 1);
  // A wobble under the drag threshold is still a tap.
  s.app.touchBegan({100, 320});
  // Five points of movement stays under the drag threshold, so the button still sees a touch-up
  // inside.
  s.app.touchMoved({100, 315});
  s.app.touchEnded({100, 315});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
  s.slowDrag({100, 320}, {100, 220});
  EXPECT_EQ(taps, 2);
  // Once the drag takes the touch, the button is left neither tapped nor highlighted.
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(s.scroll->contentOffset().y, 100);
}

TEST_F(ScrollViewTest, AFingerOnMovingContentStopsIt) {
  ScrollStage s;
  s.drag({200, 500}, {200, 300}, 0.2);
  runFor(0.3);
  // The finger comes down 0.3 s into the glide and stops the content where it is.
  s.app.touchBegan({200, 300});
  EXPECT_FALSE(s.scroll->isDecelerating());
  double stopped = s.scroll->contentOffset().y;
  runFor(2);
  s.app.touchEnded({200, 300});
  runFor(2);
  EXPECT_EQ(s.scroll->contentOffset().y, stopped);
  // A glide stopped by a finger ends without the didEndDecelerating report.
  EXPECT_EQ(std::count(s.rec->calls.begin(), s.rec->calls.end(), "didEndDecelerating"), 0);
}

TEST_F(ScrollViewTest, ATapOnMovingContentOnlyStopsIt) {
  // Every way content moves without a finger on it.
  struct Case {
    const char* motion;
    std::function<void(ScrollStage&)> start;
  };
  const Case cases[] = {
      {"flung up", [](ScrollStage& s) { s.drag({20, 600}, {20, 200}, 0.1); }},
      {"flung down",
       [](ScrollStage& s) {
         s.scroll->setContentOffset({0, 1000});
         s.drag({20, 200}, {20, 600}, 0.1);
       }},
      {"bouncing back from a pull past the top", [](ScrollStage& s) { s.drag({20, 200}, {20, 400}, 0.5, 0.5); }},
      // As a list does when its refresh ends and the header closes.
      {"an animated offset change", [](ScrollStage& s) { s.scroll->setContentOffset({0, 600}, true); }},
  };
  for (const Case& c : cases) {
    // A button in a row and a tap recogniser on a picture, as in a feed's cell.
    for (double x : {100.0, 250.0}) {
      ScrollStage s;
      // Button and picture each span y −500…2500, so at any offset inside the range one of them
      // lies under y 300; x 100 hits the button and x 250 hits the picture.
      auto button = std::make_shared<Button>(Rect{50, -500, 100, 3000});
      int taps = 0, pictureTaps = 0;
      button->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
      s.scroll->addSubview(button);
      auto picture = std::make_shared<View>(Rect{200, -500, 100, 3000});
      picture->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++pictureTaps; }));
      s.scroll->addSubview(picture);

      c.start(s);
      runFor(0.1);
      // The tap has to land while the content is still moving, or the case proves nothing.
      ASSERT_TRUE(s.scroll->isDecelerating() || s.scroll->isScrollAnimating()) << c.motion;
      // This tap only stops the motion; neither the button nor the recogniser may fire.
      s.app.tap({x, 300});
      const double stopped = s.scroll->contentOffset().y;
      runFor(1);
      EXPECT_EQ(taps + pictureTaps, 0) << c.motion << ": the tap at " << x << " only stops the list";
      // Stopped where the finger came down, or let go inside the range when pulled past it.
      EXPECT_EQ(s.scroll->contentOffset().y, std::max(stopped, 0.0)) << c.motion << ", " << x;
      // At rest, taps reach the row again.
      s.app.tap({x, 300});
      EXPECT_EQ(taps + pictureTaps, 1) << c.motion << ", " << x;
    }
  }
}

TEST_F(ScrollViewTest, ContentThatCannotBeScrolledLetsTapsThroughItsAnimation) {
  // Nothing a finger could stop: a pager moved only by its code.
  ScrollStage s;
  // With scrolling disabled, a finger cannot stop anything, so an offset animation running in code
  // lets the tap through.
  s.scroll->setScrollEnabled(false);
  auto button = std::make_shared<Button>(Rect{0, 0, 375, 2000});
  int taps = 0;
  button->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
  s.scroll->addSubview(button);
  s.scroll->setContentOffset({0, 600}, true);
  runFor(0.1);
  s.app.tap({100, 300});
  // The tap reaches the button while the offset is still animating.
  EXPECT_EQ(taps, 1);
  runFor(1);
  // The tap did not cut the animation short; it still ends at 600.
  EXPECT_EQ(s.scroll->contentOffset().y, 600);
}

TEST_F(ScrollViewTest, AnimatedOffsetStepsOnTheClock) {
  ScrollStage s;
  s.scroll->setContentOffset({0, 300}, true);
  // An animated change leaves the offset where it was until the clock runs.
  EXPECT_EQ(s.scroll->contentOffset().y, 0);
  EXPECT_TRUE(s.scroll->isScrollAnimating());
  runFor(0.15);
  EXPECT_GT(s.scroll->contentOffset().y, 0);
  EXPECT_LT(s.scroll->contentOffset().y, 300);
  runFor(0.2);
  EXPECT_EQ(s.scroll->contentOffset().y, 300);
  // More than ten scroll reports over the 0.35 s, one for each step of the animation.
  EXPECT_GT(s.rec->offsets.size(), 10u);
  EXPECT_EQ(s.rec->calls, (std::vector<std::string>{"scroll", "didEndScrollingAnimation"}));
  // Without animation: one report, no end call.
  s.rec->calls.clear();
  // Without animation the offset jumps to 10 with a single scroll report.
  s.scroll->setContentOffset({0, 10});
  EXPECT_EQ(s.rec->calls, (std::vector<std::string>{"scroll"}));
}

TEST_F(ScrollViewTest, NestedScrollViewsTakeTheDragsOfTheirOwnAxis) {
  ScrollStage s;
  // The strip's content is wider than the strip but no taller, so it can only scroll sideways and
  // vertical drags pass to the outer view.
  auto strip = std::make_shared<ScrollView>(Rect{0, 100, 375, 100});
  strip->setContentSize({1000, 100});
  s.scroll->addSubview(strip);
  s.slowDrag({300, 150}, {200, 150});
  // A 100-point drag to the left moves the strip and leaves the outer view still.
  EXPECT_EQ(strip->contentOffset(), (Point{100, 0}));
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 0}));
  s.slowDrag({200, 180}, {200, 80});
  EXPECT_EQ(strip->contentOffset(), (Point{100, 0}));
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 100}));
}

TEST_F(ScrollViewTest, IndicatorsShowOnlyWhileTheContentMoves) {
  ScrollStage s;
  double t0 = now();
  s.app.touchBegan({200, 400}, t0);
  s.app.touchMoved({200, 300}, t0 + 0.1);
  EXPECT_TRUE(s.scroll->isShowingVerticalIndicator());
  // The content is as wide as the view, so there is no horizontal indicator to show.
  EXPECT_FALSE(s.scroll->isShowingHorizontalIndicator());  // nothing to scroll sideways
  s.app.touchEnded({200, 300}, t0 + 1);
  EXPECT_FALSE(s.scroll->isShowingVerticalIndicator());
  s.scroll->setShowsVerticalScrollIndicator(false);
  s.app.touchBegan({200, 400}, t0 + 2);
  s.app.touchMoved({200, 300}, t0 + 2.1);
  EXPECT_FALSE(s.scroll->isShowingVerticalIndicator());
  s.app.touchEnded({200, 300}, t0 + 3);
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresDrags) {
  ScrollStage s;
  s.scroll->setScrollEnabled(false);
  s.drag({200, 500}, {200, 300}, 0.2);
  runFor(5);
  EXPECT_EQ(s.scroll->contentOffset(), (Point{0, 0}));
  // A drag on a disabled view sends the delegate no callbacks at all.
  EXPECT_TRUE(s.rec->calls.empty());
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
  ScrollStage s;
  s.scroll->scrollRectToVisible({0, 1000, 10, 50}, false);
  // The rect's bottom edge at 1050 is brought to the view's bottom edge: 1050 − 667 = 383.
  EXPECT_EQ(s.scroll->contentOffset().y, 1050 - 667);
  s.scroll->scrollRectToVisible({0, 500, 10, 50}, false);  // already in view
  EXPECT_EQ(s.scroll->contentOffset().y, 1050 - 667);
  // A strip showing its end: the rect of the last screenful, taller than the strip.
  auto strip = std::make_shared<ScrollView>(Rect{20, 0, 335, 100});
  strip->setContentSize({1000, 100});
  // The rect is 120 tall against a strip 100 tall and content 100 tall, so only x moves, to 1000 −
  // 335 = 665, while y stays at 0.
  strip->scrollRectToVisible({1000 - 335, 0, 335, 120}, false);
  EXPECT_EQ(strip->contentOffset(), (Point{665, 0}));
}

TEST_F(ScrollViewTest, InsetsWidenTheRange) {
  ScrollStage s;
  // Top 64 and bottom 49 let the offset go from −64 to 2000 + 49 − 667 = 1382.
  s.scroll->setContentInset({64, 0, 49, 0});
  EXPECT_EQ(s.scroll->minimumContentOffset(), (Point{0, -64}));
  EXPECT_EQ(s.scroll->maximumContentOffset(), (Point{0, 2000 + 49 - 667}));
  s.scroll->setContentOffset({0, -64});
  // A delegate target of −500 is held at the inset's −64.
  s.rec->replaceTarget = Point{0, -500};
  s.drag({200, 300}, {200, 350}, 0.1);
  runFor(2);
  EXPECT_EQ(s.scroll->contentOffset().y, -64);
}

TEST_F(ScrollViewTest, ADelegateIsHeldWeakly) {
  class Screen : public ViewController, public ScrollViewDelegate {
   public:
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
  };
  ScrollStage s;
  auto screen = std::make_shared<Screen>();
  // Only a raw pointer is passed, yet the scroll view must not keep the controller alive.
  s.scroll->setDelegate(screen.get());  // a controller passes itself
  s.scroll->setContentOffset({0, 10});
  EXPECT_EQ(screen->scrolls, 1);
  std::weak_ptr<Screen> weak = screen;
  screen.reset();
  EXPECT_TRUE(weak.expired());
  s.scroll->setContentOffset({0, 20});  // nobody to tell
  // Scrolling and flinging after the controller is gone must not call into it.
  s.drag({200, 500}, {200, 300}, 0.2);
  runFor(5);
  EXPECT_EQ(s.scroll->delegate().get(), nullptr);
}

// Content that shrinks under the offset brings the offset back to the new end; a finger holding
// the content keeps it there until it lifts, and an offset still inside the range stays.
TEST_F(ScrollViewTest, ContentShrinkingUnderTheOffsetBringsItBackToTheEnd) {
  struct Case {
    const char* name;
    double offset, newHeight;
    // Whether the content is still, held by a finger or gliding when the content size changes.
    enum { AtRest, Held, Gliding } state;
    double expected;  // the offset once the content is at rest
  } cases[] = {
      {"at rest", 1300, 800, Case::AtRest, 800 - 667},
      {"shorter than the view", 1300, 300, Case::AtRest, 0},
      {"still inside the range", 100, 800, Case::AtRest, 100},
      {"held by a finger", 1300, 800, Case::Held, 800 - 667},
      {"gliding after a fling", 900, 1000, Case::Gliding, 1000 - 667},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollStage s;
    s.scroll->setContentOffset({0, c.offset});
    if (c.state == Case::Gliding) {
      s.drag({200, 500}, {200, 300}, 0.1);
      ASSERT_TRUE(s.scroll->isDecelerating());
    }
    if (c.state == Case::Held) s.app.touchBegan({200, 300});
    s.rec->offsets.clear();
    // Shrinking the content size moves the offset into the new range unless a finger holds the
    // content.
    s.scroll->setContentSize({375, c.newHeight});
    if (c.state == Case::Held) {
      EXPECT_EQ(s.scroll->contentOffset().y, c.offset) << "not under the finger";
      s.app.touchEnded({200, 300});
    }
    // Content at rest jumps to the new end at once, with a scroll report; runFor below then lets a
    // held or gliding view settle.
    if (c.state == Case::AtRest && c.expected != c.offset) {
      ASSERT_FALSE(s.rec->offsets.empty()) << "the delegate hears of the move";
      EXPECT_EQ(s.rec->offsets.back().y, c.expected);
    }
    runFor(5);
    EXPECT_EQ(s.scroll->contentOffset().y, c.expected);
  }
}
