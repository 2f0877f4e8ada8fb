/*
 * Two chained requests rebuild a signed-in user's reminder notifications: first the joined task
 * list, then one reminder request per task, each answered on its own. The token read at the start
 * is carried through both closures, and every reply is checked against the current token before it
 * schedules anything.
 */
#include "Task/Home/QVRemindRestore.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Home/QVRemindRequest.h"
#include "Task/Home/QVTaskUserModel.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

// A reply that comes after its user signed out has nothing left to schedule for.
bool stillSignedIn(const std::string& token) { return !token.empty() && QVAccount::currentToken() == token; }

// Each reminder that is on is cleared by its key before it is scheduled, because scheduling only
// adds. A second restore therefore leaves one set per reminder, not two.
void scheduleRemindsOfTask(int taskID, const std::string& token) {
  QVRemindRequest::GETRemindsWithTaskID(
      taskID,
      [token](const fnd::Json& reply, std::vector<QVRemindModel> reminds) {
        if (!stillSignedIn(token) || !QVReplyStatus::succeeded(reply)) return;
        for (const QVRemindModel& remind : reminds) {
          // The text status goes through fnd::intValue, and only a value of 1 counts as on.
          if (fnd::intValue(fnd::Json(remind.status)) != 1) continue;
          QVRemindNotification::removeLocalNotification(remind.ct);
          // voiceID -1 changes nothing. storedTime is passed rather than time(), since scheduling
          // reads the raw digits.
          QVRemindNotification::scheduleNotificationWithTaskID(remind.task_id, -1, remind.days, remind.ct, remind.msg,
                                                               remind.storedTime());
        }
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

}  // namespace

void QVRemindRestore::scheduleRemindsOfSignedInUser() {
  // Read once here, so a sign-out or a different sign-in before a reply arrives makes
  // stillSignedIn fail for that reply.
  const std::string token = QVAccount::currentToken();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/", {{"token", token}}, true, true, true,
      [token](const net::TaskPtr&, const fnd::Json& reply) {
        if (!stillSignedIn(token) || !QVReplyStatus::succeeded(reply)) return;
        const fnd::Json* tasks = fnd::member(QVReplyStatus::result(reply), "tasks");
        if (!tasks) return;
        for (const QVTaskUserModel& task : fnd::mapArray<QVTaskUserModel>(*tasks)) scheduleRemindsOfTask(task.task_id, token);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}
