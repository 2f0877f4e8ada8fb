#pragma once
// The sex page ("性别"): two buttons that store the choice ("1" male, "0" female) under the user
// default "sex", and the page's mode (`from`: 0 a step of the first-run profile wizard, whose tap
// goes on to the birthday page; 1 a single-field editor). Laid out by its interface file
// ("QVSexController").
#include <memory>

#include "ui/ViewController.h"

namespace ui {
class Button;
}

class QVSexController : public ui::ViewController {
 public:
  QVSexController();

  int from = 0;
  void setFrom(int value) { from = value; }

  // Outlets of the interface file; the tag is the sex code (1 male, 0 female).
  std::weak_ptr<ui::Button> maleBtn;
  std::weak_ptr<ui::Button> femaleBtn;

  void loadView() override;
  void viewWillAppear(bool animated) override;

  void sexClick(ui::Button* sender);
};
