/*
 * Builds the day cell for the sleep-type strips and keeps weak outlets to its mark and label.
 */
#include "Task/CheckIn/QVSleepCollectionViewCell.h"

#include "Core/QVPalette.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVSleepCollectionViewCell) {
  // The cell is 40 wide, so the 24-wide mark at x = 8 leaves 8 on each side. The label spans the
  // full width below it at y = 58.
  auto cell = std::make_shared<QVSleepCollectionViewCell>(ui::Rect{0, 0, 40, 90});
  cell->setBackgroundColor(ui::Color::clear());
  auto mark = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{8, 22, 24, 24}), "doneOrUndoneImageview");
  mark->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->contentView()->addSubview(mark);
  cell->doneOrUndoneImageview = mark;
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 58, 40, 18}), "bottomTimeLabel");
  label->setFont(ui::Font::system(11));
  label->setTextColor(QVPalette::kTextHint);
  label->setTextAlignment(ui::TextAlignment::Center);
  cell->contentView()->addSubview(label);
  cell->bottomTimeLabel = label;
  return {cell};
}

QVSleepCollectionViewCell::~QVSleepCollectionViewCell() = default;
