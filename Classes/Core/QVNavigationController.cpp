/*
 * Pushes screens with the app's back button. Each push onto a non-empty stack gets a fresh button
 * wired to back(), kept as the most recent one, and hides the bottom bar. The push itself is
 * always animated.
 */
#include "Core/QVNavigationController.h"

#include "ui/Image.h"
#include "ui/NavigationItem.h"

void QVNavigationController::pushViewController(std::shared_ptr<ui::ViewController> vc, bool /*animated*/) {
  if (!vc) return;
  // The first screen pushed onto an empty stack gets no back button and keeps the bottom bar.
  if (!viewControllers().empty()) {
    auto b = makeBackButton();
    b->setIdentifier("button");
    b->addTarget(this, &QVNavigationController::back, ui::ControlEvents::TouchUpInside);
    // Overwritten on each push, so backButton() returns the top-most pushed screen's button, not
    // necessarily the visible one after a pop.
    button = b;
    vc->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(b));
    vc->setHidesBottomBarWhenPushed(true);
  }
  ui::NavigationController::pushViewController(std::move(vc), true);
}

std::shared_ptr<ui::Button> QVNavigationController::makeBackButton() {
  auto b = std::make_shared<ui::Button>(ui::Rect{0, 0, kBackButtonWidth, kBackButtonHeight});
  const auto image = ui::Image::named("ic_top_return");
  b->setImage(image, ui::ControlState::Normal);
  b->setImage(image, ui::ControlState::Highlighted);
  b->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
  return b;
}

void QVNavigationController::back() { popViewController(true); }
