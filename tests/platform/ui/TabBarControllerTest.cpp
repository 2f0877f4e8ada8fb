/*
 * Exercises a tab bar controller shown in the fixture's key window. A four-tab subclass wraps each
 * root screen in a navigation controller, and every screen appends its appearance callbacks to one
 * shared CallLog. A recording delegate logs the should and did selection calls with tab indexes.
 * Tests call showTabs first, then reach each tab's navigation controller through nav() and drive
 * taps through Application::shared(). They compare the log, the bar's layout, badges, bar
 * visibility, title attributes and rendered pixels with expected values, and title appearance is
 * class-wide state that the attributes test clears before it ends.
 */
#include "ui/TabBarController.h"

#include <gtest/gtest.h>

#include "LoggingScreen.h"
#include "UiTestSupport.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/Compositor.h"
#include "render/Bitmap.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Builds its tabs in viewDidLoad, each root screen wrapped in a navigation controller after
// its tab item is dressed, as the app's tab frame does.
class FourTabs : public TabBarController {
 public:
  // Keeps the fixture's log by pointer; every root screen writes to it, so the log must outlive
  // the controller.
  explicit FourTabs(CallLog* log) : log_(log) {}
  void viewDidLoad() override {
    TabBarController::viewDidLoad();
    const char* titles[] = {"任务", "圈子", "发现", "我的"};
    for (int i = 0; i < 4; ++i) {
      // Screens are named a to d from the index, so tab 2 logs as c.viewDidLoad, c.willAppear and
      // so on.
      auto root = std::make_shared<LoggingScreen>(std::string(1, char('a' + i)), log_);
      // The title goes on the root's own item before wrapping; the first test checks that the
      // navigation controller hands that same item to the bar, so the bar shows the root's title.
      root->tabBarItem().setTitle(titles[i]);
      addChildViewController(std::make_shared<NavigationController>(root));
    }
  }

 private:
  CallLog* log_;
};

// Records each should and did call as text with the tab's index, and answers the should call with
// allow, so a test can veto a selection.
class RecordingTabDelegate : public TabBarControllerDelegate {
 public:
  bool allow = true;
  std::vector<std::string> calls;
  bool tabBarControllerShouldSelect(TabBarController& tab, ViewController& vc) override {
    calls.push_back("should " + std::to_string(indexOf(tab, vc)));
    return allow;
  }
  void tabBarControllerDidSelect(TabBarController& tab, ViewController& vc) override {
    calls.push_back("did " + std::to_string(indexOf(tab, vc)));
  }

 private:
  // Finds the tab by pointer identity among the controller's tabs; -1 means the screen is not one
  // of them.
  static int indexOf(TabBarController& tab, ViewController& vc) {
    auto& all = tab.viewControllers();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].get() == &vc) return int(i);
    return -1;
  }
};

}  // namespace

class TabBarControllerTest : public UiTest {
 protected:
  // Laying out right after showing makes the tab bar, its buttons and the first tab's view exist
  // before any check.
  std::shared_ptr<FourTabs> showTabs() {
    auto tabs = std::make_shared<FourTabs>(&log);
    showKeyWindow(tabs)->layoutIfNeeded();
    return tabs;
  }
  NavigationController& nav(TabBarController& tabs, int i) {
    // at() throws on a bad index, and the reference dynamic_cast throws std::bad_cast if the tab
    // is not a NavigationController, so asking for a wrong tab fails loudly.
    return dynamic_cast<NavigationController&>(*tabs.viewControllers().at(std::size_t(i)));
  }
  // Shared by every LoggingScreen built with it; tests clear it to count from a known point.
  CallLog log;
};

TEST_F(TabBarControllerTest, TabsAddedInViewDidLoadShowTheFirstOne) {
  auto tabs = showTabs();
  ASSERT_EQ(tabs->viewControllers().size(), 4u);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  // Only the selected first tab loads and appears; tabs b to d stay unloaded until chosen.
  EXPECT_EQ(log, (CallLog{"a.viewDidLoad", "a.willAppear", "a.didAppear"}));
  auto bar = tabs->tabBar();
  // A 49-point bar along the bottom of the 375 by 667 screen: y = 667 - 49 = 618.
  EXPECT_EQ(bar->frame(), (Rect{0, 667 - 49, 375, 49}));
  ASSERT_EQ(bar->items().size(), 4u);
  // A navigation controller shows its root screen's item.
  EXPECT_EQ(bar->items()[1]->title(), "圈子");
  EXPECT_EQ(&nav(*tabs, 1).tabBarItem(), bar->items()[1].get());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Four equal buttons: tab 2 starts near 375 * 2 / 4 = 187.5, and each is about 93.75 wide,
    // within a point.
    EXPECT_NEAR(bar->itemButton(i)->frame().x(), 375.0 * i / 4, 1);
    EXPECT_NEAR(bar->itemButton(i)->frame().width(), 375.0 / 4, 1);
  }
  EXPECT_EQ(bar->itemButton(2)->visibleText(), "发现");
  EXPECT_TRUE(tabs->selectedViewController()->view()->isDescendantOf(tabs->view().get()));
  // The selected tab's view fills the whole screen and runs under the bar rather than stopping at
  // y 618.
  EXPECT_EQ(tabs->selectedViewController()->view()->frame(), (Rect{0, 0, 375, 667}));
}

