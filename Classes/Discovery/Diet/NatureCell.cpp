/*
 * Lays out the property icon and its wrapping label, and reports a row height grown to fit the
 * text so the table can size each row. layoutSubviews and sizeThatFits use the same margins and
 * the same textHeight measure, so the height the table asks for matches the frames the cell lays
 * out.
 */
#include "Discovery/Diet/NatureCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
constexpr double kLeft = 15, kIcon = 22, kTextLeft = 47, kRight = 15, kRowPad = 12;

// Gives 0 when there is no label or no text, so the row falls back to the icon's height.
double textHeight(const NatureCell& c, double width) {
  if (!c.contentLabel || c.contentLabel->text().empty()) return 0;
  return c.contentLabel->sizeThatFits({std::max(0.0, width - kTextLeft - kRight), 1e9}).height;
}
}  // namespace

void NatureCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  double w = contentView()->bounds().width();
  if (titleImage) titleImage->setFrame({kLeft, kRowPad, kIcon, kIcon});
  if (contentLabel)
    contentLabel->setFrame({kTextLeft, kRowPad, std::max(0.0, w - kTextLeft - kRight), std::max(kIcon, textHeight(*this, w))});
}

// A zero or negative width means the cell's own width. At width 375 the text gets 375 − 47 − 15 =
// 313. A one-line text shorter than the 22-point icon gives 22 + 2 × 12 = 46, the nib's row
// height.
ui::Size NatureCell::sizeThatFits(ui::Size size) const {
  double w = size.width > 0 ? size.width : bounds().width();
  return {w, std::max(kIcon, textHeight(*this, w)) + 2 * kRowPad};
}

BEXO_NIB(NatureCell) {
  auto cell = std::make_shared<NatureCell>();
  cell->setFrame({0, 0, 375, 46});
  cell->setBackgroundColor(ui::Color::white());
  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kLeft, kRowPad, kIcon, kIcon}), "titleImage");
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->contentView()->addSubview(icon);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kTextLeft, kRowPad, 375 - kTextLeft - kRight, kIcon}), "contentLabel");
  label->setFont(ui::Font::system(14));
  label->setTextColor(QVPalette::kTextPrimary);
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  cell->contentView()->addSubview(label);
  cell->titleImage = icon;
  cell->contentLabel = label;
  return {cell};
}
