#pragma once
// "关于Quovia": the application's icon and version ("Quovia <short version>"), laid out by its
// interface file ("QVAboutController").
#include <memory>

#include "ui/ViewController.h"

namespace ui {
class Label;
}

class QVAboutController : public ui::ViewController {
 public:
  QVAboutController();

  std::weak_ptr<ui::Label> VersionLabel;  // outlet

  void loadView() override;
  void viewDidLoad() override;
};
