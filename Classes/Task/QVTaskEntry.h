#pragma once
// What the task subsystem offers the others: the task picker, and what a partner page bound from a
// task's data-source page needs to tell it. Nothing else of Task/ is theirs to include.
#include <memory>

namespace ui {
class ViewController;
}

// Posted with {"devicename", "device_id"} after a partner was bound from a task's data-source page.
inline constexpr const char* kTaskSourceDeviceListNotification = "TaskSourceDeviceListNotification";

// The habit picker, the last page of the first-run profile wizard.
std::shared_ptr<ui::ViewController> QVMakeTaskPicker();

// Whether `page` is a task's data-source page ("选择数据来源").
bool QVIsTaskDataSourcePage(const ui::ViewController* page);
