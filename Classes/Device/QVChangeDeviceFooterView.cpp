/*
 * Builds the change-device footer in code and registers it as the interface file
 * "QVChangeDeviceFooterView": two full-width buttons stacked one above the other, each named as an
 * outlet and both wired to one handler. createChangeDeviceFooterView loads that file through
 * ui::Nib. awakeFromNib then tags and rounds the buttons and gives the bind button its border.
 */
#include "Device/QVChangeDeviceFooterView.h"

#include "Core/QVPalette.h"
#include "ui/Button.h"

// Laid out on a fixed 375-wide frame. The buttons sit at y 16 and 68, each 40 high, so 12 points
// separate them; FlexibleWidth keeps their 30-point side margins at any width.
BEXO_NIB(QVChangeDeviceFooterView) {
  const double W = 375, H = 120;
  auto footer = std::make_shared<QVChangeDeviceFooterView>(ui::Rect{0, 0, W, H});
  auto confirm = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{30, 16, W - 60, 40}), "confirmButton");
  confirm->setTitle("确认更换");
  confirm->setTitleColor(ui::Color::white());
  confirm->setBackgroundColor(QVPalette::kAccent);
  confirm->setAutoresizingMask(ui::FlexibleWidth);
  footer->addSubview(confirm);
  auto bind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{30, 68, W - 60, 40}), "bingingButton");
  bind->setTitle("绑定新设备");
  bind->setTitleColor(QVPalette::kTextSecondary);
  bind->setBackgroundColor(ui::Color::white());
  bind->setAutoresizingMask(ui::FlexibleWidth);
  footer->addSubview(bind);
  footer->confirmButton = confirm;
  footer->bingingButton = bind;
  // Both buttons go to the same handler, so only the tags set in awakeFromNib tell the sender
  // apart.
  for (const auto& button : {confirm, bind})
    button->addTarget(footer.get(), &QVChangeDeviceFooterView::changDeviceClickButton, ui::ControlEvents::TouchUpInside);
  return {footer};
}

std::shared_ptr<QVChangeDeviceFooterView> QVChangeDeviceFooterView::createChangeDeviceFooterView() {
  return ui::Nib::loadAs<QVChangeDeviceFooterView>("QVChangeDeviceFooterView");
}

void QVChangeDeviceFooterView::awakeFromNib() {
  // If an outlet no longer locks, that button is simply left unstyled.
  if (auto confirm = confirmButton.lock()) {
    confirm->setTag(0);
    confirm->setCornerRadius(2);
  }
  if (auto bind = bingingButton.lock()) {
    bind->setTag(1);
    bind->setCornerRadius(2);
    bind->setBorderWidth(2);
    bind->setBorderColor(QVPalette::kSeparator);
  }
}

// The tag tells the buttons apart; neither does anything yet.
void QVChangeDeviceFooterView::changDeviceClickButton(ui::Button*) {}
