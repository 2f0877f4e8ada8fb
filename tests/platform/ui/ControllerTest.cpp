/*
 * Covers view loading, appearance callbacks, presentation and dismissal, child controllers, window
 * ordering, application flags and keyboard teardown. LifecycleScreen writes each callback it
 * receives into a shared Log as "name.event", with "+" added when the call is animated, so a test
 * can compare the exact order of callbacks across several screens. Animated work only moves when
 * the test clock is advanced with runFor, which lets a test check the state both before and after
 * an animation. The fixture owns the log, so screens that are torn down in TearDown can still
 * write to it.
 */
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <functional>

#include "UiTestSupport.h"
#include "ui/Application.h"
#include "ui/Keyboard.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

using namespace ui;

namespace {

using Log = std::vector<std::string>;

// Records every lifecycle override into the log and forwards nothing else, so the base class keeps
// its default behaviour.
class LifecycleScreen : public ViewController {
 public:
  // log_ is not owned, so the Log must outlive the screen. The fixture's member meets this for
  // every test here.
  LifecycleScreen(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void loadView() override {
    note("loadView");
    // The base call still builds the default view, which the first test expects to be
    // screen-sized. Only the call itself is recorded.
    ViewController::loadView();
  }
  void viewDidLoad() override { note("viewDidLoad"); }
  // The "+" suffix records the animated flag, so "willAppear" and "willAppear+" count as different
  // entries when logs are compared.
  void viewWillAppear(bool a) override { note(a ? "willAppear+" : "willAppear"); }
  void viewDidAppear(bool a) override { note(a ? "didAppear+" : "didAppear"); }
  void viewWillDisappear(bool a) override { note(a ? "willDisappear+" : "willDisappear"); }
  void viewDidDisappear(bool a) override { note(a ? "didDisappear+" : "didDisappear"); }

 private:
  // Entries read like "a.loadView", which keeps several screens apart in a single log.
  void note(const std::string& what) { log_->push_back(name_ + "." + what); }
  std::string name_;
  Log* log_;
};

}  // namespace

// The log outlives the test body: visible windows (and their screens) are torn down in
// TearDown, after the body's locals are gone.
class ControllerTest : public UiTest {
 protected:
  // Shared by every screen in a test. Tests clear it before the stretch they check, so earlier
  // callbacks do not take part in a comparison.
  Log log;
};

// The view is built lazily on the first view() call and only once. Its back pointer to the
// controller does not own it and is cleared when the controller dies.
TEST_F(ControllerTest, ViewLoadsOnFirstUseOnly) {
  auto vc = std::make_shared<LifecycleScreen>("a", &log);
  EXPECT_FALSE(vc->isViewLoaded());
  EXPECT_TRUE(log.empty());
  auto v = vc->view();
  EXPECT_EQ(v->bounds().size, Application::screenSize());
  EXPECT_EQ(vc->view().get(), v.get());
  EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad"}));
  EXPECT_EQ(v->viewController(), vc.get());
  // This drops the only owner of the controller while v keeps the view alive.
  vc.reset();
  EXPECT_EQ(v->viewController(), nullptr);  // no dangling controller
}

// A root change loads the new view first. It then interleaves the calls: old willDisappear, new
// willAppear, old didDisappear, new didAppear. None of them is animated, so no entry carries "+".
TEST_F(ControllerTest, WindowRootReplacementCallsAppearanceInOrder) {
  auto window = std::make_shared<Window>();
  auto a = std::make_shared<LifecycleScreen>("a", &log);
  auto b = std::make_shared<LifecycleScreen>("b", &log);
  window->setRootViewController(a);
  // A root on a window that is not yet visible has its view loaded but gets no appearance calls
  // until makeKeyAndVisible.
  EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad"}));  // not shown yet
  window->makeKeyAndVisible();
  EXPECT_EQ(Application::shared().keyWindow(), window.get());
  EXPECT_EQ(log, (Log{"a.loadView", "a.viewDidLoad", "a.willAppear", "a.didAppear"}));
  log.clear();
  window->setRootViewController(b);
  EXPECT_EQ(log, (Log{"b.loadView", "b.viewDidLoad", "a.willDisappear", "b.willAppear", "a.didDisappear",
                      "b.didAppear"}));
  EXPECT_EQ(a->viewIfLoaded()->superview(), nullptr);
  EXPECT_EQ(b->view()->superview(), window.get());
  EXPECT_EQ(b->view()->frame(), window->bounds());
  log.clear();
  // Setting the root that is already in place sends no callbacks.
  window->setRootViewController(b);  // the same root again changes nothing
  EXPECT_TRUE(log.empty());
}

// The new root's view takes the old root's place at the bottom instead of being appended. That is
// why a count of two, the new root view plus the overlay, leaves the overlay last and on top.
TEST_F(ControllerTest, RootViewStaysBelowOverlays) {
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto overlay = std::make_shared<View>(Rect{0, 0, 10, 10});
  window->setRootViewController(std::make_shared<LifecycleScreen>("a", &log));
  window->addSubview(overlay);
  window->setRootViewController(std::make_shared<LifecycleScreen>("b", &log));
  ASSERT_EQ(window->subviews().size(), 2u);
  EXPECT_EQ(window->subviews().back().get(), overlay.get());
}

// At the start of presentation, will* calls go out at once. The did* calls and the completion run
// only after kPresentationDuration has passed on the test clock.
TEST_F(ControllerTest, PresentAndDismissAnimateOnTheClock) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<LifecycleScreen>("root", &log);
  auto modal = std::make_shared<LifecycleScreen>("modal", &log);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  log.clear();
  bool presented = false;
  root->presentViewController(modal, true, [&] { presented = true; });
  EXPECT_EQ(log, (Log{"modal.loadView", "modal.viewDidLoad", "root.willDisappear+", "modal.willAppear+"}));
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), root);
  // frame() is already the final rectangle, but presentationFrame at now() starts low on the
  // 667-point screen, with y above 600.
  EXPECT_EQ(modal->view()->frame(), window->bounds());  // the model is at its end at once
  EXPECT_GT(modal->view()->presentationFrame(now()).y(), 600);  // but shows sliding up
  EXPECT_FALSE(presented);
  runFor(ViewController::kPresentationDuration);
  EXPECT_TRUE(presented);
  EXPECT_EQ(log, (Log{"modal.loadView", "modal.viewDidLoad", "root.willDisappear+", "modal.willAppear+",
                      "modal.didAppear+", "root.didDisappear+"}));
  // Once the slide ends, the fully covered presenter's view is taken off the window.
  EXPECT_EQ(root->view()->superview(), nullptr);  // covered, so off the window
  // A presented controller passes events up the responder chain to its presenter.
  EXPECT_EQ(modal->nextResponder(), root.get());

  // A second presentation while one is up is refused.
  auto other = std::make_shared<LifecycleScreen>("other", &log);
  // Stderr is captured so that anything the refused call prints stays out of the test output.
  testing::internal::CaptureStderr();
  root->presentViewController(other, false);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(other->isViewLoaded());

  log.clear();
  bool dismissed = false;
  // Dismissal is called on the presented side, not on root.
  modal->dismissViewController(true, [&] { dismissed = true; });  // from the presented side
  EXPECT_EQ(log, (Log{"modal.willDisappear+", "root.willAppear+"}));
  // The presenter's view goes back onto the window as soon as dismissal starts, so it lies beneath
  // the sliding modal.
  EXPECT_EQ(root->view()->superview(), window.get());
  runFor(ViewController::kPresentationDuration);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(log, (Log{"modal.willDisappear+", "root.willAppear+", "modal.didDisappear+", "root.didAppear+"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->superview(), nullptr);
}

// Dismissal begins halfway through the slide-in. Both completions still run, and the final state
// matches a finished presentation followed by a dismissal.
TEST_F(ControllerTest, DismissedWhileStillSlidingUpLeavesThePresenterOnTheWindow) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<LifecycleScreen>("root", &log);
  auto modal = std::make_shared<LifecycleScreen>("modal", &log);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  bool presented = false, dismissed = false;
  root->presentViewController(modal, true, [&] { presented = true; });
  runFor(ViewController::kPresentationDuration / 2);
  log.clear();
  modal->dismissViewController(true, [&] { dismissed = true; });
  // Twice the duration covers the rest of the presentation plus the whole dismissal.
  runFor(2 * ViewController::kPresentationDuration);
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(presented);
  EXPECT_EQ(root->view()->superview(), window.get());
  EXPECT_EQ(modal->view()->superview(), nullptr);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(root->isVisible());
  EXPECT_FALSE(modal->isVisible());
  // After the clear, the log has no modal.didAppear+ or root.didDisappear+, so the cut-short
  // presentation never sends its did* calls.
  EXPECT_EQ(log, (Log{"modal.willDisappear+", "root.willAppear+", "modal.didDisappear+", "root.didAppear+"}));
}

