/*
 * Builds the habit chip's views for its interface file and styles the chip as a pill once it is
 * awoken. setHabitLabel keeps the label and shows its name through the weak outlet.
 */
#include "Task/Select/QVSelecteCell.h"

#include "Core/QVPalette.h"
#include "Task/Select/QVSelectColors.h"
#include "ui/Label.h"

// The outlet label covers the whole 80 × 30 cell and stretches with it, so the name stays centred
// at whatever width the picker gives the chip.
BEXO_NIB(QVSelecteCell) {
  auto cell = std::make_shared<QVSelecteCell>();
  cell->setFrame({0, 0, 80, QVSelecteCell::kHeight});
  cell->setBackgroundColor(ui::Color::white());
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 80, QVSelecteCell::kHeight}),
                               "contentLabel");
  label->setFont(ui::Font::system(14));
  label->setTextColor(QVPalette::kTextSecondary);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  cell->contentView()->addSubview(label);
  cell->contentLabel = label;
  return {cell};
}

QVSelecteCell::QVSelecteCell() = default;
QVSelecteCell::~QVSelecteCell() = default;

void QVSelecteCell::setHabitLabel(const QVHabitLabel& label) {
  habitLabel = label;
  // The outlet is weak: if the label is gone, only habitLabel changes.
  if (auto l = contentLabel.lock()) l->setText(label.lname);
}

void QVSelecteCell::awakeFromNib() {
  setClipsToBounds(true);
  // Half of the 30-point height, 15, turns both ends into semicircles.
  setCornerRadius(kHeight / 2);
  setBorderWidth(1);
  setBorderColor(QVSelectColors::kChipOutline);
}
