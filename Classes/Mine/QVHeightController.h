#pragma once
// The height page ("身高") of the first-run profile wizard: a wheel of centimetres from 80 to 300,
// opening on 160, and the value shown large above it. Next hands the height, rounded up, to the
// weight page. Laid out by its interface file ("QVHeightController").
#include <memory>

#include "ui/PickerView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVHeightController : public ui::ViewController, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  QVHeightController();
  ~QVHeightController() override;

  // 0: a step of the wizard.
  int heightFrom = 0;
  void setHeightFrom(int value) { heightFrom = value; }

  // Centimetres picked.
  double height = kDefaultHeight;

  std::shared_ptr<ui::Label> showLabel;
  std::shared_ptr<ui::PickerView> heightPicker;
  // Outlet of the interface file.
  std::weak_ptr<ui::Button> heightNextBtn;

  static constexpr int kLeast = 80;
  static constexpr int kMost = 300;
  static constexpr double kDefaultHeight = 160;

  void loadView() override;
  void viewDidLoad() override;

  // Pushes the weight page with the height.
  void nextBtn();

  int pickerViewNumberOfComponents(ui::PickerView&) override { return 1; }
  int pickerViewNumberOfRows(ui::PickerView&, int) override { return kMost - kLeast + 1; }
  std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int) override;
  void pickerViewDidSelectRow(ui::PickerView&, int row, int) override;

 private:
  void showHeight();
};
