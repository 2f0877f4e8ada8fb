#pragma once
// The intro pages shown after an install or an upgrade: two full-screen pictures side by side
// in a paging scroll view; the second carries the button that opens the login screen.
#include <memory>

#include "ui/ScrollView.h"
#include "ui/ViewController.h"

class QVLaunchController : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  void viewDidLoad() override;

  // Builds the pages.
  void createLaunchPage();
  // The button's action: a new login screen becomes the key window's root.
  void loginPress();

  static constexpr double kButtonWidth = 103;
  static constexpr double kButtonHeight = 33;
  static constexpr double kButtonBottomOffset = 90;

 private:
  std::shared_ptr<ui::ScrollView> launchScrollView;
};
