/*
 * Drives a `NavigationController` through pushes, pops, stack replacement, bar changes and taps.
 * Each test checks the life-cycle order through the shared call log, which views are in the tree,
 * and the frames. The fixture builds `LoggingScreen`s that write to its `log`. `showNav` installs
 * a controller as the window's root and then clears the log, so each test sees only its own
 * changes. `runFor` advances the clock so that animated transitions, which take about 0.3 s,
 * finish. Local subclasses override push or life-cycle calls to check overrides and pushes made
 * from inside a transition.
 */
#include "ui/NavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "LoggingScreen.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Compositor.h"
#include "ui/Keyboard.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace ui;

class NavigationControllerTest : public UiTest {
 protected:
  // The keyboard is shared by the whole process, so it is reset before the base teardown.
  // Otherwise a field left first responder would leave it visible in the next test.
  void TearDown() override {
    Keyboard::shared().reset();
    UiTest::TearDown();
  }
  // Each screen keeps a raw pointer to this fixture's `log`, so screens must not outlive the
  // fixture.
  std::shared_ptr<LoggingScreen> screen(const std::string& name) { return std::make_shared<LoggingScreen>(name, &log); }
  // A navigation controller with `root`, shown as the window's root; the log starts empty.
  std::shared_ptr<NavigationController> showNav(std::shared_ptr<ViewController> root) {
    auto nav = std::make_shared<NavigationController>(root);
    showKeyWindow(nav);
    // Clearing drops the root's `viewDidLoad`/`willAppear`/`didAppear` entries, so expectations
    // start at the test's first change.
    log.clear();
    return nav;
  }
  CallLog log;
};

TEST_F(NavigationControllerTest, RootJoinsAndAppearsWithTheController) {
  auto a = screen("a");
  auto nav = std::make_shared<NavigationController>(a);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(a->navigationController(), nav);
  EXPECT_EQ(a->parentViewController(), nav.get());
  showKeyWindow(nav);
  // The controller's construction logged nothing: the root loads and appears only once the window
  // shows.
  EXPECT_EQ(log, (CallLog{"a.viewDidLoad", "a.willAppear", "a.didAppear"}));
  EXPECT_TRUE(a->view()->isDescendantOf(nav->view().get()));
  // The bar sits above the screen, below the status bar.
  EXPECT_EQ(nav->navigationBar()->frame(), (Rect{0, 20, 375, 44}));
  EXPECT_EQ(nav->navigationBar()->superview(), nav->view().get());
}

TEST_F(NavigationControllerTest, AnimatedPushCallsLifeCycleInOrderAndEndsOnTheClock) {
  auto a = screen("a");
  auto nav = showNav(a);
  auto b = screen("b");
  nav->pushViewController(b, true);
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // The incoming screen loads before any appearance call. The outgoing screen hears
  // `willDisappear` before the incoming one hears `willAppear`, and the `+` marks the animated
  // flag.
  EXPECT_EQ(log, (CallLog{"b.viewDidLoad", "a.willDisappear+", "b.willAppear+"}));
  EXPECT_TRUE(nav->isTransitioning());
  // The transition lasts between 0.29 s and 0.31 s: nothing more is logged at 0.29 s, and the
  // "did" calls arrive by 0.31 s, outgoing screen first.
  runFor(0.29);
  EXPECT_EQ(log.size(), 3u);
  runFor(0.02);
  EXPECT_EQ(log, (CallLog{"b.viewDidLoad", "a.willDisappear+", "b.willAppear+", "a.didDisappear+", "b.didAppear+"}));
  EXPECT_FALSE(nav->isTransitioning());
  // Once the push ends, the covered screen's view leaves the tree, and the new one fills
  // `contentFrame`.
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->superview(), nav->view().get());
  EXPECT_EQ(b->view()->frame(), nav->contentFrame());
  EXPECT_EQ(b->navigationController(), nav);
}

