/*
 * Sizes and lays out a table cell that holds a title label over a wrapping content label. One
 * helper computes both frames, so layout and height measurement use the same numbers.
 * layoutSubviews applies those frames to the labels, and sizeThatFits adds the bottom inset to the
 * content's bottom edge. The interface block creates the cell and wires both labels as outlets.
 */
#include "Discovery/Diet/SuitableCell.h"

#include <algorithm>

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

namespace {
constexpr double kMargin = 15, kTop = 12, kGap = 6, kBottom = 12;

// Measures both labels at the width minus both margins, with an effectively unbounded height. A
// missing or empty content label gets zero height and drops the gap. Example: width 375 gives w
// 345; a 20-high title and a 36-high content put the content at y 38 and return 74.
double place(const SuitableCell& c, double width, ui::Rect* title, ui::Rect* content) {
  double w = std::max(0.0, width - 2 * kMargin);
  double th = c.suitableTitle ? c.suitableTitle->sizeThatFits({w, 1e9}).height : 0;
  double ch = c.suitableContent && !c.suitableContent->text().empty()
                  ? c.suitableContent->sizeThatFits({w, 1e9}).height
                  : 0;
  *title = {kMargin, kTop, w, th};
  *content = {kMargin, kTop + th + (ch > 0 ? kGap : 0), w, ch};
  return content->maxY();
}
}  // namespace

void SuitableCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::Rect t, c;
  place(*this, contentView()->bounds().width(), &t, &c);
  if (suitableTitle) suitableTitle->setFrame(t);
  if (suitableContent) suitableContent->setFrame(c);
}

ui::Size SuitableCell::sizeThatFits(ui::Size size) const {
  // A zero or negative proposed width falls back to the cell's own width. With the example above,
  // the height is 74 + 12 = 86.
  double w = size.width > 0 ? size.width : bounds().width();
  ui::Rect t, c;
  return {w, place(*this, w, &t, &c) + kBottom};
}

BEXO_NIB(SuitableCell) {
  auto cell = std::make_shared<SuitableCell>();
  cell->setFrame({0, 0, 375, 70});
  cell->setBackgroundColor(ui::Color::white());
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 12, 345, 22}), "suitableTitle");
  title->setFont(ui::Font::system(14));
  title->setTextColor(QVPalette::kTextSecondary);
  title->setNumberOfLines(0);
  cell->contentView()->addSubview(title);
  auto content = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 40, 345, 18}), "suitableContent");
  content->setFont(ui::Font::system(13));
  content->setTextColor(QVPalette::kTextHint);
  content->setNumberOfLines(0);
  content->setLineBreakMode(ui::LineBreakMode::WordWrap);
  cell->contentView()->addSubview(content);
  cell->suitableTitle = title;
  cell->suitableContent = content;
  return {cell};
}
