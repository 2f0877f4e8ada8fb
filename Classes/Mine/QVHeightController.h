#pragma once
// The height page ("身高"): centimetres from 80 to 300 on an upright ruler, the value shown large
// beside it. Mode `heightFrom` 0: a step of the first-run profile wizard, opening on 160; next
// hands the height, rounded up, to the weight page. Mode 1: a single-field editor opening on the
// stored height (the user default "height", else the account's); leaving after the ruler moved
// hands "%d" of the height to the return block and saves it (PUT "/rest/3.0/user/info/"
// "height"); a refused or lost save shows why and hands the stored height back. Laid out by its
// interface file ("QVHeightController").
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

class QVHeightController : public ui::ViewController, public QVRulerDelegate {
 public:
  QVHeightController();
  ~QVHeightController() override;

  void setHeightFrom(int value) { heightFrom = value; }
  int mode() const { return heightFrom; }
  void returnHeightString(std::function<void(const std::string&)> block) { returnHeightBlcok = std::move(block); }
  const std::function<void(const std::string&)>& returnBlock() const { return returnHeightBlcok; }
  // The ruler's last value, in centimetres.
  double pickedHeight() const { return height; }

  static constexpr int kLeast = 80;
  static constexpr int kMost = 300;
  static constexpr double kDefaultHeight = 160;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void QVRuler(QVRulerScrollView& rulerScrollView) override;
  // Pushes the weight page with the height.
  void nextBtn();

 private:
  friend std::vector<ui::NibObject> buildHeightPage(ui::Responder* owner);

  int heightFrom = 0;
  double height = kDefaultHeight;
  std::function<void(const std::string&)> returnHeightBlcok;

  std::shared_ptr<ui::Label> showLabel;
  std::shared_ptr<::QVRuler> ruler;
  // Outlets of the interface file: the top constraint is the prompt's distance from the top.
  double topConstraint = 0;
  std::weak_ptr<ui::Button> heightNextBtn;
  int opening_ = int(kDefaultHeight);
};
