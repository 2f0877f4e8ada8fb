#pragma once
// The birthday page ("年龄"): a date picker from 1916-01-01 to 2011-01-01. Mode `ageFrom` 0: a
// step of the first-run profile wizard, opening on 1986-06-06; next stores the birthday under the
// user default "age" as "yyyyMMdd" text (the profile post sends it as "birthday") and goes on to
// the height page. Mode 1: a single-field editor opening on `myAgeString`; leaving after a change
// hands the new text to the return block and saves it (PUT "/rest/3.0/user/info/" "birthday"); a
// refused or lost save shows why and hands the stored birthday back. Laid out by its interface
// file ("QVAgeController").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class DatePicker;
}  // namespace ui

class QVAgeController : public ui::ViewController {
 public:
  QVAgeController();
  ~QVAgeController() override;

  void setAgeFrom(int value) { ageFrom = value; }
  int mode() const { return ageFrom; }
  // Editor mode: the birthday ("yyyyMMdd") to start from.
  void setMyAgeString(std::string value) { myAgeString = std::move(value); }
  const std::string& startingBirthday() const { return myAgeString; }
  void returnAgeSting(std::function<void(const std::string&)> block) { returnAgeBlock = std::move(block); }
  const std::function<void(const std::string&)>& returnBlock() const { return returnAgeBlock; }

  static constexpr const char* kDefaultBirthday = "19860606";
  static constexpr const char* kMinimumBirthday = "19160101";
  static constexpr const char* kMaximumBirthday = "20110101";

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void datePickerValueChanged();
  // Stores the birthday and pushes the height page.
  void nextBtnClick();

 private:
  friend std::vector<ui::NibObject> buildAgePage(ui::Responder* owner);

  int ageFrom = 0;
  std::string myAgeString;
  // The picked date as "yyyyMMdd"; empty until the picker changes.
  std::string ageValue;
  std::function<void(const std::string&)> returnAgeBlock;

  std::shared_ptr<ui::DatePicker> datePicker;
  // Outlet of the interface file.
  std::weak_ptr<ui::Button> ageNextBtn;
};