TEST_F(NavigationControllerTest, PopsMirrorThePushAndReleaseThePoppedScreen) {
  auto a = screen("a");
  auto nav = showNav(a);
  auto b = screen("b");
  nav->pushViewController(b, false);
  EXPECT_EQ(log, (CallLog{"b.viewDidLoad", "a.willDisappear", "b.willAppear", "a.didDisappear", "b.didAppear"}));
  log.clear();
  std::weak_ptr<ViewController> weakB = b;
  // After this reset only the controller holds `b`. The popped pointer returned below is compared
  // through the weak pointer.
  b.reset();
  auto popped = nav->popViewController(true);
  EXPECT_EQ(popped.get(), weakB.lock().get());
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(log, (CallLog{"b.willDisappear+", "a.willAppear+"}));
  popped.reset();
  runFor(0.3);
  EXPECT_EQ(log, (CallLog{"b.willDisappear+", "a.willAppear+", "b.didDisappear+", "a.didAppear+"}));
  // `popped` was released before the clock ran, so the only remaining holders were internal to the
  // transition.
  EXPECT_TRUE(weakB.expired());  // nothing keeps a popped screen once its transition is over
  // With only the root left, a pop returns null and the stack is unchanged.
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

// As on a phone, the keyboard goes down with the page's slide rather than over the page below.
TEST_F(NavigationControllerTest, APoppedScreensFieldGivesUpTheKeyboardAsTheSlideStarts) {
  // Each of the three ways to pop is run on a fresh controller and field. The root pointer is
  // passed for `popToViewController`.
  const std::vector<std::function<void(NavigationController&, ViewController*)>> pops = {
      [](NavigationController& nav, ViewController*) { nav.popViewController(true); },
      [](NavigationController& nav, ViewController* root) { nav.popToViewController(root, true); },
      [](NavigationController& nav, ViewController*) { nav.popToRootViewController(true); },
  };
  for (std::size_t i = 0; i < pops.size(); ++i) {
    SCOPED_TRACE(i);
    auto a = screen("a");
    auto nav = showNav(a);
    auto b = screen("b");
    nav->pushViewController(b, false);
    auto field = std::make_shared<TextField>(Rect{10, 100, 200, 30});
    b->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::shared().isVisible());
    pops[i](*nav, a.get());
    EXPECT_TRUE(nav->isTransitioning());
    // The field resigns and the keyboard hides at once, while `isTransitioning` is still true, not
    // when the slide ends.
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    runFor(0.3);
    // Reset inside the loop, because each iteration raises the keyboard again with a new field.
    Keyboard::shared().reset();
  }
}

TEST_F(NavigationControllerTest, PopToRootAndPopToAScreenReturnWhatLeft) {
  auto a = screen("a"), b = screen("b"), c = screen("c"), d = screen("d");
  auto nav = showNav(a);
  for (auto& s : {b, c, d}) nav->pushViewController(s, false);
  log.clear();
  // The screens removed come back in stack order, bottom first: `{c, d}`. `c`, from the middle,
  // gets no appearance calls but is still detached (see below).
  auto gone = nav->popToViewController(b.get(), false);
  EXPECT_EQ(gone, (std::vector<std::shared_ptr<ViewController>>{c, d}));
  EXPECT_EQ(nav->topViewController(), b);
  // Only the screen on top and the one revealed hear of it.
  EXPECT_EQ(log, (CallLog{"d.willDisappear", "b.willAppear", "d.didDisappear", "b.didAppear"}));
  EXPECT_EQ(c->navigationController(), nullptr);
  // Both of these return empty: `b` is already on top, and `d` was popped, so it is not on the
  // stack.
  EXPECT_TRUE(nav->popToViewController(b.get(), false).empty());       // already on top
  EXPECT_TRUE(nav->popToViewController(d.get(), false).empty());       // not on the stack
  EXPECT_EQ(nav->popToRootViewController(false), (std::vector<std::shared_ptr<ViewController>>{b}));
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a}));
}

TEST_F(NavigationControllerTest, ANewChangeEndsTheRunningTransitionFirst) {
  auto a = screen("a");
  auto nav = showNav(a);
  auto b = screen("b"), c = screen("c");
  nav->pushViewController(b, true);
  // A second animated push while the first is running ends the first at once. The log shows
  // `a.didDisappear+` and `b.didAppear+` before `c.viewDidLoad`.
  nav->pushViewController(c, true);
  EXPECT_EQ(log, (CallLog{"b.viewDidLoad", "a.willDisappear+", "b.willAppear+", "a.didDisappear+", "b.didAppear+",
                          "c.viewDidLoad", "b.willDisappear+", "c.willAppear+"}));
  runFor(0.3);
  EXPECT_EQ(log.back(), "c.didAppear+");
  EXPECT_EQ(nav->view()->subviews().front(), c->view());  // only the top screen's view is left
  EXPECT_EQ(b->view()->superview(), nullptr);
}

