/*
 * Builds the trends header in code under the nib name "QVMyTrendsHeaderView" and rounds the avatar
 * frame once the nib wakes it; the back action pops whatever stack the tab bar currently shows.
 * The layout is drawn for a 375-point width, and autoresizing masks stretch the header and name
 * and keep the avatar and sex icon centred at other widths. The outlets are weak, so the views
 * live only as the header's subviews.
 */
#include "Circle/Trends/QVMyTrendsHeaderView.h"

#include "Core/QVPalette.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

BEXO_NIB(QVMyTrendsHeaderView) {
  const double W = 375;
  // A height of 210 fits the avatar at y 76 to 142 and the name at y 152 to 174.
  auto header = std::make_shared<QVMyTrendsHeaderView>(ui::Rect{0, 0, W, 210});
  header->setAutoresizingMask(ui::FlexibleWidth);
  header->setBackgroundColor(QVPalette::kAccent);

  // x = 375 / 2 - 33 = 154.5 centres the 66-point frame, and the flexible side margins keep it
  // centred as the width changes.
  auto frame = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W / 2 - 33, 76, 66, 66}), "myTrendsAvatarView");
  frame->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  frame->setBackgroundColor(ui::Color::white().withAlpha(0.3f));
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 66, 66}), "userIconImageView");
  // A radius of 33, half of 66, makes the icon a circle.
  icon->setCornerRadius(33);
  icon->setContentMode(ui::ContentMode::ScaleAspectFill);
  frame->addSubview(icon);
  header->addSubview(frame);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 152, W, 22}), "userNameLabel");
  name->setAutoresizingMask(ui::FlexibleWidth);
  name->setFont(ui::Font::system(16));
  name->setTextColor(ui::Color::white());
  name->setTextAlignment(ui::TextAlignment::Center);
  header->addSubview(name);

  // At x = 375 / 2 + 22 = 209.5 and y 80, the icon overlaps the avatar frame's upper right, which
  // spans 154.5 to 220.5.
  auto sex = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W / 2 + 22, 80, 16, 16}), "userSexImageView");
  sex->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  header->addSubview(sex);

  header->myTrendsAvatarView = frame;
  header->userIconImageView = icon;
  header->userNameLabel = name;
  header->userSexImageView = sex;
  return {header};
}

std::shared_ptr<QVMyTrendsHeaderView> QVMyTrendsHeaderView::createMyTrendsHeaderView() {
  return ui::Nib::loadAs<QVMyTrendsHeaderView>("QVMyTrendsHeaderView");
}

void QVMyTrendsHeaderView::awakeFromNib() {
  // The outlet is weak, so if the frame is already gone the rounding is skipped.
  if (auto frame = myTrendsAvatarView.lock()) {
    frame->setCornerRadius(33);
    frame->setClipsToBounds(true);
    frame->setContentMode(ui::ContentMode::ScaleAspectFill);
  }
}

// Each link is checked in turn: with no key window, a root that is not a tab bar controller, or a
// selected tab that is not a navigation controller, nothing is popped.
void QVMyTrendsHeaderView::myTrendsBackBtn() {
  auto* window = ui::Application::shared().keyWindow();
  auto tabs = window ? std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController()) : nullptr;
  auto nav = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
  if (nav) nav->popViewController(true);
}
