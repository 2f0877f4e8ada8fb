/*
 * Implements QVTaskQuit. ask presents the confirmation alert, and its "确定" calls send. send lets
 * one PUT run at a time and collects the reminders' notification keys. On success it cancels those
 * notifications, shows the HUD and pops the page after kPopSeconds. The alert reaches this object
 * through QVTaskOverlay::heldBy, so this must be a member of the page.
 */
#include "Task/Pages/QVTaskQuit.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Pages/QVTaskOverlay.h"
#include "foundation/RunLoop.h"
#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

namespace {
// Seconds between the "任务已终止" HUD and popping the page.
constexpr double kPopSeconds = 1.5;
}

QVTaskQuit::QVTaskQuit(std::string failureText) : failureText_(std::move(failureText)) {}

void QVTaskQuit::ask(ui::ViewController& page, std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID,
                     int targetID) {
  auto alert = std::make_shared<ui::AlertController>("提示", "您确定要终止任务吗？", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  alert->addAction(ui::AlertAction::make(
      "确定", ui::AlertActionStyle::Default,
      fnd::weakly(QVTaskOverlay::heldBy(page, this),
                  [weakPage = std::weak_ptr<ui::ViewController>(page.shared()), reminders, taskID, targetID](
                      const auto& quit, ui::AlertAction&) { quit->send(weakPage, reminders, taskID, targetID); })));
  page.presentViewController(alert, true);
}

// The server first: the reminders' notifications go, and the page with them, only once the quit
// was taken.
void QVTaskQuit::send(std::weak_ptr<ui::ViewController> page, std::weak_ptr<const std::vector<QVRemindModel>> reminders,
                      int taskID, int targetID) {
  auto pass = gate_.enter();
  // A quit in flight makes a second confirmation return here.
  if (!pass) return;
  // Taken now: a quit the server takes must silence the task even if the user left the page.
  std::vector<std::string> keys;
  // A released list leaves keys empty, so no notification is cancelled.
  if (auto list = reminders.lock())
    for (const auto& remind : *list) keys.push_back(remind.ct);
  // Both IDs are sent as numbers alongside the current account token.
  fnd::Json params = {{"task_id", taskID}, {"target_id", targetID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::PUTWithPath(
      "/rest/3.0/task/user/", params, true, true, true,
      [page, keys = std::move(keys), pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "操作失败");
        // Reached only after success, using the keys captured by value, so this runs even when the
        // page has gone.
        for (const auto& key : keys) QVRemindNotification::removeLocalNotification(key);
        ui::ProgressHUD::showImage(ui::Image::named("aaaaa"), "任务已终止", ui::ProgressHUDMaskType::Dark);
        // The page is held weakly, so a page the user already left is not popped; the pass stays
        // captured until then.
        fnd::dispatchAfter(kPopSeconds, fnd::weakly(page, [pass](const auto& shown) {
          if (auto nav = shown->navigationController()) nav->popViewController(true);
        }));
      },
      [pass, failure = failureText_](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(failure, ui::ProgressHUDMaskType::Dark);
      });
}
