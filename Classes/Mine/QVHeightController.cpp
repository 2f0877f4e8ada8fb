#include "QVHeightController.h"

#include "QVWeightController.h"
#include "QVWizardPageLayout.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <cmath>
#include <cstdio>
#include <string>

BEXO_NIB(QVHeightController) {
  auto* page = dynamic_cast<QVHeightController*>(owner);
  auto picker = ui::Nib::outlet(std::make_shared<ui::PickerView>(ui::Rect{(375 - 160) / 2, 226, 160, 216}),
                                "heightPicker");
  picker->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  auto layout = QVWizardPageLayout::make("你的身高是多少？", true, picker, "heightNextBtn");
  if (page) {
    page->showLabel = layout.valueLabel;
    page->heightPicker = picker;
    page->heightNextBtn = layout.next;
    layout.next->addTarget(page, &QVHeightController::nextBtn, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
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
