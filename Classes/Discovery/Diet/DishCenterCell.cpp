/*
 * Gives a fixed-height ingredient row. sizeThatFits keeps the offered width (or the cell's own
 * when none is given) and returns kHeight. The nib builder places a rounded 48-point picture at
 * the left with the name label beside it.
 */
#include "Discovery/Diet/DishCenterCell.h"

#include "Core/QVPalette.h"
#include "Discovery/Diet/DietColors.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

ui::Size DishCenterCell::sizeThatFits(ui::Size size) const {
  return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

BEXO_NIB(DishCenterCell) {
  const double W = 375;
  auto cell = std::make_shared<DishCenterCell>();
  cell->setFrame({0, 0, W, DishCenterCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto image = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{15, 8, 48, 48}), "dishImage");
  image->setContentMode(ui::ContentMode::ScaleAspectFill);
  image->setClipsToBounds(true);
  image->setCornerRadius(4);
  image->setBackgroundColor(DietColors::kImagePlaceholder);
  cell->contentView()->addSubview(image);
  // The label runs from x 75 to 15 points short of the right edge (75 + 285 = 360 at width 375),
  // and the flexible-width mask keeps that margin as the cell widens. Both views span y 8 to 56 in
  // the 64-point row.
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{75, 8, W - 90, 48}), "dishTitle");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(title);
  cell->dishImage = image;
  cell->dishTitle = title;
  return {cell};
}