TEST_F(NavigationControllerTest, OffScreenChangesMakeNoAppearanceCalls) {
  auto a = screen("a"), b = screen("b");
  auto nav = std::make_shared<NavigationController>(a);
  // Loading the controller's view with no window loads the root (`a.viewDidLoad` is logged). The
  // push that follows is neither animated nor appearance-logged, since nothing is on screen.
  nav->view();
  nav->pushViewController(b, true);
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(log, (CallLog{"a.viewDidLoad", "b.viewDidLoad"}));
  log.clear();
  showKeyWindow(nav);
  // On showing, only the top screen `b` appears; `a` hears nothing.
  EXPECT_EQ(log, (CallLog{"b.willAppear", "b.didAppear"}));
}

TEST_F(NavigationControllerTest, RefusesAScreenThatIsAlreadyOnAStack) {
  auto a = screen("a"), b = screen("b");
  auto nav = showNav(a);
  nav->pushViewController(b, false);
  // Pushing `b` again, pushing the root `a`, and pushing `b` onto another controller are all
  // ignored. `b` stays with `nav`.
  nav->pushViewController(b, false);
  nav->pushViewController(a, false);
  auto other = std::make_shared<NavigationController>(screen("x"));
  other->pushViewController(b, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(other->viewControllers().size(), 1u);
  EXPECT_EQ(b->navigationController(), nav);
}

TEST_F(NavigationControllerTest, SetViewControllersReplacesTheStack) {
  auto a = screen("a"), b = screen("b"), c = screen("c");
  auto nav = showNav(a);
  nav->pushViewController(b, false);
  log.clear();
  // `a` is kept without calls and `c` is loaded. Only the outgoing top `b` and the incoming top
  // `c` get appearance calls, and `b` is detached from both its parent and the controller.
  nav->setViewControllers({a, c}, false);
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a, c}));
  EXPECT_EQ(log, (CallLog{"c.viewDidLoad", "b.willDisappear", "c.willAppear", "b.didDisappear", "c.didAppear"}));
  EXPECT_EQ(b->navigationController(), nullptr);
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(c->navigationController(), nav);
}

TEST_F(NavigationControllerTest, BackButtonShowsForPushedScreensAndPops) {
  auto a = screen("a"), b = screen("b");
  auto nav = showNav(a);
  auto bar = nav->navigationBar();
  // The bar is laid out first so that `backButton` reflects the root's item before it is checked.
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->backButton(), nullptr);  // the root has none
  nav->pushViewController(b, false);
  // The bar's items are rebuilt for the pushed item on layout, so the window is laid out before
  // the back button is read.
  window->layoutIfNeeded();
  auto back = bar->backButton();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->currentTitle(), NavigationBar::kBackTitle);
  EXPECT_EQ(back->superview(), bar.get());
  // The tap is in screen points. The pop takes effect at once (`a` is on top) while its animation
  // still runs.
  Application::shared().tap(centerOnScreen(*back));
  EXPECT_EQ(nav->topViewController(), a);
  runFor(0.3);
  EXPECT_EQ(log.back(), "a.didAppear+");  // the back button pops animated
}

TEST_F(NavigationControllerTest, LeftItemsAndHidesBackButtonReplaceTheBackButton) {
  struct Case {
    const char* name;
    bool hides;
    bool leftItem;
    bool expectBack;
  };
  // Only the plain case gets the default back button. Hiding it or giving a left item removes it,
  // and the custom left view joins the bar at its own 9 × 18 size.
  for (const Case& c : {Case{"plain", false, false, true}, Case{"hides", true, false, false},
                        Case{"left item", false, true, false}}) {
    SCOPED_TRACE(c.name);
    auto nav = showNav(screen("a"));
    auto b = screen("b");
    auto custom = std::make_shared<Button>(Rect{0, 0, 9, 18});
    if (c.hides) b->navigationItem().setHidesBackButton(true);
    if (c.leftItem) b->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(custom));
    nav->pushViewController(b, false);
    window->layoutIfNeeded();
    EXPECT_EQ(nav->navigationBar()->backButton() != nullptr, c.expectBack);
    EXPECT_EQ(custom->superview() == nav->navigationBar().get(), c.leftItem);
    if (c.leftItem) {
      EXPECT_EQ(custom->frame().size, (Size{9, 18}));
    }
  }
}

