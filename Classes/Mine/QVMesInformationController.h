#pragma once
// The message list ("消息"). For now an empty screen with its title; opened by push routing
// (the user default "infoAndCoin" set) it shows a close button that clears the flag and
// dismisses the list.
#include "ui/ViewController.h"

class QVMesInformationController : public ui::ViewController {
 public:
  QVMesInformationController();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The close button's action.
  void closeBtnClick();
};
