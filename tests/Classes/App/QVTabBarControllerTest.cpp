/*
 * Tests the app's tab frame: its four tabs, the badges it sets from posted notifications and
 * stored defaults, how it stops listening once released, and how its navigation controllers push
 * and pop screens. Each fixture test gets a new QVTabBarController shown in the key window, and
 * the controller is released before the base teardown. Tab contents and badges are read through
 * the frame's view controllers, and on-screen text is checked through a headless host. The last
 * test skips the frame and drives a lone QVNavigationController in its own window.
 */
#include "App/QVTabBarController.h"
#include "AppFrameTestSupport.h"
#include "Circle/QVHealthCircleController.h"
#include "Core/QVNavigationController.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "Mine/QVMineController.h"
#include "Task/Home/QVNewTaskViewController.h"
#include "host/Headless.h"
#include "ui/Button.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"

namespace {

// Reaches the tabs through helpers that index the frame's viewControllers() in tab order, so index
// 1 is the circle tab and 3 is the me tab.
class TabFrameTest : public AppFrameTest {
 protected:
  void SetUp() override {
    AppFrameTest::SetUp();
    // The base SetUp runs first so the frame is built and shown after the base has prepared the
    // test.
    frame = std::make_shared<QVTabBarController>();
    showKeyWindow(frame);
  }
  void TearDown() override {
    // The fixture drops its reference first, so the base teardown runs with no frame still held by
    // this fixture.
    frame.reset();
    AppFrameTest::TearDown();
  }
  // Posts the same payload a circle push carries; only type "10" moves the circle badge, while
  // "11" and "12" leave it unchanged, as the second test shows.
  static void circleComment(const std::string& type = "10") {
    fnd::NotificationCenter::defaultCenter().post("pushNotification", nullptr,
                                                  {{"type", type}, {"cid", "1"}, {"mid", "1"}});
  }
  // Returns an empty optional when the tab has no badge; at() throws for an index past the last
  // tab.
  std::optional<std::string> badge(int tab) {
    return frame->viewControllers().at(std::size_t(tab))->tabBarItem().badgeValue();
  }
  // Yields null when the tab's controller is not a QVNavigationController, which the first test
  // asserts against.
  std::shared_ptr<QVNavigationController> tab(int i) {
    return std::dynamic_pointer_cast<QVNavigationController>(frame->viewControllers().at(std::size_t(i)));
  }

