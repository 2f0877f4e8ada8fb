/*
 * Builds the completion page's header as its interface file: two fixed labels on the page
 * background. The offer is in the accent colour, and the note below it is in the hint colour.
 * creatInfoHeaderView loads a new copy; the header is kHeight tall.
 */
#include "Mine/Profile/QVPerfectInfoHeaderView.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVPerfectInfoHeaderView) {
  const double W = 375, H = QVPerfectInfoHeaderView::kHeight;
  auto header = std::make_shared<QVPerfectInfoHeaderView>(ui::Rect{0, 0, W, H});
  header->setBackgroundColor(QVPalette::kBackground);
  // Both labels are inset 15 on each side (375 − 30 = 345 wide) and stretch with the header.
  auto title = std::make_shared<ui::Label>(ui::Rect{15, 14, W - 30, 20});
  title->setText("完善头像和昵称，获得5金币");
  title->setFont(ui::Font::system(15));
  title->setTextColor(QVPalette::kAccent);
  title->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(title);
  // Title from 14 to 34, a 4-point gap, then the note from 38 to 54, leaving 13 of the 67 below.
  auto note = std::make_shared<ui::Label>(ui::Rect{15, 38, W - 30, 16});
  note->setText("完善后即可在圈子里发布、点赞和评论");
  note->setFont(ui::Font::system(12));
  note->setTextColor(QVPalette::kTextHint);
  note->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(note);
  return {header};
}

std::shared_ptr<QVPerfectInfoHeaderView> QVPerfectInfoHeaderView::creatInfoHeaderView() {
  return ui::Nib::loadAs<QVPerfectInfoHeaderView>("QVPerfectInfoHeaderView");
}
