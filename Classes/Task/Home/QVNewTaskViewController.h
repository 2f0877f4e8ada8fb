#pragma once
// The tasks tab ("任务"). For now an empty screen with its title: the tab frame makes one as
// the root of tab 0.
#include "ui/ViewController.h"

class QVNewTaskViewController : public ui::ViewController {
 public:
  QVNewTaskViewController();
  void viewDidLoad() override;
};
