/*
 * Builds the editor's title-and-value row as its interface file. Both labels are outlets: a row
 * may set only one of them, and the other keeps its default text. The value label is right-aligned
 * and ends 35 points from the right, which leaves the disclosure arrow its room.
 */
#include "Mine/Profile/QVEditPersonalOthersCell.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"

BEXO_NIB(QVEditPersonalOthersCell) {
  const double W = 375, H = 49;
  auto cell = std::make_shared<QVEditPersonalOthersCell>();
  cell->setFrame({0, 0, W, H});
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, 100, H}), "nickNameLabel");
  title->setText("昵称");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  cell->contentView()->addSubview(title);
  // Starts at x 120 and is 375 − 155 = 220 wide in the file. It stretches with the row.
  auto info = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{120, 0, W - 120 - 35, H}), "infoLabel");
  info->setText("请填写");
  info->setFont(ui::Font::system(14));
  info->setTextColor(QVPalette::kTextHint);
  info->setTextAlignment(ui::TextAlignment::Right);
  info->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(info);
  cell->nickNameLabel = title;
  cell->infoLabel = info;
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return {cell};
}

std::shared_ptr<QVEditPersonalOthersCell> QVEditPersonalOthersCell::editPersionOthersCell() {
  return ui::Nib::loadAs<QVEditPersonalOthersCell>("QVEditPersonalOthersCell");
}
