#include "QVHeightController.h"

#include "QVWeightController.h"
#include "UIColorExtension.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using UIColorExtension::getColor;

}  // namespace

BEXO_NIB(QVHeightController) {
  auto* page = dynamic_cast<QVHeightController*>(owner);
  const double W = 375, H = 667;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto prompt = std::make_shared<ui::Label>(ui::Rect{0, 130, W, 30});
  prompt->setText("你的身高是多少？");
  prompt->setFont(ui::Font::system(18));
  prompt->setTextColor(getColor("333333"));
  prompt->setTextAlignment(ui::TextAlignment::Center);
  prompt->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(prompt);

  auto value = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 176, W, 40}), "showLabel");
  value->setFont(ui::Font::system(20));
  value->setTextColor(getColor("7c59c4"));
  value->setTextAlignment(ui::TextAlignment::Center);
  value->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(value);

  auto picker = ui::Nib::outlet(std::make_shared<ui::PickerView>(ui::Rect{(W - 160) / 2, 226, 160, 216}),
                                "heightPicker");
  picker->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  root->addSubview(picker);

  auto next = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, H - 150, W - 80, 44}), "heightNextBtn");
  next->setTitle("下一步");
  next->setTitleColor(ui::Color::white());
  next->titleLabel()->setFont(ui::Font::system(17));
  next->setBackgroundColor(getColor("7c59c4"));
  next->setCornerRadius(22);
  next->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(next);

  if (page) {
    page->showLabel = value;
    page->heightPicker = picker;
    page->heightNextBtn = next;
    next->addTarget(page, &QVHeightController::nextBtn, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

QVHeightController::QVHeightController() { setTitle("身高"); }
QVHeightController::~QVHeightController() = default;

void QVHeightController::loadView() { ui::Nib::loadView(*this, "QVHeightController"); }

void QVHeightController::viewDidLoad() {
  if (heightPicker) {
    heightPicker->setDataSource(this);
    heightPicker->setDelegate(this);
    heightPicker->reloadAllComponents();
    heightPicker->selectRow(int(height) - kLeast, 0);
  }
  showHeight();
}

std::optional<std::string> QVHeightController::pickerViewTitleForRow(ui::PickerView&, int row, int) {
  return std::to_string(kLeast + row);
}

void QVHeightController::pickerViewDidSelectRow(ui::PickerView&, int row, int) {
  height = kLeast + row;
  showHeight();
}

void QVHeightController::showHeight() {
  if (!showLabel) return;
  char text[48];
  std::snprintf(text, sizeof text, "%.fcm", height);
  showLabel->setText(text);
}

void QVHeightController::nextBtn() {
  auto weight = std::make_shared<QVWeightController>();
  weight->setHeight(int(std::ceil(height)));
  weight->setWeightFrom(0);
  weight->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(weight, true);
}
