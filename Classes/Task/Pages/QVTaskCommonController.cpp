#include "QVTaskCommonController.h"

#include "ui/View.h"

QVTaskCommonController::QVTaskCommonController() = default;

void QVTaskCommonController::setTaskUserModel(const QVTaskUserModel& model) {
  taskUserModel_ = model;
  setTitle(model.task_name);
}

void QVTaskCommonController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
