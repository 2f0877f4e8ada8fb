/*
 * Builds the discovery section header in code, a gold mark and a title label on white, and shows a
 * group's name in it. CreatCellHeaderView loads that build by nib name on every call.
 * setHeaderModel keeps the group and writes its name into the title.
 */
#include "Discovery/QVNewDiscoveryHeaderView.h"

#include "Core/QVPalette.h"
#include "Discovery/QVDiscoveryModels.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVNewDiscoveryHeaderView) {
  const double W = 375, H = 40;
  auto header = std::make_shared<QVNewDiscoveryHeaderView>(ui::Rect{0, 0, W, H});
  auto content = header->contentView();
  content->setBackgroundColor(ui::Color::white());
  auto mark = std::make_shared<ui::View>(ui::Rect{10, 12.5, 2.6, 15});
  mark->setBackgroundColor(QVPalette::kGold);
  content->addSubview(mark);
  // The title starts at 17.6 and is 375 - 27.6 = 347.4 wide, which leaves a 10-point right margin
  // as it stretches with the header.
  auto title = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{17.6, 13, W - 27.6, 14}), "headerTitleLabel");
  title->setFont(ui::Font::system(14.6));
  title->setTextColor(QVPalette::kTextSecondary);
  title->setAutoresizingMask(ui::FlexibleWidth);
  content->addSubview(title);
  header->headerTitleLabel = title;
  return {header};
}

std::shared_ptr<QVNewDiscoveryHeaderView> QVNewDiscoveryHeaderView::CreatCellHeaderView() {
  return ui::Nib::loadAs<QVNewDiscoveryHeaderView>("QVNewDiscoveryHeaderView");
}

void QVNewDiscoveryHeaderView::setHeaderModel(std::shared_ptr<QVDisTypeGroup> group) {
  headerModel = std::move(group);
  // A null group gives an empty title.
  if (auto title = headerTitleLabel.lock()) title->setText(headerModel ? headerModel->tn : "");
}
