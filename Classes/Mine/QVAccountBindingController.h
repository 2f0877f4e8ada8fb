#pragma once
// The account binding page ("账号绑定"). A plain screen with its title until phone and WeChat binding land.
#include "ui/ViewController.h"

class QVAccountBindingController : public ui::ViewController {
 public:
  QVAccountBindingController();
  void viewDidLoad() override;
};
