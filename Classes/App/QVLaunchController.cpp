/*
 * Shows the intro as two full-screen pictures side by side in a horizontally paging scroll view.
 * The second picture carries a button that makes a new login screen the key window's root.
 * viewDidLoad builds the pages once.
 */
#include "App/QVLaunchController.h"

#include "App/QVLoginController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

void QVLaunchController::viewDidLoad() { createLaunchPage(); }

void QVLaunchController::createLaunchPage() {
  const ui::Size screen = ui::Application::screenSize();
  const double w = screen.width, h = screen.height;

  launchScrollView = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, w, h});
  launchScrollView->setIdentifier("launchScrollView");
  launchScrollView->setDelegate(this);
  launchScrollView->setShowsHorizontalScrollIndicator(false);
  launchScrollView->setShowsVerticalScrollIndicator(false);
  launchScrollView->setPagingEnabled(true);
  view()->addSubview(launchScrollView);

  const char* pages[] = {"1", "2"};
  for (int i = 0; i < 2; ++i) {
    // Page i starts at x = i × w, so the two pictures sit side by side.
    auto page = std::make_shared<ui::ImageView>(ui::Rect{i * w, 0, w, h});
    page->setImage(ui::Image::named(pages[i]));
    launchScrollView->addSubview(page);
    // Only the second page gets the button.
    if (i != 1) continue;
    // Centred on the second page: for w = 375 the button's x is 375 + (375 − 103) / 2 = 511, and
    // its top is 90 points above the bottom.
    auto button = std::make_shared<ui::Button>(
        ui::Rect{w + (w - kButtonWidth) / 2, h - kButtonBottomOffset, kButtonWidth, kButtonHeight});
    button->setBackgroundImage(ui::Image::named("but"), ui::ControlState::Normal);
    button->setBackgroundImage(ui::Image::named("but"), ui::ControlState::Selected);
    button->titleLabel()->setFont(ui::Font::system(14));
    button->setIdentifier("loginPress");
    button->addTarget(this, &QVLaunchController::loginPress, ui::ControlEvents::TouchUpInside);
    launchScrollView->addSubview(button);
  }
  // Two screen widths of content let paging stop on each picture.
  launchScrollView->setContentSize({2 * w, h});
}

// With no key window the tap does nothing.
void QVLaunchController::loginPress() {
  if (ui::Window* window = ui::Application::shared().keyWindow())
    window->setRootViewController(std::make_shared<QVLoginController>());
}
