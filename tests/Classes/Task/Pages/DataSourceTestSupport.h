#pragma once
// Fixture for the data-source pages: the reminder screens' fixture (signed-in account, a task
// page at the root of a tab's navigation stack, the fixture server, the real local-notification
// scheduler) with the fixture server also standing in for the image host, the device list of a
// sleep task answered, and ways to put pages on the stack as their openers do.
#include "../Remind/RemindScreenTestSupport.h"

#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Pages/QVTaskDataSourceListCell.h"
#include "foundation/NotificationCenter.h"
#include "net/Config.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"

#include <memory>
#include <string>
#include <vector>

class DataSourceTest : public RemindScreenTest {
 protected:
  static constexpr const char* kListPath = "/rest/3.0/device/list/";
  static constexpr const char* kSwitchPath = "/rest/3.0/task/user/device/";
  static constexpr const char* kBindPath = "/rest/3.0/device/bind/";

  void SetUp() override {
    RemindScreenTest::SetUp();
    net::setImageHost(server.baseUrl());
    server.on("GET", kListPath, listReply(sleepSources()));
    server.on("PUT", kSwitchPath, envelope(nlohmann::json::object()));
  }
  void TearDown() override {
    observation.reset();
    RemindScreenTest::TearDown();
  }

 public:
  static nlohmann::json source(int id, const std::string& name, const std::string& title, int status) {
    return {{"device_id", id},        {"device_name", name}, {"device_title", title},
            {"device_logo", "/logo/" + std::to_string(id) + ".png"},  {"status", status},
            {"device_desc", name + "的介绍"}, {"device_jump_url", "/partner/" + std::to_string(id) + "/auth"},
            {"param_name", "code"}};
  }
  // The phone (bound), a sleep band in use, and an unbound partner.
  static nlohmann::json sleepSources() {
    return nlohmann::json::array({source(1000000, "手机", "手机计步", 1), source(1203001, "睡眠带", "记录睡眠", 2),
                                  source(1300001, "乐跑", "跑步应用", 0)});
  }
  static nlohmann::json listReply(const nlohmann::json& devices, int status = 0, const std::string& msg = "") {
    return envelope(nlohmann::json::array({{{"task_type_id", 1}, {"task_type_name", "睡眠"}, {"device", devices}}}),
                    status, msg);
  }

 protected:
  // The data-source page pushed over `opener` (null: the plain task page at the root), both
  // loads answered.
  std::shared_ptr<QVTaskDataSourceController> openSourcePage(std::shared_ptr<ui::ViewController> opener = nullptr,
                                                             int taskID = 1005) {
    if (opener) {
      // The opener sits below without showing itself first: only the page's own requests go out.
      nav->setViewControllers({taskPage, opener}, false);
      headless->settle();
    }
    auto page = std::make_shared<QVTaskDataSourceController>();
    page->setTaskIDStr(taskID);
    const size_t loads = server.count("GET", kListPath);
    push(page);
    awaitReply("GET", kListPath, loads + 2);
    return page;
  }

  std::shared_ptr<QVTaskDataSourceListCell> cellOf(QVTaskDataSourceController& page, int row) {
    auto table = page.tableview();
    if (!table) return nullptr;
    table->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVTaskDataSourceListCell>(table->cellForRowAtIndexPath({0, row}));
  }
  // "name|description|state|button|on" of a row, as the user sees it.
  std::string rowText(QVTaskDataSourceController& page, int row) {
    auto cell = cellOf(page, row);
    if (!cell) return "no row";
    auto text = [](const std::weak_ptr<ui::Label>& l) { return l.lock() ? l.lock()->text() : std::string("?"); };
    auto button = cell->bindlingBtn.lock();
    return text(cell->deviceName) + "|" + text(cell->deviceDesc) + "|" + text(cell->bindinglabel) + "|" +
           (button ? button->currentTitle() + (button->isEnabled() ? "|on" : "|off") : "?");
  }
  void tapRowButton(QVTaskDataSourceController& page, int row) {
    auto cell = cellOf(page, row);
    ASSERT_TRUE(cell);
    auto button = cell->bindlingBtn.lock();
    ASSERT_TRUE(button);
    ASSERT_TRUE(headless->tap(button->convertToScreen({button->bounds().midX(), button->bounds().midY()})));
    runFor(0.4);  // a push or an alert comes to rest
    headless->settle();
  }

  static std::string alertMessage() {
    auto* alert = ui::AlertController::current();
    return alert ? alert->message() : "";
  }
  // The alert goes, then the action runs.
  void tapAlert(const std::string& action) {
    ASSERT_TRUE(headless->tapText(action)) << action;
    runFor(0.4);
    headless->settle();
  }

  // Records the broadcasts of `name` while the test runs.
  void recordBroadcasts(const std::string& name) {
    observation = fnd::NotificationCenter::defaultCenter().addObserver(
        name, [this](const fnd::Notification& note) { posted.push_back(note.userInfo); });
  }

  std::vector<nlohmann::json> posted;
  fnd::NotificationCenter::Token observation;
};
