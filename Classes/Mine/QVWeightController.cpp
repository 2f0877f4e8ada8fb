#include "QVWeightController.h"

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "QVSelectController.h"
#include "UIColorExtension.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using UIColorExtension::getColor;

}  // namespace

BEXO_NIB(QVWeightController) {
  auto* page = dynamic_cast<QVWeightController*>(owner);
  const double W = 375, H = 667;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto prompt = std::make_shared<ui::Label>(ui::Rect{0, 130, W, 30});
  prompt->setText("你的体重是多少？");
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
                                "weightPicker");
  picker->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  root->addSubview(picker);

  auto next = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{40, H - 150, W - 80, 44}), "weightNextBtn");
  next->setTitle("下一步");
  next->setTitleColor(ui::Color::white());
  next->titleLabel()->setFont(ui::Font::system(17));
  next->setBackgroundColor(getColor("7c59c4"));
  next->setCornerRadius(22);
  next->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(next);

  if (page) {
    page->showLabel = value;
    page->weightPicker = picker;
    page->weightNextBtn = next;
    next->addTarget(page, &QVWeightController::nextBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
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
  auto account = QVAccount::accountFromSandBox();
  const fnd::Json params = {{"token", account ? account->token : ""},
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