  std::shared_ptr<QVTabBarController> frame;
};

TEST_F(TabFrameTest, FourTabsEachInTheAppsNavigationControllerWithTitlesAndImages) {
  struct Tab {
    std::string title, image, selected, rootTitle;
  };
  // Rows follow tab order: title, normal image, selected image and the root screen's title.
  const std::vector<Tab> expected = {
      {"任务", "ic_home_mission_normal", "ic_home_mission_select", "任务"},
      {"圈子", "ic_circle_default", "ic_circle_selected", "圈子"},
      {"发现", "ic_find_default", "ic_find_selected", "发现"},
      {"我的", "ic_home_my_normal", "ic_home_my_select", "我的"},
  };
  ASSERT_EQ(frame->viewControllers().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto nav = tab(int(i));
    ASSERT_TRUE(nav) << i;
    auto& item = nav->tabBarItem();
    EXPECT_EQ(item.title(), expected[i].title);
    EXPECT_EQ(item.image()->name(), expected[i].image);
    EXPECT_EQ(item.selectedImage()->name(), expected[i].selected);
    // Each tab's stack must hold its root screen and nothing else.
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->viewControllers()[0]->title(), expected[i].rootTitle);
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<QVNewTaskViewController>(tab(0)->viewControllers()[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVHealthCircleController>(tab(1)->viewControllers()[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVNewDiscoveryController>(tab(2)->viewControllers()[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVMineController>(tab(3)->viewControllers()[0]));

  // The tab item's title attributes are set for the whole class, so they are read from the class
  // and not from one item.
  auto normal = ui::TabBarItem::appearanceTitleTextAttributes(ui::ControlState::Normal);
  auto selected = ui::TabBarItem::appearanceTitleTextAttributes(ui::ControlState::Selected);
  EXPECT_EQ(normal.font, ui::Font::system(12));
  EXPECT_EQ(normal.color, ui::Color::gray());
  EXPECT_EQ(selected.font, ui::Font::system(12));
  EXPECT_EQ(selected.color, ui::Color::hex(0x683fb7));

  // What the user sees: the four titles along the bar.
  host::Headless screen;
  for (const auto& t : expected) EXPECT_TRUE(screen.findText(t.title)) << t.title;
}

// Each type-"10" push adds one: the badge reads "1", "2", then "3", and the same total is stored
// under discoverySumCount.
TEST_F(TabFrameTest, CircleCommentPushesCountUpOnTheCircleTab) {
  EXPECT_FALSE(badge(1));
  for (int n = 1; n <= 3; ++n) {
    circleComment();
    EXPECT_EQ(badge(1), std::to_string(n));
  }
  EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("discoverySumCount"), 3);
  // Other types leave it alone; so do other tabs.
  circleComment("11");
  circleComment("12");
  EXPECT_EQ(badge(1), "3");
  EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("discoverySumCount"), 3);
  EXPECT_FALSE(badge(0));
  EXPECT_FALSE(badge(3));
  // The circle tab shows the count when it comes into view.
  frame->setSelectedIndex(1);
  runFor(1);
  host::Headless screen;
  EXPECT_TRUE(screen.findText("您有3条动态通知"));
}

// The count continues from the stored value: 5 stored plus one push gives "6".
TEST_F(TabFrameTest, CircleBadgeContinuesFromTheStoredCount) {
  fnd::UserDefaults::standard().setInteger("discoverySumCount", 5);
  circleComment();
  EXPECT_EQ(badge(1), "6");
}

// The me badge shows physicalNum as stored; with nothing stored it reads "0", and setting 2 then
// posting again gives "2".
TEST_F(TabFrameTest, MeBadgeShowsTheStoredReportCount) {
  fnd::NotificationCenter::defaultCenter().post("myHealthReportInfo");
  EXPECT_EQ(badge(3), "0") << "absent counts as 0";
  fnd::UserDefaults::standard().setInteger("physicalNum", 2);
  fnd::NotificationCenter::defaultCenter().post("myHealthReportInfo");
  EXPECT_EQ(badge(3), "2");
  EXPECT_FALSE(badge(1));
}

TEST_F(TabFrameTest, AReleasedFrameNoLongerListens) {
  std::weak_ptr<QVTabBarController> weak = frame;
  // The window's root is replaced so the window lets go of the frame; after the reset the expired
  // weak pointer shows that nothing else still holds it.
  window->setRootViewController(std::make_shared<ui::ViewController>());
  frame.reset();
  ASSERT_TRUE(weak.expired());
  circleComment();
  fnd::NotificationCenter::defaultCenter().post("myHealthReportInfo");
  // Still counted in the defaults by nobody: the frame is gone.
  EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("discoverySumCount"), 0);
}

// Even a push asked for without animation runs a transition, so each step waits
// kTransitionDuration plus a small margin before checking.
TEST_F(TabFrameTest, PushedScreensGetTheBackButtonHideTheTabBarAndAlwaysAnimate) {
  auto nav = tab(0);
  auto rootScreen = nav->viewControllers()[0];
  // The root gets no back button (its own left item, if any, stays).
  EXPECT_FALSE(nav->backButton());
  EXPECT_FALSE(rootScreen->hidesBottomBarWhenPushed());
  EXPECT_FALSE(frame->tabBar()->isHidden());

  auto page = std::make_shared<ui::ViewController>();
  page->setTitle("详情页");
  nav->pushViewController(page, false);  // asked without animation
  EXPECT_TRUE(nav->isTransitioning()) << "the push animates anyway";
  runFor(ui::NavigationController::kTransitionDuration + 0.05);
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  EXPECT_TRUE(frame->tabBar()->isHidden());

  auto item = page->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(item);
  auto back = std::dynamic_pointer_cast<ui::Button>(item->customView());
  ASSERT_TRUE(back);
  EXPECT_EQ(back, nav->backButton());
  // The back button is a 9 by 18 button that uses the same image for its normal and highlighted
  // states.
  EXPECT_EQ(back->size(), (ui::Size{9, 18}));
  EXPECT_EQ(back->image(ui::ControlState::Normal)->name(), "ic_top_return");
  EXPECT_EQ(back->image(ui::ControlState::Highlighted)->name(), "ic_top_return");
  EXPECT_EQ(back->contentVerticalAlignment(), ui::ContentVerticalAlignment::Top);

  // The back button pops, animated, and the tab bar comes back.
  back->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  EXPECT_TRUE(nav->isTransitioning());
  runFor(ui::NavigationController::kTransitionDuration + 0.05);
  EXPECT_EQ(nav->topViewController(), rootScreen);
  EXPECT_FALSE(frame->tabBar()->isHidden());
}

// Two animated pushes per tab, settled within half a second, leave three screens on each stack;
// each pushed screen has its own button, and the navigation controller's backButton() is the
// newest one.
TEST_F(TabFrameTest, EveryTabPushesTheSameWayAndEachPushGetsItsOwnButton) {
  for (int i = 0; i < 4; ++i) {
    auto nav = tab(i);
    frame->setSelectedIndex(i);
    auto first = std::make_shared<ui::ViewController>();
    auto second = std::make_shared<ui::ViewController>();
    nav->pushViewController(first, true);
    nav->pushViewController(second, true);
    runFor(0.5);
    ASSERT_EQ(nav->viewControllers().size(), 3u) << i;
    auto b1 = first->navigationItem().leftBarButtonItem();
    auto b2 = second->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(b1 && b2) << i;
    EXPECT_NE(b1->customView(), b2->customView());
    EXPECT_EQ(b2->customView(), nav->backButton());
    EXPECT_TRUE(frame->tabBar()->isHidden()) << i;
  }
}

}  // namespace

namespace {

// With an empty stack, the first push becomes the root and gets no back button; the second push
// animates, and the tap found by the "button" identifier pops back to the root.
TEST_F(AppFrameTest, TheFirstScreenPushedOnAnEmptyStackIsTheRootAndGetsNoBackButton) {
  auto window = std::make_shared<ui::Window>();
  auto nav = std::make_shared<QVNavigationController>();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto rootScreen = std::make_shared<ui::ViewController>();
  nav->pushViewController(rootScreen, false);
  runFor(0.5);
  EXPECT_FALSE(rootScreen->navigationItem().leftBarButtonItem());
  EXPECT_FALSE(rootScreen->hidesBottomBarWhenPushed());
  EXPECT_FALSE(nav->backButton());

  auto next = std::make_shared<ui::ViewController>();
  nav->pushViewController(next, false);
  EXPECT_TRUE(nav->isTransitioning());
  runFor(0.5);
  ASSERT_TRUE(nav->backButton());
  // A tap on the back button, as a finger would.
  host::Headless screen;
  ASSERT_TRUE(screen.tapIdentifier("button"));
  runFor(0.5);
  EXPECT_EQ(nav->topViewController(), rootScreen);
}

}  // namespace