TEST_F(TabBarControllerTest, TapSelectsThroughTheDelegate) {
  auto tabs = showTabs();
  auto delegate = std::make_shared<RecordingTabDelegate>();
  tabs->setDelegate(delegate);
  // Cleared so that only the switch's callbacks are compared.
  log.clear();
  Application::shared().tap(centerOnScreen(*tabs->tabBar()->itemButton(2)));
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should 2", "did 2"}));
  // Tab c loads first, then the callbacks interleave: old will-disappear, new will-appear, old
  // did-disappear, new did-appear.
  EXPECT_EQ(log, (CallLog{"c.viewDidLoad", "a.willDisappear", "c.willAppear", "a.didDisappear", "c.didAppear"}));
  EXPECT_EQ(tabs->tabBar()->selectedIndex(), 2);
  EXPECT_TRUE(tabs->tabBar()->itemButton(2)->isSelected());
  EXPECT_FALSE(tabs->tabBar()->itemButton(0)->isSelected());
  // The tab left behind has its view taken out of the hierarchy.
  EXPECT_EQ(nav(*tabs, 0).view()->superview(), nullptr);

  // With the veto, the delegate is asked about tab 3, but no did call follows and tab 2 stays
  // selected.
  delegate->allow = false;
  delegate->calls.clear();
  Application::shared().tap(centerOnScreen(*tabs->tabBar()->itemButton(3)));
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should 3"}));
}

TEST_F(TabBarControllerTest, BadgesShowAsPillsWithTheirText) {
  auto tabs = showTabs();
  auto bar = tabs->tabBar();
  // No label exists until a badge value is set.
  EXPECT_EQ(bar->badgeLabel(1), nullptr);
  for (const char* text : {"1", "2", "3", "99"}) {
    SCOPED_TRACE(text);
    // The app sets the badge through the tab's navigation controller.
    nav(*tabs, 1).tabBarItem().setBadgeValue(std::string(text));
    // Badge labels change only after layout, so each new value is followed by a layout pass.
    window->layoutIfNeeded();
    Label* badge = bar->badgeLabel(1);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), text);
    EXPECT_EQ(badge->textColor(), Color::white());
    EXPECT_EQ(badge->backgroundColor(), Color::rgb255(255, 59, 48));
    EXPECT_EQ(badge->frame().height(), 18);
    // An 18-point pill whose radius of 9 is half its height, so the ends are round; short text
    // keeps the minimum width of 18.
    EXPECT_EQ(badge->cornerRadius(), 9);
    EXPECT_GE(badge->frame().width(), 18);
  }
  EXPECT_GT(bar->badgeLabel(1)->frame().width(), 18);  // "99" widens the pill
  // At this point the selected item is tab 0's, so its badge shows under index 0.
  bar->selectedItem()->setBadgeValue("5");  // the selected tab's item
  window->layoutIfNeeded();
  ASSERT_NE(bar->badgeLabel(0), nullptr);
  EXPECT_EQ(bar->badgeLabel(0)->text(), "5");
  // Clearing the value with nullopt removes the label rather than leaving an empty pill.
  nav(*tabs, 1).tabBarItem().setBadgeValue(std::nullopt);
  window->layoutIfNeeded();
  EXPECT_EQ(bar->badgeLabel(1), nullptr);
}

