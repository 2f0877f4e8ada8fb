/*
 * Builds the DietPlanCollectionCell tile in code for the nib loader: a white 182×172 cell with an
 * 80-point picture over a centred name label. Both subviews are registered as outlets and kept in
 * the cell's weak fields.
 */
#include "Discovery/Diet/DietPlanCollectionCell.h"

#include "Core/QVPalette.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(DietPlanCollectionCell) {
  const double W = 182, H = 172;
  auto cell = std::make_shared<DietPlanCollectionCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  // (182 - 80) / 2 = 51 centres the picture, and the flexible side margins keep it centred when
  // the tile is resized.
  auto image = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{(W - 80) / 2, 36, 80, 80}), "dietImage");
  image->setContentMode(ui::ContentMode::ScaleAspectFit);
  image->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  cell->contentView()->addSubview(image);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 126, W, 20}), "dietLabel");
  label->setFont(ui::Font::system(15));
  label->setTextColor(QVPalette::kTextPrimary);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(label);
  cell->dietImage = image;
  cell->dietLabel = label;
  return {cell};
}

DietPlanCollectionCell::~DietPlanCollectionCell() = default;
