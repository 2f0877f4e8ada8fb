/*
 * Checks TextHUDQV, which puts short text messages in TextHUD panels. showText posts its work to
 * the main loop from any thread. When that work runs, a plain panel is added at the front of the
 * key window; it hides after its delay (one second by default) and removes itself after a 0.3 s
 * fade. showMessage builds its panel at once on a given view, with an optional named icon and
 * dimming. The fixture's tab frame holding a navigation stack lets the tests check that panels sit
 * above those bars.
 */
#include "Core/TextHUDQV.h"

#include <gtest/gtest.h>

#include <thread>

#include "UiTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"
#include "widgets/TextHUD.h"

namespace {

// Lists the TextHUDs attached to v, oldest first, which is the order the tests index into.
std::vector<std::shared_ptr<ui::TextHUD>> huds(const ui::View& v) { return ui::TextHUD::allHUDsForView(v); }

}  // namespace

class TextHUDQVTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The tasks tab: a tab frame holding a navigation stack.
    nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({nav});
    showKeyWindow(tabs);
  }
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<ui::TabBarController> tabs;
};

TEST_F(TextHUDQVTest, ShowTextWaitsForTheMainLoopAndShowsAPlainPanelOnTheKeyWindow) {
  TextHUDQV::showText("至少达标三次才可以参加哦～");
  // Even a call on the main thread is posted, so nothing shows until drain runs the loop.
  EXPECT_TRUE(huds(*window).empty());  // nothing before the main loop runs
  drain();
  auto all = huds(*window);
  ASSERT_EQ(all.size(), 1u);
  auto hud = all.front();
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->labelText(), "至少达标三次才可以参加哦～");
  // CustomView mode with no custom view leaves only the text, with no progress indicator.
  EXPECT_EQ(hud->mode(), ui::TextHUDMode::CustomView);  // no turning wheel
  EXPECT_EQ(hud->customView(), nullptr);
  EXPECT_FALSE(hud->dimBackground());
  EXPECT_TRUE(hud->removeFromSuperViewOnHide());
  // Above the navigation and tab bars: the frontmost subview of the window, covering it.
  EXPECT_EQ(window->subviews().back(), hud);
  EXPECT_EQ(hud->frame(), window->bounds());
}

// Timings, counted from the first message at t = 0: the second comes at 0.5. The first is still
// shown at 0.99, hidden at 1.01, and removed after the 0.3 s fade at 1.31. The second is still
// shown at 1.49, which is 0.99 after its own start, and hidden at 1.51. So each message keeps its
// own one-second timer.
TEST_F(TextHUDQVTest, TwoMessagesInARowStackAndEachHidesAfterItsOwnSecond) {
  TextHUDQV::showText("第一条");
  drain();
  runFor(0.5);
  TextHUDQV::showText("第二条");
  drain();
  auto all = huds(*window);
  ASSERT_EQ(all.size(), 2u);
  auto first = all[0], second = all[1];
  EXPECT_EQ(first->labelText(), "第一条");
  EXPECT_EQ(second->labelText(), "第二条");
  // Stacked in the same place, the newer in front.
  first->layoutIfNeeded();
  second->layoutIfNeeded();
  EXPECT_EQ(first->frame(), second->frame());
  EXPECT_EQ(first->panel()->center(), second->panel()->center());
  EXPECT_EQ(window->subviews().back(), second);

  runFor(0.49);  // 0.99 s after the first
  EXPECT_TRUE(first->isShowing());
  runFor(0.02);
  EXPECT_FALSE(first->isShowing());
  EXPECT_TRUE(second->isShowing());
  runFor(0.3);  // the fade ends, the first leaves
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(huds(*window).size(), 1u);

  runFor(0.18);  // 0.99 s after the second
  EXPECT_TRUE(second->isShowing());
  runFor(0.02);
  EXPECT_FALSE(second->isShowing());
  runFor(0.3);
  EXPECT_TRUE(huds(*window).empty());
}

TEST_F(TextHUDQVTest, AGivenDelayKeepsThePanelThatLong) {
  // The 2 is the delay in seconds, replacing the one-second default.
  TextHUDQV::showText("测完体质才可以查看哦~", 2);
  drain();
  auto all = huds(*window);
  ASSERT_EQ(all.size(), 1u);
  runFor(1.99);
  EXPECT_TRUE(all[0]->isShowing());
  runFor(0.02);
  EXPECT_FALSE(all[0]->isShowing());
  runFor(0.3);
  EXPECT_TRUE(huds(*window).empty());
}

// A modal screen in front does not receive the panel; it still lands on the key window.
TEST_F(TextHUDQVTest, AMessageGoesOnTheKeyWindowWhateverScreenIsInFront) {
  auto modal = std::make_shared<ui::ViewController>();
  tabs->presentViewController(modal, false);
  TextHUDQV::showText("提示");
  drain();
  ASSERT_EQ(huds(*window).size(), 1u);
  EXPECT_EQ(window->subviews().back(), huds(*window).front());
  EXPECT_TRUE(huds(*modal->view()).empty());
}

TEST_F(TextHUDQVTest, ShowTextFromAnotherThreadShowsOnTheMainLoop) {
  std::thread worker([] { TextHUDQV::showText("来自后台"); });
  worker.join();
  // join has finished the worker, yet nothing is shown until the main loop runs the posted call.
  EXPECT_TRUE(huds(*window).empty());
  drain();
  ASSERT_EQ(huds(*window).size(), 1u);
  EXPECT_EQ(huds(*window).front()->labelText(), "来自后台");
}

TEST_F(TextHUDQVTest, ShowMessageOnAViewWithIconAndDimming) {
  TempBundle bundle;
  bundle.write("Images/hud_ok.png", TempBundle::png(24, 24, {0, 255, 0, 255}));
  auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 300});
  window->addSubview(host);
  // The arguments are the text, an icon image name, the host view, whether to dim the background,
  // and a delay of 0.5 s.
  auto hud = TextHUDQV::showMessage("已保存", "hud_ok", host.get(), true, 0.5);
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->superview(), host.get());  // shown at once, on the caller's thread
  EXPECT_TRUE(hud->isShowing());
  EXPECT_TRUE(hud->dimBackground());
  EXPECT_EQ(hud->mode(), ui::TextHUDMode::CustomView);
  auto icon = std::dynamic_pointer_cast<ui::ImageView>(hud->customView());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->image(), ui::Image::named("hud_ok"));
  EXPECT_FALSE(icon->isHidden());
  // The 0.5 s delay plus the 0.3 s fade ends at 0.8, so by 0.81 the panel has left its host.
  runFor(0.81);
  EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(TextHUDQVTest, NoViewAndNoKeyWindowShowsNothing) {
  window->setHidden(true);
  ASSERT_EQ(ui::Application::shared().keyWindow(), nullptr);
  // With the only window hidden there is no key window, so showMessage with a null view returns
  // nullptr, and the call posted by showText shows nothing.
  EXPECT_EQ(TextHUDQV::showMessage("无处显示", {}, nullptr, false, 1), nullptr);
  TextHUDQV::showText("无处显示");
  drain();  // the posted call finds no window either
  EXPECT_TRUE(huds(*window).empty());
}
