/*
 * Checks UIBarButtonItemExtension::itemWithImage, which wraps a custom Button in a bar item. The
 * button gets the two named images as its Normal and Highlighted backgrounds, takes the size of
 * the Normal image, and calls the given member function on its target on TouchUpInside. Both a
 * raw-pointer target and a shared_ptr target are accepted, and the shared one is held weakly.
 */
#include "Core/UIBarButtonItemExtension.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

// A target whose member-function action counts the taps it receives.
class Screen : public ui::ViewController {
 public:
  int taps = 0;
  void moreBtnClick() { ++taps; }
};

}  // namespace

class UIBarButtonItemExtensionTest : public UiTest {
 protected:
  TempBundle bundle;
};

TEST_F(UIBarButtonItemExtensionTest, ImageItemIsASizedCustomButtonThatCallsItsTargetOnTouchUpInside) {
  bundle.write("Images/ic_top_more.png", TempBundle::png(44, 30, {255, 0, 0, 255}));
  // The highlighted image is @2x: 60 × 40 pixels, or 30 × 20 points. It does not set the frame.
  bundle.write("Images/ic_top_more_h@2x.png", TempBundle::png(60, 40, {0, 0, 255, 255}));
  auto screen = std::make_shared<Screen>();
  auto item = UIBarButtonItemExtension::itemWithImage("ic_top_more", "ic_top_more_h", screen.get(), &Screen::moreBtnClick);
  ASSERT_TRUE(item);
  auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Normal), ui::Image::named("ic_top_more"));
  EXPECT_EQ(button->backgroundImage(ui::ControlState::Highlighted), ui::Image::named("ic_top_more_h"));
  EXPECT_EQ(button->frame(), (ui::Rect{0, 0, 44, 30}));  // the normal background's size

  // A touch lifted inside the button, on the screen.
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  button->setOrigin({100, 200});
  window->addSubview(button);
  // The button covers x 100–144 and y 200–230, so a tap at (120, 215) lands inside and counts
  // once.
  ui::Application::shared().tap({120, 215});
  EXPECT_EQ(screen->taps, 1);
  ui::Application::shared().touchBegan({120, 215});
  // A touch that starts inside but ends outside is not TouchUpInside, so the count stays at one.
  ui::Application::shared().touchEnded({300, 600});  // lifted far outside
  EXPECT_EQ(screen->taps, 1);
}

TEST_F(UIBarButtonItemExtensionTest, SharedTargetsAreHeldWeakly) {
  bundle.write("Images/ic_top_share.png", TempBundle::png(20, 20, {255, 0, 0, 255}));
  auto screen = std::make_shared<Screen>();
  auto item = UIBarButtonItemExtension::itemWithImage("ic_top_share", "ic_top_share", screen, &Screen::moreBtnClick);
  auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
  ASSERT_TRUE(button);
  button->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  EXPECT_EQ(screen->taps, 1);
  // The item refers to the screen only weakly, so dropping the last shared owner destroys the
  // screen.
  std::weak_ptr<Screen> gone = screen;
  screen.reset();
  EXPECT_TRUE(gone.expired());  // the item does not keep its screen alive
  // Sending after the target is gone leaves no screen to call.
  button->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
}