TEST_F(NavigationControllerTest, APressBesideASmallBarItemGoesToIt) {
  // The app's back arrow is a 9 × 18 button at x 12: a finger seldom lands on it.
  struct Case {
    const char* name;
    Point inBar;
    bool pops;
    bool saves;
  };
  // Points are relative to the bar's top and are shifted below the status bar on tapping. Presses
  // from x 2 to x 36, at any height within the 44-point bar, reach the arrow; x 60 does not. y 50
  // lies below the bar, so it reaches nothing. x 372, at the right edge, reaches the save item.
  for (const Case& c : {Case{"on the arrow", {16, 22}, true, false},
                        Case{"between the arrow and the edge", {2, 40}, true, false},
                        Case{"just right of the arrow", {36, 6}, true, false},
                        Case{"well right of the arrow", {60, 22}, false, false},
                        Case{"the title", {187, 22}, false, false},
                        Case{"beside the right item", {372, 22}, false, true},
                        Case{"below the bar", {16, 50}, false, false}}) {
    SCOPED_TRACE(c.name);
    auto a = screen("a"), b = screen("b");
    auto nav = showNav(a);
    int pops = 0, saves = 0;
    auto arrow = std::make_shared<Button>(Rect{0, 0, 9, 18});
    // The counters are locals of each iteration and are captured by reference. The controller and
    // its items are also made anew for each case.
    arrow->addAction([&pops](Control&) { ++pops; }, ControlEvents::TouchUpInside);
    b->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(arrow));
    b->navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle("保存", BarButtonItemStyle::Plain, [&saves](BarButtonItem&) { ++saves; }));
    nav->pushViewController(b, false);
    window->layoutIfNeeded();
    // For example, "on the arrow" lands at screen point (16, 20 + 22) = (16, 42).
    Application::shared().tap({c.inBar.x, NavigationBar::kStatusBarHeight + c.inBar.y});
    EXPECT_EQ(pops, c.pops ? 1 : 0);
    EXPECT_EQ(saves, c.saves ? 1 : 0);
  }
}

TEST_F(NavigationControllerTest, BarShowsTheTopItemLive) {
  auto a = screen("a");
  a->setTitle("任务");
  auto nav = showNav(a);
  auto bar = nav->navigationBar();
  EXPECT_EQ(bar->displayedTitle(), "任务");
  // The title is changed after the screen shows, and the bar follows it without a layout pass.
  a->setTitle("消息");  // a screen retitling itself after it shows
  EXPECT_EQ(bar->displayedTitle(), "消息");
  // One of the bar's views shows it (dumps and taps by text find it).
  EXPECT_TRUE(std::any_of(bar->subviews().begin(), bar->subviews().end(),
                          [](auto& v) { return v->visibleText() == "消息"; }));
  // Setting the navigation item's own title afterwards replaces what the bar shows.
  a->navigationItem().setTitle("设置提醒");
  EXPECT_EQ(bar->displayedTitle(), "设置提醒");

  int taps = 0;
  auto save = BarButtonItem::withTitle("保存", BarButtonItemStyle::Plain, [&taps](BarButtonItem&) { ++taps; });
  a->navigationItem().setRightBarButtonItem(save);
  window->layoutIfNeeded();
  auto* saveView = save->barView().get();
  EXPECT_EQ(saveView->superview(), bar.get());
  EXPECT_EQ(saveView->visibleText(), "保存");
  // The right item ends 12 points from the right edge: 375 − 12 = 363.
  EXPECT_NEAR(saveView->frame().maxX(), 375 - 12, 0.5);
  Application::shared().tap(centerOnScreen(*saveView));
  EXPECT_EQ(taps, 1);
  // A disabled item ignores taps, so the count stays at 1.
  save->setEnabled(false);
  Application::shared().tap(centerOnScreen(*saveView));
  EXPECT_EQ(taps, 1);
  // A title too long for the room between the items is cut, still centred.
  EXPECT_NEAR(bar->titleRect().midX(), 187.5, 0.5);
  a->navigationItem().setTitle("一个很长很长很长很长很长很长很长很长很长的标题");
  EXPECT_NEAR(bar->titleRect().midX(), 187.5, 0.5);
  EXPECT_LT(bar->titleRect().maxX(), saveView->frame().minX());

  auto titleView = std::make_shared<View>(Rect{0, 0, 100, 30});
  a->navigationItem().setTitleView(titleView);
  window->layoutIfNeeded();
  EXPECT_EQ(bar->displayedTitle(), "");
  // The title view is centred in the bar: x = (375 − 100) / 2 = 137.5, and y = (44 − 30) / 2 = 7.
  // With a title view present, the displayed text title is empty.
  EXPECT_EQ(titleView->frame(), (Rect{137.5, 7, 100, 30}));
}

