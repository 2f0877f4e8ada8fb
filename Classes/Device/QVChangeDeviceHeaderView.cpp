/*
 * Builds the change-device header in code as the interface file "QVChangeDeviceHeaderView": a
 * 44-high tinted strip holding one 14-point label. createChangeDeviceHeaderView loads it through
 * ui::Nib.
 */
#include "Device/QVChangeDeviceHeaderView.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVChangeDeviceHeaderView) {
  const double W = 375, H = 44;
  auto header = std::make_shared<QVChangeDeviceHeaderView>(ui::Rect{0, 0, W, H});
  header->setBackgroundColor(QVPalette::kTipBackground);
  // Inset 15 on each side and kept at that inset by FlexibleWidth.
  auto label = std::make_shared<ui::Label>(ui::Rect{15, 12, W - 30, 20});
  label->setFont(ui::Font::system(14));
  label->setTextColor(QVPalette::kTipText);
  label->setText("更换数据来源");
  label->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(label);
  return {header};
}

std::shared_ptr<QVChangeDeviceHeaderView> QVChangeDeviceHeaderView::createChangeDeviceHeaderView() {
  return ui::Nib::loadAs<QVChangeDeviceHeaderView>("QVChangeDeviceHeaderView");
}
