/*
 * Builds the partner row in code and registers it as its interface file. The shared row views come
 * from QVAddDeviceRowViews, and the state button is added at the right. awakeFromNib routes taps
 * on the logo, name, title and button to one method. That method only runs the block the page
 * sets. setDevice stores the record and fills the views.
 */
#include "Device/QVDeviceListCell.h"

#include "Core/QVDeviceRowViews.h"
#include "Core/QVPalette.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVDeviceListCell) {
  const double W = 375, H = QVDeviceListCell::kHeight;
  auto cell = std::make_shared<QVDeviceListCell>();
  cell->setFrame({0, 0, W, H});
  cell->setReuseIdentifier(QVDeviceListCell::kReuseIdentifier);
  cell->setBackgroundColor(ui::Color::white());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();

  // The logo, name and title views come from the core helper, which the partner row also uses.
  auto [icon, name, desc] = QVAddDeviceRowViews(*content, W);

  // W − 90 with a width of 75 leaves 15 on the right, and FlexibleLeftMargin keeps the button
  // pinned there.
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 90, 22, 75, 30}), "bindingBtn");
  button->titleLabel()->setFont(ui::Font::system(14));
  button->setCornerRadius(2);
  button->setClipsToBounds(true);
  button->setAutoresizingMask(ui::FlexibleLeftMargin);
  content->addSubview(button);
  QVAddDeviceRowLine(*content, W, H);

  cell->deviceIcon = icon;
  cell->deviceName = name;
  cell->deviceDesc = desc;
  cell->bindingBtn = button;
  return {cell};
}

void QVDeviceListCell::awakeFromNib() {
  // Each view gets its own recogniser, since one recogniser serves one view.
  for (const std::shared_ptr<ui::View>& view :
       {std::shared_ptr<ui::View>(deviceIcon.lock()), std::shared_ptr<ui::View>(deviceName.lock()),
        std::shared_ptr<ui::View>(deviceDesc.lock())}) {
    // Views whose outlet is gone get no tap.
    if (!view) continue;
    view->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVDeviceListCell::bindingBtnClick);
    view->addGestureRecognizer(tap);
  }
  if (auto button = bindingBtn.lock())
    button->addTarget(this, &QVDeviceListCell::bindingBtnClick, ui::ControlEvents::TouchUpInside);
}

void QVDeviceListCell::setDevice(QVDeviceModel device) {
  device_ = std::move(device);
  // Reads from the stored copy, which device() later returns.
  const QVDeviceModel& d = *device_;
  if (auto label = deviceName.lock()) label->setText(d.device_name);
  if (auto label = deviceDesc.lock()) label->setText(d.device_title);
  if (auto icon = deviceIcon.lock())
    net::setImageWithURL(icon, net::imageHost() + d.device_logo, ui::Image::named("ic_circle_default avatar"));
  if (auto button = bindingBtn.lock()) {
    // Only kNotBound shows "去绑定" in gold; every other status shows "已绑定" in the accent colour.
    const bool unbound = d.status == QVDeviceModel::kNotBound;
    button->setTitle(unbound ? "去绑定" : "已绑定", ui::ControlState::Normal);
    button->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
    button->setBackgroundColor(unbound ? QVPalette::kGold : QVPalette::kAccent);
  }
}

void QVDeviceListCell::bindingBtnClick() {
  // With no block set, a tap does nothing.
  if (bindingBtnDidSelected) bindingBtnDidSelected();
}