TEST_F(NavigationControllerTest, BarButtonTargetsAreHeldWeakly) {
  struct Target : ViewController {
    int hits = 0;
    void publish() { ++hits; }
  };
  auto target = std::make_shared<Target>();
  auto item = BarButtonItem::withTitle("发布");
  // The target is given as a raw pointer with a member function; the call below reaches it while
  // it lives.
  item->setTarget(target.get(), &Target::publish);
  item->performAction();
  EXPECT_EQ(target->hits, 1);
  target.reset();
  // The test passes if calling after the target is freed neither crashes nor touches it.
  item->performAction();  // the target is gone: nothing happens
}

TEST_F(NavigationControllerTest, ContentAreaDependsOnBarVisibilityAndTranslucency) {
  auto a = screen("a");
  auto nav = showNav(a);
  window->layoutIfNeeded();
  // Under the translucent bar, the view runs the full 667-point height under the bar.
  EXPECT_EQ(a->view()->frame(), (Rect{0, 0, 375, 667}));  // translucent: under the bar
  auto below = screen("below");
  below->setExtendsUnderTopBar(false);  // a screen that starts below it anyway
  nav->pushViewController(below, false);
  // Here 64 = 20 (status bar) + 44 (bar), and 667 − 64 = 603 is the height left.
  EXPECT_EQ(below->view()->frame(), (Rect{0, 64, 375, 603}));
  nav->popViewController(false);
  nav->navigationBar()->setTranslucent(false);
  window->layoutIfNeeded();
  EXPECT_EQ(a->view()->frame(), (Rect{0, 64, 375, 603}));
  // A hide without animation takes effect at once, and the content goes back to full screen.
  nav->setNavigationBarHidden(true, false);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ(a->view()->frame(), (Rect{0, 0, 375, 667}));
  // An animated show unhides the bar and moves the content down immediately; only hiding waits for
  // its slide.
  nav->setNavigationBarHidden(false, true);
  EXPECT_FALSE(nav->navigationBar()->isHidden());
  EXPECT_EQ(nav->navigationBar()->frame(), (Rect{0, 20, 375, 44}));
  EXPECT_EQ(a->view()->frame(), (Rect{0, 64, 375, 603}));
  nav->setNavigationBarHidden(true, true);
  // During an animated hide the bar stays unhidden until `kBarHideShowDuration` has passed.
  EXPECT_FALSE(nav->navigationBar()->isHidden());  // still sliding away
  runFor(NavigationController::kBarHideShowDuration);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
}

