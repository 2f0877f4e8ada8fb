/*
 * Builds the me tab's invitation cell in code, as one label plus the shared arrow. setInviteCoin
 * fills the label with a three-run attributed text made by invitationText.
 */
#include "Mine/Tab/QVMeCell.h"

#include "Mine/Tab/QVMineRowViews.h"
#include "ui/Label.h"

namespace {

constexpr ui::Color kInvitationText = ui::Color::hex(0xda2e0c);  // the invitation line

}  // namespace

BEXO_NIB(QVMeCell) {
  const double W = 375, H = 66;
  auto cell = std::make_shared<QVMeCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVMeCell::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();
  // The label is W − 50 wide, which leaves room for the arrow at the right.
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, W - 50, H}), "invitationLabel");
  label->setFont(ui::Font::system(15));
  label->setTextColor(kInvitationText);
  label->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(label);
  QVAddMineRowArrow(*content, W, H);
  cell->invitationLabel = label;
  return {cell};
}

ui::AttributedString QVMeCell::invitationText(const std::string& coin, const ui::Font& font) {
  // With coin "50" the runs are the lead in red, "50" in black and the tail in red. All three use
  // the font passed in, which setInviteCoin takes from the label.
  ui::AttributedString text(kLead, {.font = font, .color = kInvitationText});
  text.append(coin, {.font = font, .color = ui::Color::black()});
  text.append(kTail, {.font = font, .color = kInvitationText});
  return text;
}

void QVMeCell::setInviteCoin(const std::string& coin) {
  // If the label no longer exists, nothing happens.
  if (auto label = invitationLabel.lock()) label->setAttributedText(invitationText(coin, label->font()));
}
