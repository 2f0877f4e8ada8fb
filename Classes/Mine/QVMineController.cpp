#include "QVMineController.h"

#include "ui/View.h"

QVMineController::QVMineController() { setTitle("我的"); }

void QVMineController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