// A list scrolled under a plain translucent bar shows through the bar only faintly, and never
// through the status bar's strip above it, where the clock lies on no bar of its own.
TEST_F(NavigationControllerTest, TheStatusBarStripAboveABarShowsNothingBelow) {
  auto a = screen("a");
  auto nav = showNav(a);
  // The compositor renders at scale 1, so pixels are points. x 200 at y 10 is in the status strip,
  // and at y 40 it is inside the bar (y 20 to 64).
  ui::Compositor compositor(Application::screenSize(), 1);
  // The strip's and the bar's pixels over a black list and over a white one.
  const auto over = [&](const Color& list) {
    a->view()->setBackgroundColor(list);
    window->layoutIfNeeded();
    compositor.renderNow();
    // The first pixel is the strip's and the second is the bar's. Each case compares them over a
    // black list and a white one.
    return std::pair{compositor.bitmap()->pixel(200, 10), compositor.bitmap()->pixel(200, 40)};
  };
  struct Case {
    const char* what;
    std::function<void(NavigationBar&)> dress;
    bool stripShowsThrough, barShowsThrough;
  };
  const Case cases[] = {
      {"plain translucent", [](NavigationBar&) {}, false, true},
      {"opaque", [](NavigationBar& b) { b.setTranslucent(false); }, false, false},
      {"see-through overlay", [](NavigationBar& b) { b.setOverlayColor(Color::white().withAlpha(0.5f)); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bar = nav->navigationBar();
    // The bar is shared by all the cases, so each case starts from translucent with no overlay
    // before it is dressed.
    bar->setTranslucent(true);
    bar->resetOverlay();
    c.dress(*bar);
    const auto [blackStrip, blackBar] = over(Color::black());
    const auto [whiteStrip, whiteBar] = over(Color::white());
    // A region "shows through" when its pixel differs between the black and the white list.
    EXPECT_EQ(blackStrip != whiteStrip, c.stripShowsThrough);
    EXPECT_EQ(blackBar != whiteBar, c.barShowsThrough);
  }
}

TEST_F(NavigationControllerTest, HidingTheBarInViewWillAppearAppliesToThePush) {
  struct Guide : LoggingScreen {
    using LoggingScreen::LoggingScreen;
    void viewWillAppear(bool animated) override {
      LoggingScreen::viewWillAppear(animated);
      // The bar is hidden while an animated push is under way. After the transition, the screen
      // fills the window, although the opaque bar would otherwise start it at 64.
      navigationController()->setNavigationBarHidden(true, false);
    }
  };
  auto a = screen("a");
  auto nav = showNav(a);
  nav->navigationBar()->setTranslucent(false);
  auto g = std::make_shared<Guide>("g", &log);
  nav->pushViewController(g, true);
  runFor(0.3);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ(g->view()->frame(), (Rect{0, 0, 375, 667}));
}

TEST_F(NavigationControllerTest, ColouringAidLaysAnOverlayUnderTheItems) {
  auto nav = showNav(screen("a"));
  auto bar = nav->navigationBar();
  auto background = bar->backgroundView();
  // The background view is the bar's first subview. The overlay is inserted right above it, so it
  // lies under the items.
  EXPECT_EQ(bar->subviews().front(), background);
  bar->setOverlayColor(Color::rgb255(235, 235, 235, 0.5f));
  window->layoutIfNeeded();
  ASSERT_NE(bar->overlayView(), nullptr);
  EXPECT_EQ(bar->subviews().at(0), background);  // still the first subview
  EXPECT_EQ(bar->subviews().at(1), bar->overlayView());
  // The overlay's y of −20 and height of 64 cover the status strip above the 44-point bar as well
  // as the bar.
  EXPECT_EQ(bar->overlayView()->frame(), (Rect{0, -20, 375, 64}));
  EXPECT_EQ(bar->overlayView()->backgroundColor(), Color::rgb255(235, 235, 235, 0.5f));
  std::size_t withOverlay = bar->subviews().size();
  bar->setOverlayColor(Color::rgb255(235, 235, 235, 0.8f));
  // A second colour recolours the existing overlay instead of adding another view.
  EXPECT_EQ(bar->subviews().size(), withOverlay);  // recoloured, not stacked
  bar->resetOverlay();
  EXPECT_EQ(bar->overlayView(), nullptr);
  // `resetOverlay` removes that one view and leaves the background first.
  EXPECT_EQ(bar->subviews().size(), withOverlay - 1);
  EXPECT_EQ(bar->subviews().at(0), background);
}

// An app navigation controller that dresses every pushed screen, as the tab frame's does.
class DressingNav : public NavigationController {
 public:
  using NavigationController::NavigationController;
  int pushes = 0;
  void pushViewController(std::shared_ptr<ViewController> vc, bool) override {
    ++pushes;
    // The stack is empty only while the root is added at construction, so the root is never
    // dressed; later screens get a custom arrow and hide the bottom bar.
    if (!viewControllers().empty()) {
      auto back = std::make_shared<Button>(Rect{0, 0, 9, 18});
      vc->navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
      vc->setHidesBottomBarWhenPushed(true);
    }
    // Whatever the caller asked for, the push is forwarded as animated.
    NavigationController::pushViewController(vc, true);
  }
};

TEST_F(NavigationControllerTest, SubclassPushOverrideIsUsedAndAlwaysAnimates) {
  auto nav = std::make_shared<DressingNav>(screen("a"));
  showKeyWindow(nav);
  log.clear();
  std::shared_ptr<NavigationController> base = nav;
  auto b = screen("b");
  // Calling through a base pointer shows that `pushViewController` dispatches to the override.
  base->pushViewController(b, false);
  EXPECT_EQ(nav->pushes, 1);
  EXPECT_TRUE(nav->isTransitioning());  // animated although the caller asked for none
  EXPECT_TRUE(b->hidesBottomBarWhenPushed());
  EXPECT_NE(b->navigationItem().leftBarButtonItem(), nullptr);
  runFor(0.3);
  window->layoutIfNeeded();
  // The custom left item stands in place of the default back button.
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
}

TEST_F(NavigationControllerTest, PresentedNavigationWithACloseItem) {
  auto home = screen("home");
  showKeyWindow(home);
  // A page opened from a notification: alone in a plain navigation controller, presented over
  // the root, closed by an image item on the left.
  auto page = screen("page");
  page->setTitle("通知");
  std::weak_ptr<ViewController> weakPage = page;
  // Capturing a weak pointer keeps the closure from owning the page. If the page is gone, a tap
  // does nothing.
  auto closer = BarButtonItem::withImage(Image::fromColor(Color::black(), {12, 20}), BarButtonItemStyle::Plain,
                                         [weakPage](BarButtonItem&) {
                                           if (auto p = weakPage.lock()) p->dismissViewController(true);
                                         });
  page->navigationItem().setLeftBarButtonItem(closer);
  auto nav = std::make_shared<NavigationController>(page);
  home->presentViewController(nav, true);
  runFor(0.3);
  EXPECT_NE(std::find(log.begin(), log.end(), "page.didAppear+"), log.end());
  window->layoutIfNeeded();
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
  auto closeView = closer->barView();
  EXPECT_EQ(closeView->superview(), nav->navigationBar().get());
  // The image item is at least as wide as its 12-point image.
  EXPECT_GE(closeView->frame().width(), 12);
  Application::shared().tap(centerOnScreen(*closeView));
  runFor(0.3);
  // Dismissing from the page, a child of the presented controller, removes the whole presented
  // controller from `home`.
  EXPECT_EQ(home->presentedViewController(), nullptr);
  EXPECT_NE(std::find(log.begin(), log.end(), "page.didDisappear+"), log.end());
}

// A screen that pushes another while its own view loads, as a page may send the user straight on.
class ForwardingScreen : public LoggingScreen {
 public:
  using LoggingScreen::LoggingScreen;
  std::shared_ptr<ViewController> next;
  bool animated = false;
  void viewDidLoad() override {
    LoggingScreen::viewDidLoad();
    // This push runs from inside the outer push that is loading this screen.
    if (next) navigationController()->pushViewController(next, animated);
  }
};

TEST_F(NavigationControllerTest, APushWhileTheNewScreenLoadsEndsOnTheLastScreen) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "plain");
    auto a = screen("a");
    auto nav = showNav(a);
    auto b = std::make_shared<ForwardingScreen>("b", &log);
    auto c = screen("c");
    b->next = c;
    b->animated = animated;
    nav->pushViewController(b, animated);
    // Half a second covers both animated transitions, each of which ends in about 0.3 s.
    runFor(0.5);
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    ASSERT_TRUE(c->isViewLoaded());
    EXPECT_EQ(c->view()->superview(), nav->view().get());
    EXPECT_EQ(b->view()->superview(), nullptr) << "the screen passed through stays off the view tree";
    EXPECT_EQ(a->view()->superview(), nullptr);
    // A screen pushed from the last one shows above it.
    auto d = screen("d");
    // Pushing from the last screen puts `d`'s view in the tree and takes `c`'s out.
    nav->pushViewController(d, false);
    EXPECT_EQ(d->view()->superview(), nav->view().get());
    EXPECT_EQ(c->view()->superview(), nullptr);
    nav->popToRootViewController(false);
    // Popping to the root puts the root's view back under the controller's view.
    EXPECT_EQ(a->view()->superview(), nav->view().get());
  }
}
