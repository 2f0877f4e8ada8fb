/*
 * Makes the task picker as a new select controller, and tells a data-source page apart from other
 * pages by its dynamic type.
 */
#include "Task/QVTaskEntry.h"

#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Select/QVSelectController.h"

std::shared_ptr<ui::ViewController> QVMakeTaskPicker() { return std::make_shared<QVSelectController>(); }

bool QVIsTaskDataSourcePage(const ui::ViewController* page) {
  return dynamic_cast<const QVTaskDataSourceController*>(page) != nullptr;
}
