/*
 * Gives a fixed 200-point picture row. layoutSubviews stretches the dimmed big image over the full
 * width and centres the 120-point round image on it, and sizeThatFits returns kHeight for any
 * width.
 */
#include "Discovery/Diet/FoodImageCell.h"

#include "Discovery/Diet/DietColors.h"
#include "ui/ImageView.h"
#include "ui/Nib.h"

namespace {
constexpr double kSmall = 120;
}

void FoodImageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  double w = contentView()->bounds().width();
  if (foodeBigImage) foodeBigImage->setFrame({0, 0, w, kHeight});
  // At width 375 the small image sits at x (375 - 120) / 2 = 127.5, y (200 - 120) / 2 = 40,
  // matching the nib frame.
  if (smallImage) smallImage->setFrame({(w - kSmall) / 2, (kHeight - kSmall) / 2, kSmall, kSmall});
}

ui::Size FoodImageCell::sizeThatFits(ui::Size size) const {
  return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

BEXO_NIB(FoodImageCell) {
  auto cell = std::make_shared<FoodImageCell>();
  cell->setFrame({0, 0, 375, FoodImageCell::kHeight});
  cell->setBackgroundColor(DietColors::kImagePlaceholder);
  auto big = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 375, FoodImageCell::kHeight}), "foodeBigImage");
  big->setContentMode(ui::ContentMode::ScaleAspectFill);
  big->setClipsToBounds(true);
  // At alpha 0.35 the placeholder background shows through, dimming the big picture.
  big->setAlpha(0.35);
  cell->contentView()->addSubview(big);
  auto small = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{127.5, 40, kSmall, kSmall}), "smallImage");
  small->setContentMode(ui::ContentMode::ScaleAspectFill);
  small->setClipsToBounds(true);
  // A corner radius of half the 120-point side turns the square into a circle.
  small->setCornerRadius(kSmall / 2);
  small->setBorderWidth(3);
  small->setBorderColor(ui::Color::white());
  small->setBackgroundColor(ui::Color::white());
  cell->contentView()->addSubview(small);
  cell->foodeBigImage = big;
  cell->smallImage = small;
  return {cell};
}
