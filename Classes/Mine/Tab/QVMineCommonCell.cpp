/*
 * Builds a plain me-tab cell from the shared row parts and keeps weak outlets to its icon and
 * title, which setRow fills.
 */
#include "Mine/Tab/QVMineCommonCell.h"

#include "Core/QVPalette.h"
#include "Mine/Tab/QVMineRowViews.h"
#include "ui/Image.h"

BEXO_NIB(QVMineCommonCell) {
  const double W = 375, H = 49;
  auto cell = std::make_shared<QVMineCommonCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVMineCommonCell::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  // The shared builder names the outlets and returns strong references; the cell keeps only weak
  // ones.
  auto [icon, title] = QVAddMineRowViews(*cell->contentView(), W, H, "iconImgView", "titleLabel");
  cell->iconImgView = icon;
  cell->titleLabel = title;
  return {cell};
}

void QVMineCommonCell::setRow(const char* icon, const char* title) {
  if (auto view = iconImgView.lock()) view->setImage(ui::Image::named(icon));
  if (auto label = titleLabel.lock()) {
    label->setText(title);
    // The font and colour are re-applied on every setRow, along with the text.
    label->setFont(ui::Font::system(16));
    label->setTextColor(QVPalette::kTextPrimary);
  }
}
