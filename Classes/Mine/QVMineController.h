#pragma once
// The me tab ("我的"). For now an empty screen with its title: the tab frame makes one as the
// root of tab 3 and keeps its badge itself.
#include "ui/ViewController.h"

class QVMineController : public ui::ViewController {
 public:
  QVMineController();
  void viewDidLoad() override;
};
