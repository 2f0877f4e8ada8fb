#pragma once
// The weight page ("体重"): kilograms from 20 to 300 on a level ruler. Mode `weightFrom` 0: the
// last step of the first-run profile wizard, opening on 50; next pushes the habit picker and sends
// the whole profile (POST "/rest/3.0/user/info/health/"). Mode 1: a single-field editor opening on
// the stored weight (the user default "weight", else the account's); leaving after the ruler moved
// hands "%d" of the weight to the return block and saves it (PUT "/rest/3.0/user/info/"
// "weight"); a refused or lost save shows why and hands the stored weight back. Laid out by its
// interface file ("QVWeightController").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Mine/Ruler/QVRuler.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVWeightController : public ui::ViewController, public QVRulerDelegate {
 public:
  QVWeightController();
  ~QVWeightController() override;

  void setWeightFrom(int value) { weightFrom = value; }
  int mode() const { return weightFrom; }
  // Centimetres, handed over by the height step.
  void setHeight(int value) { height = value; }
  int handedHeight() const { return height; }
  // Kilograms picked.
  int pickedWeight() const { return weight; }
  void returnWeightString(std::function<void(const std::string&)> block) { returnWeightBlock = std::move(block); }
  const std::function<void(const std::string&)>& returnBlock() const { return returnWeightBlock; }

  static constexpr int kLeast = 20;
  static constexpr int kMost = 300;
  static constexpr int kDefaultWeight = 50;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void QVRuler(QVRulerScrollView& rulerScrollView) override;
  // Pushes the habit picker, then posts the profile; on status 0 the height and weight are
  // stored as decimal text, else "上传用户信息失败" shows. The picker does not wait for it.
  void nextBtnClick();

 private:
  friend std::vector<ui::NibObject> buildWeightPage(ui::Responder* owner);

  int weightFrom = 0;
  int height = 0;
  int weight = kDefaultWeight;
  std::function<void(const std::string&)> returnWeightBlock;

  std::shared_ptr<ui::Label> showLabel;
  std::shared_ptr<::QVRuler> ruler;
  // Outlets of the interface file: the top constraint is the prompt's distance from the top.
  double topConstraint = 0;
  std::weak_ptr<ui::Button> weightNextBtn;
  int opening_ = kDefaultWeight;
};
