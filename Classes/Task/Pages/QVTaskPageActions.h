#pragma once
// What the common and the sport task pages share of their reminder button (their reward row,
// menu and quit are QVRewardRow, QVTaskMenu and QVTaskQuit). A refusal shows its "msg"
// (QVReplyStatus); nothing here keeps a page alive: a page hands in weak holds of its members
// (QVTaskOverlay::heldBy).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/Home/QVRemindModel.h"
#include "foundation/Json.h"

namespace ui {
class Button;
class ViewController;
}  // namespace ui

namespace QVTaskPageActions {

// GET the task's reminders. A status-0 list goes to `reminders`, and once it holds any,
// `button` reads "更改提醒设置" (kept when they go later); otherwise "msg" or "查询失败".
void queryReminders(int taskID, std::weak_ptr<std::vector<QVRemindModel>> reminders,
                    std::weak_ptr<ui::Button> button);

// What the reminder screens are handed.
struct Reminding {
  int taskID = 0;
  int targetID = 0;
  int remindStatus = 0;
  std::string remindMsg;
  std::string days;
  std::string time;  // the task's default reminder time; empty: none
};

// The reminder button: the reminder list when the task has reminders, else the editor.
void openReminders(ui::ViewController& page, bool hasReminders, const Reminding& reminding);

}  // namespace QVTaskPageActions
