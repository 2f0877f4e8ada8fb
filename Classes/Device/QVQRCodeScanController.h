#pragma once
// The code scanner ("扫一扫"). A plain screen with its title and the back button until the
// camera scanner lands; the discovery tab presents it in a navigation controller of its own.
#include "ui/ViewController.h"

class QVQRCodeScanController : public ui::ViewController {
 public:
  QVQRCodeScanController();
  void viewDidLoad() override;
  void back();  // closes the scanner without a result
};
