#include "QVRemindRestore.h"

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "QVRemindNotification.h"
#include "QVRemindRequest.h"
#include "QVTaskReplyStatus.h"
#include "QVTaskUserModel.h"

#include <nlohmann/json.hpp>

namespace {

void scheduleRemindsOfTask(int taskID) {
  QVRemindRequest::GETRemindsWithTaskID(
      taskID,
      [](const fnd::Json& reply, std::vector<QVRemindModel> reminds) {
        if (!QVTaskReplyStatus::succeeded(reply)) return;
        for (const QVRemindModel& remind : reminds) {
          if (fnd::intValue(fnd::Json(remind.status)) != 1) continue;
          QVRemindNotification::removeLocalNotification(remind.ct);
          QVRemindNotification::scheduleNotificationWithTaskID(remind.task_id, -1, remind.days, remind.ct, remind.msg,
                                                               remind.storedTime());
        }
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

}  // namespace

void QVRemindRestore::scheduleRemindsOfSignedInUser() {
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/", {{"token", QVAccount::currentToken()}}, true, true, true,
      [](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVTaskReplyStatus::succeeded(reply)) return;
        const fnd::Json* result = fnd::member(reply, "result");
        const fnd::Json* tasks = result ? fnd::member(*result, "tasks") : nullptr;
        if (!tasks) return;
        for (const QVTaskUserModel& task : fnd::mapArray<QVTaskUserModel>(*tasks)) scheduleRemindsOfTask(task.task_id);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}
