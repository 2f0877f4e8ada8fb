/*
 * Lays out the dish title label over its wrapping introduction label and reports the height that
 * stack needs. One helper, place, computes both frames from a width, so layoutSubviews (which
 * applies them) and sizeThatFits (which adds the bottom padding to the last frame's bottom) stay
 * in step. The nib builder makes the cell with both labels as outlets.
 */
#include "Discovery/Diet/DishCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
constexpr double kMargin = 15, kTop = 14, kGap = 8, kBottom = 14;

// Title and introduction frames for a content width; the bottom of the last.
double place(const DishCell& c, double width, ui::Rect* title, ui::Rect* content) {
  double w = std::max(0.0, width - 2 * kMargin);
  double th = c.dishTitle ? c.dishTitle->sizeThatFits({w, 1e9}).height : 0;
  // An empty introduction measures as zero height, and then no gap is added above it, so the title
  // alone sets the height. Example: width 375 gives w 345; a 24-point title and 40-point
  // introduction put the introduction at y 14 + 24 + 8 = 46, bottom 86.
  double ch = c.dishContent && !c.dishContent->text().empty() ? c.dishContent->sizeThatFits({w, 1e9}).height : 0;
  *title = {kMargin, kTop, w, th};
  *content = {kMargin, kTop + th + (ch > 0 ? kGap : 0), w, ch};
  return content->maxY();
}
}  // namespace

void DishCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::Rect t, c;
  place(*this, contentView()->bounds().width(), &t, &c);
  if (dishTitle) dishTitle->setFrame(t);
  if (dishContent) dishContent->setFrame(c);
}

ui::Size DishCell::sizeThatFits(ui::Size size) const {
  // A zero or negative offered width falls back to the cell's own width; with the example above
  // sizeThatFits returns 86 + 14 = 100.
  double w = size.width > 0 ? size.width : bounds().width();
  ui::Rect t, c;
  return {w, place(*this, w, &t, &c) + kBottom};
}

BEXO_NIB(DishCell) {
  auto cell = std::make_shared<DishCell>();
  cell->setFrame({0, 0, 375, 80});
  cell->setBackgroundColor(ui::Color::white());
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 14, 345, 24}), "dishTitle");
  title->setFont(ui::Font::boldSystem(18));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setNumberOfLines(0);
  cell->contentView()->addSubview(title);
  auto content = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 46, 345, 20}), "dishContent");
  content->setFont(ui::Font::system(14));
  content->setTextColor(QVPalette::kTextSecondary);
  content->setNumberOfLines(0);
  content->setLineBreakMode(ui::LineBreakMode::WordWrap);
  cell->contentView()->addSubview(content);
  cell->dishTitle = title;
  cell->dishContent = content;
  return {cell};
}
