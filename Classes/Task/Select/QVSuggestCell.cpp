/*
 * Builds the suggestion row's views for its interface file. The text label and the tick are
 * outlets the picker fills in later; a faint bottom divider is added but not kept.
 */
#include "Task/Select/QVSuggestCell.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

// White text over the cover's dark backdrop; the tick opens grey.
BEXO_NIB(QVSuggestCell) {
  // The row is laid out at a 285-point width. The autoresizing masks let the text widen and keep
  // the tick and divider against the right and bottom edges when the table sizes the row
  // differently.
  const double W = 285;
  const double H = QVSuggestCell::kRowHeight;
  auto cell = std::make_shared<QVSuggestCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::clear());
  cell->contentView()->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

  // The label runs from x 20 to 229 (285 − 76), which leaves room for the 26-point tick at x 239
  // and a 20-point right inset.
  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{20, 0, W - 76, H}), "suggestLabel");
  text->setFont(ui::Font::system(15));
  text->setTextColor(ui::Color::white());
  text->setNumberOfLines(2);
  text->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(text);

  // The tick is centred vertically: (56 − 26) / 2 = 15.
  auto tick = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 46, (H - 26) / 2, 26, 26}),
                              "checkImageView");
  tick->setImage(ui::Image::named("ic_right_gray52x52"));
  tick->setAutoresizingMask(ui::FlexibleLeftMargin);
  cell->contentView()->addSubview(tick);

  // The hairline sits in the row's last half point, starts under the text's left edge and runs to
  // the right edge.
  auto line = std::make_shared<ui::View>(ui::Rect{20, H - 0.5, W - 20, 0.5});
  line->setBackgroundColor(ui::Color::white().withAlpha(0.15f));
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  cell->contentView()->addSubview(line);

  cell->suggestLabel = text;
  cell->checkImageView = tick;
  return {cell};
}

QVSuggestCell::QVSuggestCell() = default;
QVSuggestCell::~QVSuggestCell() = default;
