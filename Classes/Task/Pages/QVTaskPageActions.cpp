/*
 * Loads a task's reminder list into a page's weakly held vector, retitles the page's reminder
 * button, and opens either the reminder list or the editor. Each successful query is remembered
 * per token and task in a process-wide map, which the App-layer process reset empties. A failed
 * query falls back to that remembered list, but only while the page's own list is still empty.
 */
#include "Task/Pages/QVTaskPageActions.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVListReply.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindRequest.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/ProcessReset.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

namespace QVTaskPageActions {

namespace {

// The last reminder list each task's page loaded, by user and task: a page whose own query fails
// keeps what an earlier page was told rather than offering to set reminders that exist.
std::map<std::string, std::vector<QVRemindModel>>& rememberedReminders() {
  // Allocated once and never deleted, so the map outlives static destruction; only the reset
  // registered below clears it.
  static auto* lists = new std::map<std::string, std::vector<QVRemindModel>>;
  return *lists;
}
// The bool exists only so that the reset registration runs during static initialisation.
const bool rememberedRemindersReset =
    fnd::registerProcessReset(fnd::ResetLayer::App, [] { rememberedReminders().clear(); });

void showReminders(const std::weak_ptr<std::vector<QVRemindModel>>& reminders, const std::weak_ptr<ui::Button>& button,
                   std::vector<QVRemindModel> loaded) {
  auto list = reminders.lock();
  if (!list) return;
  *list = std::move(loaded);
  // An empty list leaves the title as it was, so a title set by an earlier non-empty list stays.
  if (list->empty()) return;
  if (auto shown = button.lock()) shown->setTitle("更改提醒设置");
}

}  // namespace

void queryReminders(int taskID, std::weak_ptr<std::vector<QVRemindModel>> reminders,
                    std::weak_ptr<ui::Button> button) {
  // Keyed by token and task, so token "abc" and task 12 give "abc 12", and lists of different
  // accounts stay apart.
  const std::string key = QVAccount::currentToken() + " " + std::to_string(taskID);
  // No list is no proof of no reminders: what the page, or an earlier one, knew stays.
  auto failed = [reminders, button, key](const fnd::Json* reply) {
    // A reply that arrived but was refused shows its own message. A reply that succeeded without
    // rows, or no reply at all (null), shows the generic error instead.
    if (reply && !QVReplyStatus::succeeded(*reply))
      QVReplyStatus::showInfo(*reply, "查询失败");
    else
      ui::ProgressHUD::showError("查询失败", ui::ProgressHUDMaskType::Dark);
    auto list = reminders.lock();
    auto it = rememberedReminders().find(key);
    // The remembered list is applied only if the page has loaded nothing itself, so a fresher list
    // on the page is never overwritten.
    if (list && list->empty() && it != rememberedReminders().end()) showReminders(reminders, button, it->second);
  };
  QVRemindRequest::GETRemindsWithTaskID(
      taskID,
      [reminders, button, key, failed](const fnd::Json& reply, std::vector<QVRemindModel> loaded) {
        // A successful status without list rows is also treated as a failure.
        if (!QVReplyStatus::succeeded(reply) || !QVListReply::rows(reply)) return failed(&reply);
        // Copied into the map before `loaded` is moved into the page's list.
        rememberedReminders()[key] = loaded;
        showReminders(reminders, button, std::move(loaded));
      },
      [failed](const net::TaskPtr&, const net::Error&) { failed(nullptr); });
}

void openReminders(ui::ViewController& page, bool hasReminders, const Reminding& reminding) {
  auto nav = page.navigationController();
  if (!nav) return;
  // The reminder screens take an optional time; an empty string becomes none.
  const std::optional<std::string> time =
      reminding.time.empty() ? std::nullopt : std::optional<std::string>(reminding.time);
  // The caller decides which screen opens; this does not check the loaded list itself.
  if (hasReminders) {
    auto list = std::make_shared<QVRemindListController>();
    list->setTask_id(reminding.taskID);
    list->setTarget_id(reminding.targetID);
    list->setDays(reminding.days);
    list->setDefaultRemindTime(time);
    list->setRemind_msg(reminding.remindMsg);
    // Returns here so that the editor below is built only when there are no reminders.
    return nav->pushViewController(list, true);
  }
  auto editor = std::make_shared<QVRemindController>();
  editor->setTask_id(reminding.taskID);
  editor->setTarget_id(reminding.targetID);
  editor->setRemind_status(reminding.remindStatus);
  editor->setRemind_msg(reminding.remindMsg);
  editor->setDefaultRemindTime(time);
  editor->setDays(reminding.days);
  nav->pushViewController(editor, true);
}

}  // namespace QVTaskPageActions
