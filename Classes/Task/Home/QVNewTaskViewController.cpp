#include "QVNewTaskViewController.h"

#include "ui/View.h"

QVNewTaskViewController::QVNewTaskViewController() { setTitle("任务"); }

void QVNewTaskViewController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
