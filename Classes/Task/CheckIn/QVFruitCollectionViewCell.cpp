/*
 * Registers the code-built 40 by 90 day cell for its interface file: a card image, a bold white
 * count centred on the same frame and drawn over it, and a small hint-coloured day label below.
 */
#include "Task/CheckIn/QVFruitCollectionViewCell.h"

#include "Core/QVPalette.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVFruitCollectionViewCell) {
  auto cell = std::make_shared<QVFruitCollectionViewCell>(ui::Rect{0, 0, 40, 90});
  cell->setBackgroundColor(ui::Color::clear());
  auto card = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{7, 14, 26, 36}), "daysBgImageview");
  card->setContentMode(ui::ContentMode::ScaleToFill);
  cell->contentView()->addSubview(card);
  cell->daysBgImageview = card;
  // Same frame as the card, so the count is centred on it; added after the card, so it draws on
  // top.
  auto count = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{7, 14, 26, 36}), "punchCardTimesLabel");
  count->setFont(ui::Font::boldSystem(14));
  count->setTextColor(ui::Color::white());
  count->setTextAlignment(ui::TextAlignment::Center);
  cell->contentView()->addSubview(count);
  cell->punchCardTimesLabel = count;
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 58, 40, 18}), "bottomTimeLabel");
  label->setFont(ui::Font::system(11));
  label->setTextColor(QVPalette::kTextHint);
  label->setTextAlignment(ui::TextAlignment::Center);
  cell->contentView()->addSubview(label);
  cell->bottomTimeLabel = label;
  return {cell};
}

QVFruitCollectionViewCell::~QVFruitCollectionViewCell() = default;
