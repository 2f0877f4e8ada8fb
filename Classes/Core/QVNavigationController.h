#pragma once
// The navigation controller of the four tabs: every screen pushed above a tab's root gets the
// app's own back button ("ic_top_return") and hides the tab bar, and every push is animated.
// Screens presented by push routing sit in a plain ui::NavigationController instead.
#include <memory>

#include "ui/Button.h"
#include "ui/NavigationController.h"

class QVNavigationController : public ui::NavigationController {
 public:
  using ui::NavigationController::NavigationController;

  // Always animated, whatever the caller asks.
  void pushViewController(std::shared_ptr<ui::ViewController> vc, bool animated) override;
  // The back button's action: pops the top screen, animated.
  void back();

  // The app's back button (the image, its size, aligned to the top), without an action.
  static std::shared_ptr<ui::Button> makeBackButton();

  // The back button most recently made.
  const std::shared_ptr<ui::Button>& backButton() const { return button; }

  static constexpr double kBackButtonWidth = 9;
  static constexpr double kBackButtonHeight = 18;

 private:
  std::shared_ptr<ui::Button> button;
};
