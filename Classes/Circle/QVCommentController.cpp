#include "QVCommentController.h"

#include "QVAccount.h"
#include "QVHTTPSessionManager.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <nlohmann/json.hpp>

QVCommentController::QVCommentController() : pushMessage_(std::make_shared<fnd::Json>()) { setTitle("详情"); }

void QVCommentController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }

void QVCommentController::viewWillAppear(bool /*animated*/) {
  if (fnd::UserDefaults::standard().stringForKey("push").value_or("") != "push") return;
  auto close = ui::BarButtonItem::withImage(ui::Image::named("ic_zhaopianyulan_top_return"));
  close->setTarget(this, &QVCommentController::closeBtnClick);
  navigationItem().setLeftBarButtonItem(close);
  loadPushMessage();
}

void QVCommentController::loadPushMessage() {
  auto account = QVAccount::accountFromSandBox();
  fnd::Json params = {
      {"token", account ? account->token : std::string()}, {"circle_id", pushCid_}, {"message_id", pushMid_}};
  std::weak_ptr<fnd::Json> slot = pushMessage_;
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/message/detail/", params, true, true, true,
      [slot](const net::TaskPtr&, const fnd::Json& reply) {
        auto s = slot.lock();
        if (!s || fnd::intValue(reply, "status") != 0) return;
        if (const fnd::Json* result = fnd::member(reply, "result")) *s = *result;
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVCommentController::closeBtnClick() {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setInteger("messageSumCountString", 0);
  defaults.setString("push", "");
  defaults.synchronize();
  if (ui::Window* window = ui::Application::shared().keyWindow()) {
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController())) {
      if (auto item = tabs->tabBar()->selectedItemShared()) item->setBadgeValue(std::nullopt);
    }
  }
  dismissViewController(true);
}
