#pragma once
// The weight page ("体重"), the last step of the first-run profile wizard before the habit
// picker: a wheel of kilograms from 20 to 300, opening on 50. Next pushes the habit picker and
// sends the whole profile (POST "/rest/3.0/user/info/health/"). Laid out by its interface file
// ("QVWeightController").
#include <memory>

#include "ui/PickerView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVWeightController : public ui::ViewController, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  QVWeightController();
  ~QVWeightController() override;

  // 0: a step of the wizard.
  int weightFrom = 0;
  void setWeightFrom(int value) { weightFrom = value; }
  // Centimetres, handed over by the height page.
  int height = 0;
  void setHeight(int value) { height = value; }
  // Kilograms picked.
  int weight = kDefaultWeight;

  std::shared_ptr<ui::Label> showLabel;
  std::shared_ptr<ui::PickerView> weightPicker;
  // Outlet of the interface file.
  std::weak_ptr<ui::Button> weightNextBtn;

  static constexpr int kLeast = 20;
  static constexpr int kMost = 300;
  static constexpr int kDefaultWeight = 50;

  void loadView() override;
  void viewDidLoad() override;

  // Pushes the habit picker, then posts the profile. Any reply stores "height" and "weight" as
  // decimal text; a failed post shows "上传用户信息失败". The picker does not wait for it.
  void nextBtnClick();

  int pickerViewNumberOfComponents(ui::PickerView&) override { return 1; }
  int pickerViewNumberOfRows(ui::PickerView&, int) override { return kMost - kLeast + 1; }
  std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int) override;
  void pickerViewDidSelectRow(ui::PickerView&, int row, int) override;

 private:
  void showWeight();
};
