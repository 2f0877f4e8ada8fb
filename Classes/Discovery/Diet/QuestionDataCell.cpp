/*
 * Builds the option row as a rounded, outlined card that holds a two-line title and a check mark
 * hidden at first. showOption then switches the card between its chosen and plain look for each
 * option the questionnaire shows.
 */
#include "Discovery/Diet/QuestionDataCell.h"

#include "Core/QVPalette.h"
#include "Discovery/Diet/DietColors.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QuestionDataCell) {
  const double W = 335, H = QuestionDataCell::kHeight;
  auto cell = std::make_shared<QuestionDataCell>(ui::Rect{0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  const auto& content = cell->contentView();

  // The card is inset 12 from the sides and 6 from top and bottom, which makes it 311 × 44 within
  // the nib's 335 × 56.
  auto back = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{12, 6, W - 24, H - 12}), "queView");
  back->setBackgroundColor(ui::Color::white());
  back->setCornerRadius(6);
  back->setBorderColor(QVPalette::kHairline);
  back->setBorderWidth(1);
  back->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(back);

  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{12, 0, W - 24 - 52, H - 12}), "questionTitle");
  title->setFont(ui::Font::system(14));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setNumberOfLines(2);
  title->setAutoresizingMask(ui::FlexibleWidth);
  back->addSubview(title);

  // The mark sits 34 from the card's right edge, at x 277, and is centred vertically: (56 − 12 −
  // 20) / 2 = 12.
  auto check = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 24 - 34, (H - 12 - 20) / 2, 22, 20}),
                               "chiceImage");
  check->setImage(ui::Image::named(QuestionDataCell::kCheckImage));
  check->setHidden(true);
  check->setAutoresizingMask(ui::FlexibleLeftMargin);
  back->addSubview(check);

  cell->queView = back;
  cell->questionTitle = title;
  cell->chiceImage = check;
  return {cell};
}

void QuestionDataCell::showOption(const std::string& text, bool chosen) {
  // Selection highlighting is off, so only the chosen colour and the check mark tell which option
  // is picked.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (auto label = questionTitle.lock()) label->setText(text);
  if (auto back = queView.lock())
    back->setBackgroundColor(chosen ? DietColors::kChoiceChosen : ui::Color::white());
  if (auto check = chiceImage.lock()) {
    check->setHidden(!chosen);
    if (chosen) check->setImage(ui::Image::named(kCheckImage));
  }
}

QuestionDataCell::~QuestionDataCell() = default;
