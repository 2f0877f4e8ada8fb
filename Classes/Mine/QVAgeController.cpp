#include "QVAgeController.h"

#include "QVHeightController.h"
#include "QVWizardPageLayout.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <cstdio>

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

BEXO_NIB(QVAgeController) {
  auto* page = dynamic_cast<QVAgeController*>(owner);
  auto picker = ui::Nib::outlet(std::make_shared<ui::PickerView>(ui::Rect{20, 190, 375 - 40, 216}), "datePicker");
  picker->setAutoresizingMask(ui::FlexibleWidth);
  auto layout = QVWizardPageLayout::make("你的生日是哪一天？", false, picker, "ageNextBtn");
  if (page) {
    page->datePicker = picker;
    page->ageNextBtn = layout.next;
    layout.next->addTarget(page, &QVAgeController::nextBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

QVAgeController::QVAgeController() { setTitle("年龄"); }
QVAgeController::~QVAgeController() = default;

void QVAgeController::loadView() { ui::Nib::loadView(*this, "QVAgeController"); }

void QVAgeController::viewDidLoad() {
  if (!datePicker) return;
  datePicker->setDataSource(this);
  datePicker->setDelegate(this);
  datePicker->reloadAllComponents();
  datePicker->selectRow(year_ - kFirstYear, 0);
  datePicker->selectRow(month_ - 1, 1);
  datePicker->selectRow(day_ - 1, 2);
}

int QVAgeController::pickerViewNumberOfRows(ui::PickerView&, int component) {
  switch (component) {
    case 0: return kLastYear - kFirstYear + 1;
    case 1: return year_ == kLastYear ? 1 : 12;
    case 2: return year_ == kLastYear ? 1 : daysInMonth(year_, month_);
    default: return 0;
  }
}

std::optional<std::string> QVAgeController::pickerViewTitleForRow(ui::PickerView&, int row, int component) {
  static constexpr const char* kUnits[] = {"年", "月", "日"};
  if (component < 0 || component > 2) return std::nullopt;
  return std::to_string(row + (component == 0 ? kFirstYear : 1)) + kUnits[component];
}

void QVAgeController::pickerViewDidSelectRow(ui::PickerView& picker, int, int) {
  // The month and day wheels depend on the wheels before them; their reload keeps the picked
  // row where it still exists and takes the last one otherwise.
  year_ = kFirstYear + picker.selectedRowInComponent(0);
  picker.reloadComponent(1);
  month_ = 1 + picker.selectedRowInComponent(1);
  picker.reloadComponent(2);
  day_ = 1 + picker.selectedRowInComponent(2);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year_, month_, day_);
  ageValue = text;
}

void QVAgeController::nextBtnClick() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("age", ageValue.empty() ? kDefaultBirthday : ageValue);
  defaults.synchronize();
  auto height = std::make_shared<QVHeightController>();
  height->setHeightFrom(0);
  height->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(height, true);
}
