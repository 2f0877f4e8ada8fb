/*
 * Builds the views the tap panels are made of, with shared sizes and places so every panel lines
 * up the same way. Each builder that takes an outlet name registers the view under it through
 * ui::Nib::outlet, and the fixed names "unPunchCardView" and "punchCardView" are used for the tap
 * target and the done view. The tap target and the done view share the ring's frame so they sit
 * over it, and the done view starts hidden.
 */
#include "Task/CheckIn/QVCheckInPanelParts.h"

#include "Core/QVPalette.h"
#include "ui/FlowLayout.h"
#include "ui/Nib.h"

namespace QVCheckInPanelParts {

std::shared_ptr<ui::Label> label(const ui::Rect& frame, double fontSize, ui::Color colour, std::string outlet,
                                 std::string text) {
  auto l = std::make_shared<ui::Label>(frame);
  // An empty outlet name registers nothing, which is how the prompt labels inside the tap target
  // and done view are made.
  if (!outlet.empty()) ui::Nib::outlet(l, std::move(outlet));
  l->setFont(ui::Font::system(fontSize));
  l->setTextColor(colour);
  l->setTextAlignment(ui::TextAlignment::Center);
  l->setText(text);
  return l;
}

std::shared_ptr<ui::ImageView> ring(std::string outlet, const std::string& image) {
  auto view = ui::Nib::outlet(std::make_shared<ui::ImageView>(kRing), std::move(outlet));
  view->setImage(ui::Image::named(image));
  view->setContentMode(ui::ContentMode::ScaleAspectFit);
  return view;
}

std::shared_ptr<ui::View> tapTarget(const std::string& prompt) {
  // Same frame as the ring, so the whole ring area takes the tap.
  auto view = ui::Nib::outlet(std::make_shared<ui::View>(kRing), "unPunchCardView");
  view->setBackgroundColor(ui::Color::clear());
  view->setUserInteractionEnabled(true);
  // The prompt sits 104 points down inside the 150-point ring square, as wide as the ring.
  if (!prompt.empty()) view->addSubview(label({0, 104, kRing.width(), 20}, 13, QVPalette::kAccent, "", prompt));
  return view;
}

std::shared_ptr<ui::View> doneView() {
  auto view = ui::Nib::outlet(std::make_shared<ui::View>(kRing), "punchCardView");
  view->setBackgroundColor(ui::Color::clear());
  view->addSubview(label({0, 104, kRing.width(), 20}, 13, QVPalette::kTextHint, "", "今日已打卡"));
  // Hidden at first, so only the tap target shows until showDoneState switches the two.
  view->setHidden(true);
  return view;
}

std::shared_ptr<ui::Button> cornerButton(bool right, const std::string& image, std::string identifier) {
  // Right buttons start at 375 − 15 − 44 = 316. The margin that flexes keeps each button at its
  // own corner when the panel's width changes.
  auto button = std::make_shared<ui::Button>(ui::Rect{right ? kWidth - 15 - 44 : 15, 12, 44, 44});
  button->setIdentifier(std::move(identifier));
  button->setImage(ui::Image::named(image));
  button->setAutoresizingMask(right ? ui::FlexibleLeftMargin : ui::FlexibleRightMargin);
  return button;
}

std::shared_ptr<ui::CollectionView> dayStrip(double y, std::string outlet) {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  // Matches the panel's 40-point day width and 90-point strip height, so the panel's width fitting
  // and its scroll to the right end agree with the layout.
  layout->setItemSize({40, 90});
  auto strip = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{0, y, kWidth, 90}, layout),
                               std::move(outlet));
  strip->setBackgroundColor(ui::Color::white());
  strip->setAutoresizingMask(ui::FlexibleWidth);
  return strip;
}

}  // namespace QVCheckInPanelParts
