#include "BloodPressureController.h"

#include "ui/View.h"

BloodPressureController::BloodPressureController() { setTitle("血压管理"); }

void BloodPressureController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
