#include "Discovery/Diet/MultipleChoiceCell.h"

#include "ui/Nib.h"

BEXO_NIB(MultipleChoiceCell) {
  const double W = 335, H = MultipleChoiceCell::kHeight;
  auto cell = std::make_shared<MultipleChoiceCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto grid = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), "choiceView");
  // Sized by the questionnaire to the table's width before it lays the buttons out.
  cell->contentView()->addSubview(grid);
  cell->choiceView = grid;
  return {cell};
}

MultipleChoiceCell::~MultipleChoiceCell() = default;
