/*
 * Builds the praisers strip cell for the nib: a white row 375 wide and kHeight high, holding a
 * 12-point hint-colored label registered as the "praiseLabel" outlet, which the cell holds weakly.
 */
#include "Circle/Detail/QVPraiseListCell.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVPraiseListCell) {
  auto cell = std::make_shared<QVPraiseListCell>();
  cell->setFrame({0, 0, 375, QVPraiseListCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 8, 200, 20}), "praiseLabel");
  label->setFont(ui::Font::system(12));
  label->setTextColor(QVPalette::kTextHint);
  cell->contentView()->addSubview(label);
  cell->praiseLabel = label;
  return {cell};
}