TEST_F(TabBarControllerTest, PushedScreenThatHidesTheBottomBarHidesTheTabBar) {
  auto tabs = showTabs();
  auto& n = nav(*tabs, 0);
  auto plain = std::make_shared<LoggingScreen>("plain", nullptr);
  n.pushViewController(plain, false);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  auto hiding = std::make_shared<LoggingScreen>("hiding", nullptr);
  hiding->setHidesBottomBarWhenPushed(true);
  n.pushViewController(hiding, true);
  // The bar hides as soon as the animated push starts, before the 0.3 seconds run.
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  runFor(0.3);
  n.popViewController(true);
  runFor(0.3);
  // After the animated pop ends, the plain screen is on top again and the bar returns.
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  // Another tab's stack does not decide for the selected one.
  auto other = std::make_shared<LoggingScreen>("other", nullptr);
  other->setHidesBottomBarWhenPushed(true);
  // Tab 2's stack now ends in a hiding screen, but only the selected tab's stack counts until
  // setSelectedIndex switches to it.
  nav(*tabs, 2).pushViewController(other, false);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  tabs->setSelectedIndex(2);
  EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(TabBarControllerTest, TappingTheSelectedTabPopsItsStackToTheRoot) {
  auto tabs = showTabs();
  auto& n = nav(*tabs, 0);
  n.pushViewController(std::make_shared<LoggingScreen>("x", nullptr), false);
  window->layoutIfNeeded();
  // A tap on the tab that is already selected pops its pushed screen back to the root instead of
  // reselecting.
  Application::shared().tap(centerOnScreen(*tabs->tabBar()->itemButton(0)));
  runFor(0.3);
  EXPECT_EQ(n.viewControllers().size(), 1u);
  EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(TabBarControllerTest, TitleAttributesComeFromAppearanceAndItem) {
  auto purple = Color::hex(0x683FB7);
  // These setters are static, so the attributes apply to every TabBarItem until they are cleared
  // below.
  TabBarItem::setAppearanceTitleTextAttributes({.font = Font::system(12), .color = Color::gray()}, ControlState::Normal);
  TabBarItem::setAppearanceTitleTextAttributes({.font = Font::system(12), .color = purple}, ControlState::Selected);
  TabBarItem item("任务", nullptr, nullptr);
  const Color tint = Color::hex(0x007AFF);
  EXPECT_EQ(item.effectiveTitleFont(false), Font::system(12));
  EXPECT_EQ(item.effectiveTitleFont(true), Font::system(12));
  EXPECT_EQ(item.effectiveTitleColor(false, tint), Color::gray());
  EXPECT_EQ(item.effectiveTitleColor(true, tint), purple);
  // An item's own attributes win, field by field.
  item.setTitleTextAttributes({.color = Color::red()}, ControlState::Selected);
  // The item's selected colour replaces the appearance colour, while its font, left unset, still
  // comes from the appearance.
  EXPECT_EQ(item.effectiveTitleColor(true, tint), Color::red());
  EXPECT_EQ(item.effectiveTitleFont(true), Font::system(12));
  // Without any: 10-point titles, grey, and the tint when selected.
  TabBarItem::setAppearanceTitleTextAttributes({}, ControlState::Normal);
  // Empty appearance attributes bring back the defaults and leave no title state for later tests.
  TabBarItem::setAppearanceTitleTextAttributes({}, ControlState::Selected);
  TabBarItem bare("我的", nullptr, nullptr);
  EXPECT_EQ(bare.effectiveTitleFont(false), Font::system(10));
  // With nothing set, a selected title takes the tint passed in.
  EXPECT_EQ(bare.effectiveTitleColor(true, tint), tint);
}

TEST_F(TabBarControllerTest, SelectedImageFallsBackToTheImage) {
  auto img = Image::fromColor(Color::red(), {25, 25});
  auto sel = Image::fromColor(Color::blue(), {25, 25});
  TabBarItem item("圈子", img, nullptr);
  // With no selected image set, the plain image serves the selected state.
  EXPECT_EQ(item.selectedImage(), img);
  item.setSelectedImage(sel);
  EXPECT_EQ(item.selectedImage(), sel);
}

TEST_F(TabBarControllerTest, SetViewControllersReplacesTheTabs) {
  auto tabs = std::make_shared<TabBarController>();
  auto a = std::make_shared<LoggingScreen>("a", &log), b = std::make_shared<LoggingScreen>("b", &log);
  // The tabs are set before showing, so the first one, a, is shown.
  tabs->setViewControllers({a, b});
  showKeyWindow(tabs);
  EXPECT_EQ(a->tabBarController(), tabs);
  tabs->setSelectedViewController(b.get());
  EXPECT_EQ(tabs->selectedIndex(), 1);
  log.clear();
  auto c = std::make_shared<LoggingScreen>("c", &log);
  tabs->setViewControllers({c});
  EXPECT_EQ(tabs->selectedViewController(), c);
  EXPECT_EQ(b->tabBarController(), nullptr);
  // Replacing the tabs makes the old selected b disappear, then loads and shows c, now selected at
  // index 0; b no longer has a tab controller.
  EXPECT_EQ(log, (CallLog{"b.willDisappear", "b.didDisappear", "c.viewDidLoad", "c.willAppear", "c.didAppear"}));
}

namespace {

// A screen whose content is a scroll view (its view, or its first subview, as list screens
// and web pages build them).
class ScrollScreen : public ViewController {
 public:
  explicit ScrollScreen(bool asView) : asView_(asView) {}
  void loadView() override {
    // The content is 2000 points tall, taller than the screen, so both insets and the offset
    // apply.
    scroll = std::make_shared<ScrollView>(Application::screenBounds());
    scroll->setContentSize({375, 2000});
    // When the scroll view is the view itself, it is the one the controller adjusts.
    if (asView_) return setView(scroll);
    ViewController::loadView();
    view()->addSubview(scroll);
    // A second scroll view follows the first, so the first subview is not the only scroll view
    // under the view.
    view()->addSubview(std::make_shared<ScrollView>(Application::screenBounds()));
  }
  std::shared_ptr<ScrollView> scroll;

 private:
  bool asView_;
};

}  // namespace

// Lists under the translucent bars start below the navigation bar and end above the tab bar
// without each screen working the insets out.
TEST_F(TabBarControllerTest, ScrollViewsGetInsetsFromTheTranslucentBarsAbove) {
  // Each flag sets one bar or screen setting; expected is the inset as top, left, bottom, right.
  struct Case {
    const char* name;
    bool asView = true;
    bool barHidden = false, barOpaque = false, hidesBottomBar = false, adjusts = true;
    EdgeInsets expected;
  };
  // A visible translucent navigation bar gives 64 points of top inset and the tab bar 49 at the
  // bottom. A hidden or opaque navigation bar gives 0 at the top, hiding the tab bar gives 0 at
  // the bottom, and turning adjusting off gives no insets.
  const Case cases[] = {
      {"under both bars", true, false, false, false, true, {64, 0, 49, 0}},
      {"first subview", false, false, false, false, true, {64, 0, 49, 0}},
      {"navigation bar hidden", true, true, false, false, true, {0, 0, 49, 0}},
      {"opaque navigation bar", true, false, true, false, true, {0, 0, 49, 0}},
      {"pushed without the tab bar", true, false, false, true, true, {64, 0, 0, 0}},
      {"adjusting turned off", true, false, false, false, false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh controller for each case keeps one case's bar settings out of the next.
    auto tabs = showTabs();
    NavigationController& first = nav(*tabs, 0);
    first.setNavigationBarHidden(c.barHidden, false);
    first.navigationBar()->setTranslucent(!c.barOpaque);
    auto screen = std::make_shared<ScrollScreen>(c.asView);
    screen->setHidesBottomBarWhenPushed(c.hidesBottomBar);
    screen->setAutomaticallyAdjustsScrollViewInsets(c.adjusts);
    first.pushViewController(screen, false);
    EXPECT_EQ(screen->scroll->contentInset(), c.expected);
    // The offset is minus the top inset, for example {0, -64}, so the first content sits just
    // below the navigation bar.
    EXPECT_EQ(screen->scroll->contentOffset(), (Point{0, -c.expected.top})) << "the content starts at its top";
  }
}

// Content extends under the translucent bar, which still covers it: no blur is drawn behind the
// bar, so a list's load-more footer must not read through its fill.
TEST_F(TabBarControllerTest, TheBarCoversWhatScrollsUnderIt) {
  auto tabs = showTabs();
  ASSERT_TRUE(tabs->tabBar()->isTranslucent());
  // The label spans y 622 to 662, inside the bar's 618 to 667, with a black fill that would show
  // if the bar let it through.
  auto under = std::make_shared<Label>(Rect{0, 667 - 45, 375, 40});
  under->setText("点击或上拉加载更多");
  under->setBackgroundColor(Color::black());
  auto& page = *nav(*tabs, 0).topViewController()->view();
  page.setBackgroundColor(Color::white());
  page.addSubview(under);
  auto barPixels = [&] {
    Compositor compositor;
    compositor.renderNow();
    const auto& bitmap = *compositor.bitmap();
    std::vector<gfx::Pixel> out;
    // Rows start at the bar's top, 618 points times the compositor scale in device pixels, and run
    // to the bitmap's bottom.
    for (int y = int((667 - 49) * compositor.scale()); y < bitmap.height(); ++y)
      for (int x = 0; x < bitmap.width(); ++x) out.push_back(bitmap.pixel(x, y));
    return out;
  };
  // The bar region is rendered once without the label and once with it.
  under->setHidden(true);
  const auto alone = barPixels();
  under->setHidden(false);
  const auto covering = barPixels();
  ASSERT_EQ(alone.size(), covering.size());
  int through = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) through += alone[i] != covering[i];
  // Any pixel that differs would mean the label shows through the bar.
  EXPECT_EQ(through, 0);
}
