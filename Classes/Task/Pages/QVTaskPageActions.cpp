#include "Task/Pages/QVTaskPageActions.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIColorExtension.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Home/QVRemindRequest.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

namespace QVTaskPageActions {

namespace {

constexpr double kRewardCoverSeconds = 2;
constexpr int kStatusCoinsTaken = 450206;
constexpr double kQuitPopSeconds = 1.5;

}  // namespace

void claimCoins(QVRequestGate& gate, int taskID, const fnd::Json& record,
                std::function<void(std::optional<int> added)> taken) {
  auto pass = gate.enter();
  if (!pass) return;
  fnd::Json params = {{"task_id", std::to_string(taskID)},
                      {"target_id", fnd::textValue(record, "t")},
                      {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/coin/", params, true, true, true,
      [pass, taken = std::move(taken)](const net::TaskPtr&, const fnd::Json& reply) {
        if (fnd::intValue(reply, "status") == kStatusCoinsTaken) {
          QVReplyStatus::showInfo(reply);
          return taken(std::nullopt);
        }
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "网络不给力");
        const fnd::Json* result = fnd::member(reply, "result");
        taken(result ? int(fnd::intValue(*result, "cn")) : 0);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Dark); });
}

std::shared_ptr<ui::View> showRewardCover(const std::string& identifier, const std::string& text, double fontSize) {
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  auto cover = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), identifier);
  cover->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  const double width = 260, height = 223;
  auto picture = std::make_shared<ui::ImageView>(ui::Rect{(W - width) / 2, (H - height) / 2 - 64, width, height});
  picture->setImage(ui::Image::named("ic_popup "));
  auto words = std::make_shared<ui::Label>(ui::Rect{40, height - 55, width - 70, 40});
  words->setFont(ui::Font::system(fontSize));
  words->setTextColor(ui::Color::white());
  words->setTextAlignment(ui::TextAlignment::Center);
  words->setText(text);
  picture->addSubview(words);
  cover->addSubview(picture);

  // Only the cover goes; neither it nor its page is kept for it.
  std::weak_ptr<ui::View> weakCover = cover;
  auto takeAway = [weakCover] {
    if (auto shown = weakCover.lock()) shown->removeFromSuperview();
  };
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction([takeAway](ui::GestureRecognizer&) { takeAway(); });
  cover->addGestureRecognizer(tap);
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(cover);
  fnd::dispatchAfter(kRewardCoverSeconds, takeAway);
  return cover;
}

void disableRewardButton(const std::weak_ptr<ui::Button>& button) {
  if (auto shown = button.lock()) {
    shown->setEnabled(false);
    shown->setTitle("已领取");
    shown->setBackgroundColor(UIColorExtension::getColor("cccccc"));
  }
}

void confirmQuit(ui::ViewController& page, std::function<void()> confirmed) {
  auto alert = std::make_shared<ui::AlertController>("提示", "您确定要终止任务吗？", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default,
                                         [confirmed = std::move(confirmed)](ui::AlertAction&) { confirmed(); }));
  page.presentViewController(alert, true);
}

// The server first: the reminders' notifications go, and the page with them, only once the quit
// was taken.
void quitTask(QVRequestGate& gate, std::weak_ptr<ui::ViewController> page,
              std::weak_ptr<const std::vector<QVRemindModel>> reminders, int taskID, int targetID,
              const std::string& failureText) {
  auto pass = gate.enter();
  if (!pass) return;
  // Taken now: a quit the server takes must silence the task even if the user left the page.
  std::vector<std::string> keys;
  if (auto list = reminders.lock())
    for (const auto& remind : *list) keys.push_back(remind.ct);
  fnd::Json params = {{"task_id", taskID}, {"target_id", targetID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::PUTWithPath(
      "/rest/3.0/task/user/", params, true, true, true,
      [page, keys = std::move(keys), pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "操作失败");
        for (const auto& key : keys) QVRemindNotification::removeLocalNotification(key);
        ui::ProgressHUD::showImage(ui::Image::named("aaaaa"), "任务已终止", ui::ProgressHUDMaskType::Dark);
        fnd::dispatchAfter(kQuitPopSeconds, [page, pass] {
          auto shown = page.lock();
          if (!shown) return;
          if (auto nav = shown->navigationController()) nav->popViewController(true);
        });
      },
      [pass, failureText](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(failureText, ui::ProgressHUDMaskType::Dark); });
}

namespace {

// The last reminder list each task's page loaded, by user and task: a page whose own query fails
// keeps what an earlier page was told rather than offering to set reminders that exist.
std::map<std::string, std::vector<QVRemindModel>>& rememberedReminders() {
  static auto* lists = new std::map<std::string, std::vector<QVRemindModel>>;
  return *lists;
}
const bool rememberedRemindersReset =
    fnd::registerProcessReset(fnd::ResetLayer::App, [] { rememberedReminders().clear(); });

void showReminders(const std::weak_ptr<std::vector<QVRemindModel>>& reminders, const std::weak_ptr<ui::Button>& button,
                   std::vector<QVRemindModel> loaded) {
  auto list = reminders.lock();
  if (!list) return;
  *list = std::move(loaded);
  if (list->empty()) return;
  if (auto shown = button.lock()) shown->setTitle("更改提醒设置");
}

}  // namespace

void queryReminders(int taskID, std::weak_ptr<std::vector<QVRemindModel>> reminders,
                    std::weak_ptr<ui::Button> button) {
  const std::string key = QVAccount::currentToken() + " " + std::to_string(taskID);
  // No list is no proof of no reminders: what the page, or an earlier one, knew stays.
  auto failed = [reminders, button, key](const fnd::Json* reply) {
    if (reply && !QVReplyStatus::succeeded(*reply))
      QVReplyStatus::showInfo(*reply, "查询失败");
    else
      ui::ProgressHUD::showError("查询失败", ui::ProgressHUDMaskType::Dark);
    auto list = reminders.lock();
    auto it = rememberedReminders().find(key);
    if (list && list->empty() && it != rememberedReminders().end()) showReminders(reminders, button, it->second);
  };
  QVRemindRequest::GETRemindsWithTaskID(
      taskID,
      [reminders, button, key, failed](const fnd::Json& reply, std::vector<QVRemindModel> loaded) {
        if (!QVReplyStatus::succeeded(reply) || !QVListReply::rows(reply)) return failed(&reply);
        rememberedReminders()[key] = loaded;
        showReminders(reminders, button, std::move(loaded));
      },
      [failed](const net::TaskPtr&, const net::Error&) { failed(nullptr); });
}

void openReminders(ui::ViewController& page, bool hasReminders, const Reminding& reminding) {
  auto nav = page.navigationController();
  if (!nav) return;
  const std::optional<std::string> time =
      reminding.time.empty() ? std::nullopt : std::optional<std::string>(reminding.time);
  if (hasReminders) {
    auto list = std::make_shared<QVRemindListController>();
    list->setTask_id(reminding.taskID);
    list->setTarget_id(reminding.targetID);
    list->setDays(reminding.days);
    list->setDefaultRemindTime(time);
    list->setRemind_msg(reminding.remindMsg);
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
