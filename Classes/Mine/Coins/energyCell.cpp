/*
 * Builds the coin record row in code as the interface file "energyCell" and loads copies of it:
 * the builder makes a 375-wide cell of three labels and hands them to the cell's outlets, and
 * loadEnergyCell asks the interface file for a new cell.
 */
#include "Mine/Coins/energyCell.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(energyCell) {
  const double W = 375, H = energyCell::kHeight;
  auto cell = std::make_shared<energyCell>();
  cell->setFrame({0, 0, W, H});
  auto content = cell->contentView();

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 11, W - 150, 22}), "nameLabel");
  name->setFont(ui::Font::system(15));
  name->setTextColor(QVPalette::kTextPrimary);
  name->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(name);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 35, 160, 16}), "timeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  content->addSubview(time);

  // The amount spans the row's full height, right-aligned, ending 15 points from the right edge
  // (375 − 135 + 120), and keeps that margin as the row widens.
  auto money = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 135, 0, 120, H}), "moneyLabel");
  money->setFont(ui::Font::boldSystem(17));
  money->setTextColor(QVPalette::kAccent);
  money->setTextAlignment(ui::TextAlignment::Right);
  money->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(money);

  cell->nameLabel = name;
  cell->timeLabel = time;
  cell->moneyLabel = money;
  return {cell};
}

energyCell::energyCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "energyCell") {}

std::shared_ptr<energyCell> energyCell::loadEnergyCell() {
  auto cell = ui::Nib::loadAs<energyCell>("energyCell");
  // If the interface file yields nothing, a bare cell is returned whose label outlets are empty.
  return cell ? cell : std::make_shared<energyCell>();
}
