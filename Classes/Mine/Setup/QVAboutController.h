#pragma once
// "关于Quovia": the application's icon and version ("Quovia <short version>"), laid out by its
// interface file ("QVAboutController").
#include <memory>
#include <vector>

#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Label;
}

class QVAboutController : public ui::ViewController {
 public:
  QVAboutController();

  void loadView() override;
  void viewDidLoad() override;

 private:
  friend std::vector<ui::NibObject> buildAboutPage(ui::Responder* owner);

  std::weak_ptr<ui::Label> VersionLabel;  // outlet
};