namespace {
// canBePresented returning false makes presentViewController a no-op: nothing is presented and the
// completion never runs.
class Refusing : public LifecycleScreen {
 public:
  using LifecycleScreen::LifecycleScreen;
  bool canBePresented() const override { return false; }
};
}  // namespace

// OverFullScreen leaves the presenter on the window, so root gets no appearance calls and the log
// holds only sheet entries. CrossDissolve starts the view near alpha 0 instead of sliding it.
TEST_F(ControllerTest, OverFullScreenFadesInAndLeavesThePresenterAlone) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<LifecycleScreen>("root", &log);
  auto sheet = std::make_shared<LifecycleScreen>("sheet", &log);
  sheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  sheet->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  log.clear();
  root->presentViewController(sheet, true);
  EXPECT_EQ(sheet->view()->frame(), window->bounds());
  EXPECT_LT(sheet->view()->presentation(now()).alpha, 0.1);  // fades, does not slide
  runFor(ViewController::kPresentationDuration);
  EXPECT_EQ(root->view()->superview(), window.get());  // still behind it
  sheet->dismissViewController(true);
  runFor(ViewController::kPresentationDuration);
  EXPECT_EQ(log, (Log{"sheet.loadView", "sheet.viewDidLoad", "sheet.willAppear+", "sheet.didAppear+",
                      "sheet.willDisappear+", "sheet.didDisappear+"}));
  // The fade-out leaves alpha at 0.5 or less, so dismissal sets it back to 1.
  EXPECT_EQ(sheet->view()->alpha(), 1.0f);  // opaque again for the next presentation

  bool ran = false;
  auto refusing = std::make_shared<Refusing>("refusing", &log);
  root->presentViewController(refusing, false, [&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// An unanimated presentation finishes inside the call, and the completion has already run when it
// returns.
TEST_F(ControllerTest, UnanimatedPresentationIsDoneWhenTheCallReturns) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<LifecycleScreen>("root", &log);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto child = std::make_shared<LifecycleScreen>("child", &log);
  // Containment order here: addChildViewController, add the child's view, then
  // didMoveToParentViewController.
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  child->didMoveToParentViewController(root.get());
  auto modal = std::make_shared<LifecycleScreen>("modal", &log);
  bool done = false;
  // A child asks to present, but the root becomes the presenter, as the next check shows.
  child->presentViewController(modal, false, [&] { done = true; });  // hosted by the root
  EXPECT_TRUE(done);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_TRUE(modal->isVisible());
  EXPECT_FALSE(root->isVisible());

  // Replacing the root takes the presented screen down with the old root.
  log.clear();
  // Replacing the root also takes down what the old root presented. The new root's view loads
  // first, and the modal gets an unanimated didDisappear.
  window->setRootViewController(std::make_shared<LifecycleScreen>("next", &log));
  EXPECT_EQ(log.front(), "next.loadView");
  EXPECT_NE(std::find(log.begin(), log.end(), "modal.didDisappear"), log.end());
  EXPECT_EQ(modal->viewIfLoaded()->superview(), nullptr);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A child's appearance calls follow its parent's: parent will, child will, parent did, child did.
TEST_F(ControllerTest, ChildrenGetAppearanceCallsWithTheirParent) {
  auto window = std::make_shared<Window>();
  auto parent = std::make_shared<LifecycleScreen>("parent", &log);
  auto child = std::make_shared<LifecycleScreen>("child", &log);
  parent->addChildViewController(child);
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent.get());
  EXPECT_EQ(child->parentViewController(), parent.get());
  log.clear();
  window->setRootViewController(parent);
  window->makeKeyAndVisible();
  EXPECT_EQ(log, (Log{"parent.willAppear", "child.willAppear", "parent.didAppear", "child.didAppear"}));
  // Leaving the parent clears the parent link and also the navigation and tab bar lookups.
  child->removeFromParentViewController();
  EXPECT_TRUE(parent->childViewControllers().empty());
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_EQ(child->navigationController(), nullptr);
  EXPECT_EQ(child->tabBarController(), nullptr);
}

// windows() is sorted by level, not by the order windows were shown. hitTest picks the topmost
// visible window that takes interaction, and hidden windows drop out of the list.
TEST_F(ControllerTest, WindowsAreOrderedByLevelAndHitTestedFromTheTop) {
  auto normal = std::make_shared<Window>();
  auto alert = std::make_shared<Window>();
  alert->setWindowLevel(WindowLevelAlert);
  alert->setHidden(false);
  normal->makeKeyAndVisible();
  auto& app = Application::shared();
  ASSERT_EQ(app.windows().size(), 2u);
  EXPECT_EQ(app.windows().front(), normal);  // lower level first though shown later
  EXPECT_EQ(app.keyWindow(), normal.get());
  EXPECT_EQ(app.hitTest({10, 10}), alert.get());
  alert->setUserInteractionEnabled(false);
  EXPECT_EQ(app.hitTest({10, 10}), normal.get());
  alert->setHidden(true);
  EXPECT_EQ(app.windows().size(), 1u);
  normal->setHidden(true);
  // Hiding the key window leaves no key window; it is not handed to another window.
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(app.hitTest({10, 10}), nullptr);
}

// Screen size is 375 by 667 points at scale 2. Changing the activity indicator raises
// displayGeneration, so a redraw is due.
TEST_F(ControllerTest, ApplicationFlagsAndOpenUrlHook) {
  auto& app = Application::shared();
  EXPECT_EQ(Application::screenSize(), (Size{375, 667}));
  EXPECT_EQ(Application::screenScale(), 2);
  auto g = displayGeneration();
  app.setNetworkActivityIndicatorVisible(true);
  EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
  EXPECT_GT(displayGeneration(), g);
  testing::internal::CaptureStderr();
  // With no handler set, openURL returns false. Stderr is captured to keep its output quiet.
  EXPECT_FALSE(app.openURL("weixin://"));
  testing::internal::GetCapturedStderr();
  std::string seen;
  app.setOpenURLHandler([&](const std::string& u) {
    seen = u;
    return true;
  });
  // With a handler set, openURL returns the handler's result and lastOpenedURL records the string.
  EXPECT_TRUE(app.openURL("tel://10086"));
  EXPECT_EQ(seen, "tel://10086");
  EXPECT_EQ(app.lastOpenedURL(), "tel://10086");
}

// A field that is editing when its screen leaves the window must end editing and take the
// keyboard down with it, however the screen goes.
TEST_F(ControllerTest, TheKeyboardGoesWhenItsFieldLeavesTheWindow) {
  // Each case names a way of taking a screen off the window. run gets the window, the screen and a
  // focus callback to call while the screen is shown.
  struct Case {
    const char* name;
    // Puts a screen holding `field` on `window`, then takes it away.
    std::function<void(Window&, const std::shared_ptr<ViewController>&, const std::function<void()>&)> run;
  };
  // The field lies inside the screen's view, so it leaves the window whenever the screen does.
  auto withField = [](const std::shared_ptr<ViewController>& screen) {
    auto field = std::make_shared<TextField>(Rect{20, 100, 200, 40});
    screen->view()->addSubview(field);
    return field;
  };
  const Case cases[] = {
      {"a new root", [](Window& w, auto screen, auto focus) {
         w.setRootViewController(screen);
         focus();
         w.setRootViewController(std::make_shared<ViewController>());
       }},
      {"a popped screen", [](Window& w, auto screen, auto focus) {
         auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
         w.setRootViewController(nav);
         nav->pushViewController(screen, false);
         focus();
         nav->popViewController(true);
         // The pop is animated, so the main run loop is advanced until it finishes before anything
         // is checked.
         fnd::RunLoop::main().runFor(1);
       }},
      {"a dismissed screen", [](Window& w, auto screen, auto focus) {
         auto root = std::make_shared<ViewController>();
         w.setRootViewController(root);
         root->presentViewController(screen, false);
         focus();
         root->dismissViewController(true);
         fnd::RunLoop::main().runFor(1);
       }},
      {"a hidden window", [](Window& w, auto screen, auto focus) {
         w.setRootViewController(screen);
         focus();
         w.setHidden(true);
       }},
  };
  // showKeyWindow runs once per case, so every case starts from a shown key window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showKeyWindow();
    auto screen = std::make_shared<ViewController>();
    auto field = withField(screen);
    // An ASSERT inside the focus lambda only returns from the lambda on failure. The checks after
    // the call still run.
    c.run(*window, screen, [&] {
      ASSERT_TRUE(field->becomeFirstResponder());
      ASSERT_TRUE(Keyboard::shared().isVisible());
    });
    // isVisible turns false right away, while the keyboard's own window hides only after runFor(1)
    // lets its animation finish.
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(Application::shared().firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    runFor(1);
    EXPECT_TRUE(Keyboard::shared().window()->isHidden());
  }
}
