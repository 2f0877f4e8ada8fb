#pragma once
// The blood-pressure page ("血压管理"). A plain screen with its title until the meter and its charts land.
#include "ui/ViewController.h"

class BloodPressureController : public ui::ViewController {
 public:
  BloodPressureController();
  void viewDidLoad() override;
};
