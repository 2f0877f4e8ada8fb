/*
 * Builds the DietListCell layout in code for the nib loader: a 375-by-80 white cell with a filled,
 * clipped picture on the left and two labels to its right. Each subview is registered as an outlet
 * and also stored in the cell's fields, so the list page can fill them.
 */
#include "Discovery/Diet/DietListCell.h"

#include "Core/QVPalette.h"
#include "Discovery/Diet/DietColors.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(DietListCell) {
  const double W = 375;
  auto cell = std::make_shared<DietListCell>();
  cell->setFrame({0, 0, W, DietListCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto image = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{10, 10, 80, 60}), "deitImage");
  image->setContentMode(ui::ContentMode::ScaleAspectFill);
  image->setClipsToBounds(true);
  image->setBackgroundColor(DietColors::kImagePlaceholder);
  cell->contentView()->addSubview(image);
  // W - 114 leaves a 12-point right margin (102 + 261 = 363 of 375), and FlexibleWidth keeps that
  // margin when the cell is wider; the picture keeps its fixed 80×60 frame.
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{102, 14, W - 114, 24}), "deitTitle");
  title->setFont(ui::Font::system(16));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(title);
  auto content = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{102, 44, W - 114, 20}), "deitContent");
  content->setFont(ui::Font::system(13));
  content->setTextColor(QVPalette::kTextHint);
  content->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(content);
  cell->deitImage = image;
  cell->deitTitle = title;
  cell->deitContent = content;
  return {cell};
}
