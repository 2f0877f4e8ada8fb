/*
 * Sizes one wrapping label of steps text. textHeight measures the label at the width less both
 * side margins; layoutSubviews gives the label that height below the top padding, and sizeThatFits
 * adds padding above and below, so both use the same measurement.
 */
#include "Discovery/Diet/DishDetailCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
constexpr double kDetailMargin = 15, kPad = 12;

double textHeight(const ui::Label* label, double width) {
  // A missing label or empty text measures zero, leaving a row of only 2 * kPad = 24 points. At
  // width 375 the text is measured 345 wide with unbounded height.
  return label && !label->text().empty() ? label->sizeThatFits({std::max(0.0, width - 2 * kDetailMargin), 1e9}).height : 0;
}
}  // namespace

void DishDetailCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  double w = contentView()->bounds().width();
  if (detailContent) detailContent->setFrame({kDetailMargin, kPad, std::max(0.0, w - 2 * kDetailMargin), textHeight(detailContent.get(), w)});
}

ui::Size DishDetailCell::sizeThatFits(ui::Size size) const {
  double w = size.width > 0 ? size.width : bounds().width();
  return {w, textHeight(detailContent.get(), w) + 2 * kPad};
}

BEXO_NIB(DishDetailCell) {
  auto cell = std::make_shared<DishDetailCell>();
  cell->setFrame({0, 0, 375, 80});
  cell->setBackgroundColor(ui::Color::white());
  auto content = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 12, 345, 56}), "detailContent");
  content->setFont(ui::Font::system(14));
  content->setTextColor(QVPalette::kTextPrimary);
  content->setNumberOfLines(0);
  content->setLineBreakMode(ui::LineBreakMode::WordWrap);
  cell->contentView()->addSubview(content);
  cell->detailContent = content;
  return {cell};
}
