#pragma once
// The discovery tab ("发现"). For now an empty screen with its title: the tab frame makes one
// as the root of tab 2.
#include "ui/ViewController.h"

class QVNewDiscoveryController : public ui::ViewController {
 public:
  QVNewDiscoveryController();
  void viewDidLoad() override;
};
