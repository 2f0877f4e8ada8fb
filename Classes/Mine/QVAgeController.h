#pragma once
// The birthday page ("年龄") of the first-run profile wizard: three wheels (year, month, day)
// from 1916-01-01 to 2011-01-01, opening on 1986-06-06. Next stores the birthday under the user
// default "age" as "yyyyMMdd" text (the profile post sends it as "birthday") and goes on
// to the height page. Laid out by its interface file ("QVAgeController").
#include <memory>
#include <string>

#include "ui/PickerView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
}

class QVAgeController : public ui::ViewController, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  QVAgeController();
  ~QVAgeController() override;

  // 0: a step of the wizard.
  int ageFrom = 0;
  void setAgeFrom(int value) { ageFrom = value; }

  // The picked date as "yyyyMMdd"; empty until the wheels are turned.
  std::string ageValue;

  std::shared_ptr<ui::PickerView> datePicker;
  // Outlet of the interface file.
  std::weak_ptr<ui::Button> ageNextBtn;

  static constexpr const char* kDefaultBirthday = "19860606";
  static constexpr int kFirstYear = 1916;
  static constexpr int kLastYear = 2011;  // only its 1 January

  void loadView() override;
  void viewDidLoad() override;

  // Stores the birthday and pushes the height page.
  void nextBtnClick();

  int pickerViewNumberOfComponents(ui::PickerView&) override { return 3; }
  int pickerViewNumberOfRows(ui::PickerView&, int component) override;
  std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int component) override;
  void pickerViewDidSelectRow(ui::PickerView&, int row, int component) override;

 private:
  int year_ = 1986, month_ = 6, day_ = 6;
};
