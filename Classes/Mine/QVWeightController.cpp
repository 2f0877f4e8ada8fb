#include "QVWeightController.h"

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "QVSelectController.h"
#include "QVWizardPageLayout.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <string>

BEXO_NIB(QVWeightController) {
  auto* page = dynamic_cast<QVWeightController*>(owner);
  auto picker = ui::Nib::outlet(std::make_shared<ui::PickerView>(ui::Rect{(375 - 160) / 2, 226, 160, 216}),
                                "weightPicker");
  picker->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  auto layout = QVWizardPageLayout::make("你的体重是多少？", true, picker, "weightNextBtn");
  if (page) {
    page->showLabel = layout.valueLabel;
    page->weightPicker = picker;
    page->weightNextBtn = layout.next;
    layout.next->addTarget(page, &QVWeightController::nextBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

QVWeightController::QVWeightController() { setTitle("体重"); }
QVWeightController::~QVWeightController() = default;

void QVWeightController::loadView() { ui::Nib::loadView(*this, "QVWeightController"); }

void QVWeightController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::white());
  if (weightPicker) {
    weightPicker->setDataSource(this);
    weightPicker->setDelegate(this);
    weightPicker->reloadAllComponents();
    weightPicker->selectRow(weight - kLeast, 0);
  }
  showWeight();
}

std::optional<std::string> QVWeightController::pickerViewTitleForRow(ui::PickerView&, int row, int) {
  return std::to_string(kLeast + row);
}

void QVWeightController::pickerViewDidSelectRow(ui::PickerView&, int row, int) {
  weight = kLeast + row;
  showWeight();
}

void QVWeightController::showWeight() {
  if (showLabel) showLabel->setText(std::to_string(weight) + "kg");
}

void QVWeightController::nextBtnClick() {
  // Reading the view loads it, so the picker's label request goes out now.
  auto picker = std::make_shared<QVSelectController>();
  picker->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(picker, true);

  auto& defaults = fnd::UserDefaults::standard();
  const fnd::Json params = {{"token", QVAccount::currentToken()},
                            {"sex", defaults.stringForKey("sex").value_or("")},
                            {"birthday", defaults.stringForKey("age").value_or("")},
                            {"height", height},
                            {"weight", weight}};
  // The values, not the page: the wizard has moved on when the reply comes.
  const std::string heightText = std::to_string(height), weightText = std::to_string(weight);
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/info/health/", params, true, true, true,
      [heightText, weightText](const net::TaskPtr&, const fnd::Json&) {
        auto& stored = fnd::UserDefaults::standard();
        stored.setString("height", heightText);
        stored.setString("weight", weightText);
        stored.synchronize();
      },
      [](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError("上传用户信息失败", ui::ProgressHUDMaskType::Dark);
      });
}
