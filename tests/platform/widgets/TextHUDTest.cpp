/*
 * Tests a heads-up overlay added to the test window: its modes (an indeterminate wheel, a custom
 * view, text only), timed and repeated hides, touch blocking, removal on hide and dimming of the
 * host. The message helper builds a text-only overlay that removes itself after a timed hide.
 * wheelOf finds the activity indicator among the panel's subviews. Timing checks add
 * TextHUD::kAnimationDuration after a hide, so that the fade has ended before removal is checked.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "widgets/ActivityIndicatorView.h"
#include "widgets/TextHUD.h"

using ui::TextHUD;
using ui::TextHUDMode;

namespace {

// The heads-up message: text only, removed when hidden, hidden after `delay`.
std::shared_ptr<TextHUD> message(ui::View& on, const char* text, double delay) {
  // Passing true shows it animated; the hide below fires delay seconds later and removes the
  // overlay once it has faded.
  auto hud = TextHUD::showHUDAddedTo(on, true);
  hud->setMode(TextHUDMode::Text);
  hud->setLabelText(text);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, delay);
  return hud;
}

// Returns the first ActivityIndicatorView among the panel's direct subviews, or nullptr when there
// is none.
const ui::ActivityIndicatorView* wheelOf(const TextHUD& hud) {
  for (auto& s : hud.panel()->subviews())
    if (auto* w = dynamic_cast<const ui::ActivityIndicatorView*>(s.get())) return w;
  return nullptr;
}

}  // namespace

TEST_F(WidgetTest, TextHUDStackedMessagesEachHideAfterTheirOwnDelay) {
  auto first = message(*window, "第一条", 1.0);
  runFor(0.5);
  // Shown at t = 0.5 with a 2 s delay, it starts hiding at t = 2.5, while the first starts hiding
  // at t = 1.0.
  auto second = message(*window, "第二条", 2.0);
  EXPECT_EQ(TextHUD::allHUDsForView(*window).size(), 2u);
  // Layout is forced so that both panels have their final centres before they are compared.
  first->layoutIfNeeded();
  second->layoutIfNeeded();
  EXPECT_EQ(first->panel()->center(), second->panel()->center()) << "stacked in the same place";
  EXPECT_EQ(window->subviews().back(), second) << "the newer one on top";

  runFor(0.55);  // t = 1.05
  EXPECT_FALSE(first->isShowing());
  EXPECT_TRUE(second->isShowing());
  // Once its fade is over, the first overlay, which asked to be removed on hide, has left the
  // window.
  runFor(TextHUD::kAnimationDuration);
  EXPECT_EQ(first->superview(), nullptr) << "removed once its fade ended";
  EXPECT_EQ(second->superview(), window.get());

  runFor(1.1);  // t = 2.45
  EXPECT_TRUE(second->isShowing());
  runFor(0.1);  // t = 2.55
  EXPECT_FALSE(second->isShowing());
  runFor(TextHUD::kAnimationDuration);
  // Both overlays removed themselves, so none is left attached to the window.
  EXPECT_TRUE(TextHUD::allHUDsForView(*window).empty());
}

TEST_F(WidgetTest, TextHUDModesShowTheirIndicator) {
  auto hud = TextHUD::showHUDAddedTo(*window, false);
  hud->setLabelText("加载中");
  const auto* wheel = wheelOf(*hud);
  ASSERT_TRUE(wheel);
  EXPECT_TRUE(wheel->isAnimating()) << "indeterminate is the default mode";

  auto custom = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 37, 37});
  // Switching to CustomView stops the wheel and unhides the supplied view.
  hud->setCustomView(custom);
  hud->setMode(TextHUDMode::CustomView);
  EXPECT_FALSE(wheel->isAnimating());
  EXPECT_FALSE(custom->isHidden());
  hud->layoutIfNeeded();
  EXPECT_LT(custom->frame().maxY(), hud->label()->frame().minY()) << "custom view above the label";

  hud->setMode(TextHUDMode::Text);
  hud->layoutIfNeeded();
  EXPECT_TRUE(custom->isHidden());
  EXPECT_FALSE(wheel->isAnimating());
  // Text only: the panel is the label and its margins.
  EXPECT_NEAR(hud->panel()->height(), hud->label()->height() + 2 * TextHUD::kMargin, 0.01);
  EXPECT_EQ(hud->label()->text(), "加载中");
}

TEST_F(WidgetTest, TextHUDTakesTouchesWhileShownOnly) {
  int taps = 0;
  // The button covers the whole screen beneath the overlay, so a tap at (20, 20) reaches it only
  // if the overlay lets touches through.
  countingButton({0, 0, 375, 667}, &taps);
  auto hud = TextHUD::showHUDAddedTo(*window, true);
  hud->setMode(TextHUDMode::Text);
  hud->setLabelText("提示");
  // While it is showing, the overlay takes the tap and the button counts nothing.
  ui::Application::shared().tap({20, 20});
  EXPECT_EQ(taps, 0);
  hud->hide(true);
  ui::Application::shared().tap({20, 20});
  EXPECT_EQ(taps, 1) << "a hiding indicator lets touches through at once";
  runFor(1);
  EXPECT_EQ(hud->superview(), window.get()) << "stays in its view without removeFromSuperViewOnHide";
  // Showing again without animation restores full opacity at once.
  hud->show(false);
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->alpha(), 1.0f);
}

TEST_F(WidgetTest, TextHUDLaterHideReplacesAPendingOne) {
  auto hud = TextHUD::showHUDAddedTo(*window, false);
  hud->hide(false, 1.0);
  // The later hide replaces the earlier one, so the overlay still shows at t = 1.5 and is hidden
  // by t = 3.1.
  hud->hide(false, 3.0);
  runFor(1.5);
  EXPECT_TRUE(hud->isShowing());
  runFor(1.6);
  EXPECT_FALSE(hud->isShowing());
  // show() cancels a pending hide.
  hud->show(false);
  hud->hide(false, 1.0);
  // This show cancels the one-second hide just scheduled, so it never fires.
  hud->show(false);
  runFor(2);
  EXPECT_TRUE(hud->isShowing());
  // hideHUDForView reports whether it found a showing overlay to hide; a second call finds none.
  EXPECT_TRUE(TextHUD::hideHUDForView(*window, false));
  EXPECT_FALSE(hud->isShowing());
  EXPECT_FALSE(TextHUD::hideHUDForView(*window, false)) << "none showing any more";
}

TEST_F(WidgetTest, TextHUDDimBackgroundDarkensTheHostView) {
  // Rendering at scale 1 makes pixel (5, 5) a point near the corner of the white window.
  ui::Compositor compositor(ui::Application::screenSize(), 1);
  auto plain = TextHUD::showHUDAddedTo(*window, false);
  plain->setMode(TextHUDMode::Text);
  plain->setLabelText("不变暗");
  compositor.renderNow();
  // Without dimming, the white window shows through unchanged.
  EXPECT_EQ(compositor.bitmap()->pixel(5, 5).r, 255);
  plain->setDimBackground(true);
  compositor.renderNow();
  // Dimming lays roughly half-black over the host, taking red from 255 to about 128.
  EXPECT_NEAR(compositor.bitmap()->pixel(5, 5).r, 128, 2);
}
