/*
 * Builds the sleep row of the questionnaire: a title label on the left and a right-aligned time
 * label, both 56 high.
 */
#include "Discovery/Diet/QueSleepCell.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QueSleepCell) {
  const double W = 335, H = 56;
  auto cell = std::make_shared<QueSleepCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  // The title gets W − 130 = 205 points and stretches with the cell. The 95-wide time label ends
  // at 320, 15 from the right, and keeps a flexible left margin so it stays on the right as the
  // cell widens.
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, W - 130, H}), "titleLabel");
  title->setFont(ui::Font::system(14));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(title);
  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 110, 0, 95, H}), "timeLabel");
  time->setFont(ui::Font::system(14));
  time->setTextColor(QVPalette::kTextHint);
  time->setTextAlignment(ui::TextAlignment::Right);
  time->setAutoresizingMask(ui::FlexibleLeftMargin);
  cell->contentView()->addSubview(time);
  cell->titleLabel = title;
  cell->timeLabel = time;
  return {cell};
}

QueSleepCell::~QueSleepCell() = default;
