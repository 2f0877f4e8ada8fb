/*
 * Gives each screen pushed onto a non-empty stack a custom back button that pops the top screen,
 * and hides the bottom bar under it.
 */
#include "QVNavigationController.h"

#include "ui/Image.h"
#include "ui/NavigationItem.h"

void QVNavigationController::pushViewController(std::shared_ptr<ui::ViewController> vc, bool /*animated*/) {
  if (!vc) return;
  // The root screen gets no back button.
  if (!viewControllers().empty()) {
    auto b = std::make_shared<ui::Button>();
    b->setSize({kBackButtonWidth, kBackButtonHeight});
    b->setImage(ui::Image::named("ic_top_return"), ui::ControlState::Normal);
    b->setImage(ui::Image::named("ic_top_return"), ui::ControlState::Highlighted);
    b->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
    b->setIdentifier("button");
    b->addTarget(this, &QVNavigationController::back, ui::ControlEvents::TouchUpInside);
    button = b;
    vc->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(b));
    vc->setHidesBottomBarWhenPushed(true);
  }
  // The animated argument is ignored: every push animates.
  ui::NavigationController::pushViewController(std::move(vc), true);
}

void QVNavigationController::back() { popViewController(true); }
