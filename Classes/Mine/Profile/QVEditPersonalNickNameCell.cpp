/*
 * Builds the completion page's nickname row and holds the nickname limit, which this row's field
 * and the profile editor's nickname panel share. limitField stops typing at 16 UTF-16 units and
 * shows the limit message. cutField, run on every edit, trims any text that still ends up longer,
 * using cutNickname to cut only between whole characters.
 */
#include "Mine/Profile/QVEditPersonalNickNameCell.h"

#include "Core/QVPalette.h"
#include "foundation/Text.h"
#include "ui/Label.h"
#include "widgets/ProgressHUD.h"

BEXO_NIB(QVEditPersonalNickNameCell) {
  const double W = 375, H = 48;
  auto cell = std::make_shared<QVEditPersonalNickNameCell>();
  cell->setFrame({0, 0, W, H});
  auto title = std::make_shared<ui::Label>(ui::Rect{15, 0, 60, H});
  title->setText("昵称");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kTextPrimary);
  cell->contentView()->addSubview(title);
  // The field runs from x 80 to 15 points short of the right edge: 375 − 95 = 280 wide in the
  // interface file.
  auto field = ui::Nib::outlet(std::make_shared<ui::TextField>(ui::Rect{80, 9, W - 95, 30}), "personalNickname");
  field->setPlaceholder("请输入昵称");
  field->setFont(ui::Font::system(15));
  field->setTextColor(QVPalette::kTextPrimary);
  field->setTextAlignment(ui::TextAlignment::Right);
  field->setAutoresizingMask(ui::FlexibleWidth);
  cell->contentView()->addSubview(field);
  cell->personalNickname = field;
  return {cell};
}

std::shared_ptr<QVEditPersonalNickNameCell> QVEditPersonalNickNameCell::editPersonalNickNameCell() {
  return ui::Nib::loadAs<QVEditPersonalNickNameCell>("QVEditPersonalNickNameCell");
}

void QVEditPersonalNickNameCell::awakeFromNib() {
  if (auto field = personalNickname.lock()) {
    // EditingChanged fires on every change to the text, so an over-long text is trimmed as soon as
    // it appears.
    field->addTarget(this, &QVEditPersonalNickNameCell::nickNameInput, ui::ControlEvents::EditingChanged);
    limitField(*field);
  }
}

void QVEditPersonalNickNameCell::nickNameInput(ui::TextField* field) {
  if (field) cutField(*field);
}

std::string QVEditPersonalNickNameCell::cutNickname(std::string_view text) {
  // Counts in UTF-16 units, the same unit as kMaxUnits and utf16Length.
  return fnd::truncateUtf16(text, kMaxUnits);
}

void QVEditPersonalNickNameCell::cutField(ui::TextField& field) {
  // The text is rewritten only when it is over the limit. At or under 16 units the field, and its
  // cursor, are left alone.
  if (fnd::utf16Length(field.text()) > kMaxUnits) field.setText(cutNickname(field.text()));
}

void QVEditPersonalNickNameCell::limitField(ui::TextField& field) {
  // Typing stops at the limit; the handler below runs when typing meets it.
  field.setMaxLength(kMaxUnits);
  // No mask: the user goes on editing under the message.
  field.setLimitHandler([](ui::TextField&) { ui::ProgressHUD::showInfo(kLimitMessage, ui::ProgressHUDMaskType::None); });
}
