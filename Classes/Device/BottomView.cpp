/*
 * Builds the one-button bar in code under the interface name "BottomView" and passes a tap on its
 * button to the delegate. The builder makes the view, registers the button as the
 * "linkingDeviceBtn" outlet and wires its tap. CreatBottomView loads the bar through ui::Nib, and
 * awakeFromNib then colours the button with the accent.
 */
#include "Device/BottomView.h"

#include "Device/BloodPressureColors.h"
#include "ui/Application.h"
#include "ui/Label.h"

BEXO_NIB(BottomView) {
  const double W = ui::Application::screenSize().width;
  auto v = std::make_shared<BottomView>(ui::Rect{0, 0, W, BottomView::kHeight});
  v->setBackgroundColor(ui::Color::white());
  v->setAutoresizingMask(ui::FlexibleWidth);
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{15, 5, W - 30, 39}), "linkingDeviceBtn");
  button->setTitle("链接设备");
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setBorderWidth(1);
  button->setCornerRadius(4);
  button->setAutoresizingMask(ui::FlexibleWidth);
  v->addSubview(button);
  v->linkingDeviceBtn = button;
  // The tap comes back to linkingDeviceBtnClick on this same view, which forwards it to the
  // delegate.
  button->addTarget(v.get(), &BottomView::linkingDeviceBtnClick, ui::ControlEvents::TouchUpInside);
  return {v};
}

BottomView::BottomView() = default;
BottomView::BottomView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<BottomView> BottomView::CreatBottomView() { return ui::Nib::loadAs<BottomView>("BottomView"); }

void BottomView::awakeFromNib() {
  // The button is held weakly; if it is gone, the bar keeps its unstyled look.
  auto button = linkingDeviceBtn.lock();
  if (!button) return;
  button->setBorderColor(BloodPressureColors::kAccent);
  button->setBackgroundColor(BloodPressureColors::kAccent);
}

void BottomView::linkingDeviceBtnClick(ui::Button* sender) {
  auto d = delegate.lock();
  // A lost delegate or a null sender makes the tap do nothing.
  if (d && sender) d->bottomView(*this, *sender);
}
