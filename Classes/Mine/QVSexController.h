#pragma once
// The sex page ("性别"). Mode `from` 0: a step of the first-run profile wizard; a tap stores the
// choice ("1" male, "0" female) under the user default "sex" and goes on to the birthday page.
// Mode 1: a single-field editor; a tap hands "男" or "女" to the return block at once, and
// leaving saves the code (PUT "/rest/3.0/user/info/" "sex"); a refused or lost save shows why and
// hands the stored sex back to the block. Laid out by its interface file ("QVSexController").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class QVSexController : public ui::ViewController {
 public:
  QVSexController();

  void setFrom(int value) { from = value; }
  int mode() const { return from; }
  void returnString(std::function<void(const std::string&)> block) { returnSexBlock = std::move(block); }
  const std::function<void(const std::string&)>& returnBlock() const { return returnSexBlock; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void sexClick(ui::Button* sender);

 private:
  friend std::vector<ui::NibObject> buildSexPage(ui::Responder* owner);

  int from = 0;
  // Editor mode: the code picked ("1" or "0"); empty until a button is tapped.
  std::string sexString;
  std::function<void(const std::string&)> returnSexBlock;

  // Outlets of the interface file; the tag is the sex code (1 male, 0 female).
  std::weak_ptr<ui::Button> maleBtn;
  std::weak_ptr<ui::Button> femaleBtn;
  std::weak_ptr<ui::View> maleView;
  std::weak_ptr<ui::View> femaleView;
  std::weak_ptr<ui::Button> selectedButton;
};
