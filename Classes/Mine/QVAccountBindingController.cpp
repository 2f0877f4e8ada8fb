#include "QVAccountBindingController.h"

#include "ui/View.h"

QVAccountBindingController::QVAccountBindingController() { setTitle("账号绑定"); }

void QVAccountBindingController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
