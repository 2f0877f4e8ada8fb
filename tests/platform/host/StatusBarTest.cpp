/*
 * Checks the host's status bar on a headless screen: the clock it shows in the device time zone,
 * the style taken from whichever screen is in charge, the colour of its content, and the network
 * activity spinner. Each test sets up screens, zones or activity, lets the host produce frames
 * with settle or wait, then reads host::statusBarState, looks the bar's views up by identifier, or
 * counts pixels of a rendered screenshot. StyledScreen supplies a fixed preferred style and
 * background colour, and countPixels maps a point rectangle onto pixels at scale 2. TearDown puts
 * the zone back to UTC for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "HostTestSupport.h"
#include "foundation/Date.h"
#include "host/StatusBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "widgets/NetworkActivityIndicator.h"

namespace {

using ui::StatusBarStyle;

// A screen of one colour that asks for a status bar style.
class StyledScreen : public ui::ViewController {
 public:
  // The style is fixed at construction, and the colour is applied only once the view loads.
  StyledScreen(StatusBarStyle style, ui::Color color) : style_(style), color_(color) {}
  StatusBarStyle preferredStatusBarStyle() const override { return style_; }
  void viewDidLoad() override { view()->setBackgroundColor(color_); }

 private:
  StatusBarStyle style_;
  ui::Color color_;
};

// Black by default, so the tests that count bright pixels see only what the bar itself draws.
std::shared_ptr<StyledScreen> screen(StatusBarStyle style, ui::Color color = ui::Color::black()) {
  return std::make_shared<StyledScreen>(style, color);
}

// Pixels of a screen-point rectangle (scale 2) whose channels all pass `test`.
int countPixels(const gfx::Bitmap& b, ui::Rect r, const std::function<bool(int)>& test) {
  int n = 0;
  // Point edges are doubled and truncated: kTimeArea {150, 2, 75, 16} covers pixel columns 300 to
  // 449 and rows 4 to 35, which is 4800 pixels.
  for (int y = int(r.minY() * 2); y < int(r.maxY() * 2); ++y)
    for (int x = int(r.minX() * 2); x < int(r.maxX() * 2); ++x) {
      auto p = b.pixel(x, y);
      if (test(p.r) && test(p.g) && test(p.b)) ++n;
    }
  return n;
}

// The rectangle, in points, where the clock's digits are drawn.
const ui::Rect kTimeArea{150, 2, 75, 16};
// The thresholds are applied to each of r, g and b, so a pixel counts only if all three channels
// pass.
bool bright(int c) { return c > 200; }
bool dark(int c) { return c < 120; }

}  // namespace

class StatusBarTest : public HostTest {
 protected:
  void TearDown() override {
    // Tests change TZ, so it is put back and the device zone taken afresh before the base teardown
    // runs.
    setenv("TZ", "UTC", 1);
    fnd::resetDeviceTimeZone();
    HostTest::TearDown();
  }
};

TEST_F(StatusBarTest, ShowsTheClockTimeInTheDeviceZone) {
  setenv("TZ", "Asia/Shanghai", 1);
  fnd::resetDeviceTimeZone();
  // 01:05:30 UTC, which is 09:05 in Shanghai at UTC+8 and 20:05 the previous evening in New York
  // at UTC−5.
  clock->set(*fnd::makeDate(2026, 3, 5, 1, 5, 30, "UTC"));
  headless->settle();
  auto bar = host::statusBarState();
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.time, "09:05");
  auto* view = headless->findIdentifier("statusBar");
  ASSERT_TRUE(view);
  EXPECT_EQ(host::Headless::visibleRect(*view), (ui::Rect{0, 0, 375, 20})) << "the top 20 points";

  // Another zone within the same second: the time is read again, not kept from the last frame.
  setenv("TZ", "America/New_York", 1);
  fnd::resetDeviceTimeZone();
  headless->settle();
  EXPECT_EQ(host::statusBarState().time, "20:05");
  setenv("TZ", "Asia/Shanghai", 1);
  fnd::resetDeviceTimeZone();
  headless->settle();
  EXPECT_EQ(host::statusBarState().time, "09:05");

  // From :30, 29 seconds reach 09:05:59, so the minute has not changed yet; one more second lands
  // exactly on 09:06:00.
  headless->wait(29);
  EXPECT_EQ(host::statusBarState().time, "09:05");
  headless->wait(1);
  EXPECT_EQ(host::statusBarState().time, "09:06") << "a new minute shows at once";
  clock->set(*fnd::makeDate(2026, 3, 5, 15, 59, 0, "UTC"));
  headless->settle();
  // 15:59 UTC plus eight hours is 23:59.
  EXPECT_EQ(host::statusBarState().time, "23:59");
  EXPECT_FALSE(headless->findText("23:59")) << "text lookups never find the clock";

  // The time is drawn: the bar over a white screen has dark pixels where it stands.
  auto shot = headless->renderScreen();
  // The default style draws dark content, so more than 20 of the area's 4800 pixels must pass the
  // dark test.
  EXPECT_GT(countPixels(*shot, kTimeArea, dark), 20);
}

TEST_F(StatusBarTest, FollowsTheStyleTheScreenOnShowAsksFor) {
  using Style = StatusBarStyle;
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ui::ViewController>()> root;
    Style expected;
  };
  // Each case builds its root freshly, and the style shown must be the one asked for by the screen
  // on top: the last pushed controller of a navigation stack, or the selected child of a tab bar.
  const Case cases[] = {
      {"a plain screen", [] { return screen(Style::LightContent); }, Style::LightContent},
      {"the default", [] { return screen(Style::Default); }, Style::Default},
      {"a navigation controller's screen",
       [] { return std::make_shared<ui::NavigationController>(screen(Style::LightContent)); }, Style::LightContent},
      {"the screen pushed last",
       [] {
         auto nav = std::make_shared<ui::NavigationController>(screen(Style::LightContent));
         nav->pushViewController(screen(Style::Default), false);
         return nav;
       },
       Style::Default},
      {"the selected tab",
       [] {
         auto tabs = std::make_shared<ui::TabBarController>();
         tabs->setViewControllers({screen(Style::Default), screen(Style::LightContent)});
         tabs->setSelectedIndex(1);
         return tabs;
       },
       Style::LightContent},
      {"the tab not selected",
       [] {
         auto tabs = std::make_shared<ui::TabBarController>();
         tabs->setViewControllers({screen(Style::Default), screen(Style::LightContent)});
         tabs->setSelectedIndex(0);
         return tabs;
       },
       Style::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = c.root();
    // Replacing the root and settling is all a case needs; the previous case's root is simply
    // dropped.
    window->setRootViewController(root);
    headless->settle();
    // Both the style the host asked for and the style the bar reports are checked, so they must
    // agree.
    EXPECT_EQ(host::requestedStatusBarStyle(), c.expected);
    EXPECT_EQ(host::statusBarState().style, c.expected);
  }

  // Presented screens: a full-screen one decides, one over the full screen (an alert) does not.
  auto presenter = screen(Style::Default);
  window->setRootViewController(presenter);
  // Presented without animation, so a single settle is enough to see its style.
  presenter->presentViewController(screen(Style::LightContent), false);
  headless->settle();
  EXPECT_EQ(host::statusBarState().style, Style::LightContent);
  presenter->dismissViewController(false);
  auto over = screen(Style::LightContent);
  // With OverFullScreen the presenter stays the screen that decides, so its Default style wins
  // over the presented LightContent.
  over->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
  presenter->presentViewController(over, false);
  headless->settle();
  EXPECT_EQ(host::statusBarState().style, Style::Default);
}

TEST_F(StatusBarTest, ContentIsWhiteOnlyForLightContent) {
  // A black screen: dark content does not show on it, white content does.
  window->setRootViewController(screen(StatusBarStyle::Default));
  // On the black screen, Default content has no pixel above 200 in every channel, while
  // LightContent must light up more than 20.
  EXPECT_EQ(countPixels(*headless->renderScreen(), kTimeArea, bright), 0);
  window->setRootViewController(screen(StatusBarStyle::LightContent));
  EXPECT_GT(countPixels(*headless->renderScreen(), kTimeArea, bright), 20);
  // The band from 20 to 40 points directly under the bar must stay black, which shows that the
  // bar's drawing ends at 20 points.
  EXPECT_EQ(countPixels(*headless->renderScreen(), {0, 20, 375, 20}, bright), 0) << "only the top 20 points";
}

TEST_F(StatusBarTest, SpinnerTurnsInsideTheBarOnlyWhileThereIsNetworkActivity) {
  // The indicator is process-wide; the test relies on its activity count starting at zero.
  auto& indicator = ui::NetworkActivityIndicator::shared();
  indicator.setEnabled(true);
  const ui::Rect spinnerArea = ui::NetworkActivityIndicator::kSpinnerRect;
  auto spinnerInk = [&] { return countPixels(*headless->renderScreen(), spinnerArea, dark); };

  headless->settle();
  EXPECT_FALSE(host::statusBarState().spinning);
  EXPECT_FALSE(headless->findIdentifier("networkActivity"));
  EXPECT_EQ(spinnerInk(), 0);

  // Two increments give a count of two, so the single decrement further down still leaves the
  // spinner turning.
  indicator.incrementActivityCount();
  indicator.incrementActivityCount();
  headless->settle();
  EXPECT_TRUE(host::statusBarState().spinning);
  auto* spinner = headless->findIdentifier("networkActivity");
  ASSERT_TRUE(spinner);
  auto r = host::Headless::visibleRect(*spinner);
  ASSERT_TRUE(r);
  EXPECT_GE(r->minY(), 0);
  EXPECT_LE(r->maxY(), 20) << "inside the bar";
  EXPECT_GT(r->minX(), 37.5) << "right of the signal";
  EXPECT_LT(r->maxX(), kTimeArea.minX()) << "left of the time";
  EXPECT_GT(spinnerInk(), 10);

  int taps = 0;
  // The button lies under the bar, and the tap at (49, 10) is inside both the bar and the button;
  // a tap counted by the button shows the bar passed the touch through.
  auto under = std::make_shared<ui::Button>(ui::Rect{40, 0, 80, 20});
  under->addAction([&](ui::Control&) { ++taps; }, ui::ControlEvents::TouchUpInside);
  window->addSubview(under);
  ASSERT_TRUE(headless->tap({49, 10}));
  EXPECT_EQ(taps, 1) << "the status bar takes no touches";
  under->removeFromSuperview();

  indicator.decrementActivityCount();
  headless->settle();
  // Only when the count returns to zero does the spinner stop, and at that point its view is
  // removed and no ink is left in its rectangle.
  EXPECT_TRUE(host::statusBarState().spinning) << "one request still in flight";
  indicator.decrementActivityCount();
  headless->settle();
  EXPECT_FALSE(host::statusBarState().spinning);
  EXPECT_FALSE(headless->findIdentifier("networkActivity"));
  EXPECT_EQ(spinnerInk(), 0);
}
