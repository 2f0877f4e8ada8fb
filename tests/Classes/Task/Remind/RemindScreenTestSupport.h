#pragma once
// Fixture for the reminder screens: a signed-in account, a task page at the root of a tab's
// navigation stack, the fixture server answering the reminder routes, the manual clock on a
// Wednesday morning (UTC, the tests' device zone) and the real local-notification scheduler.
#include "../../App/LoginScreenTestSupport.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/Date.h"
#include "services/LocalNotifications.h"
#include "ui/PickerView.h"
#include "ui/Switch.h"
#include "widgets/GifIndicator.h"

#include <memory>
#include <string>
#include <vector>

class RemindScreenTest : public LoginScreenTest {
 protected:
  static constexpr const char* kRemindPath = "/rest/3.0/task/user/remind/";
  static constexpr const char* kSwitchPath = "/rest/3.0/task/user/remind/status/";

  void SetUp() override {
    LoginScreenTest::SetUp();
    QVAccount::accountWithDict({{"token", "tokR"}, {"user_id", 7}})->save();
    setNow("2026-01-07 10:00:00");  // a Wednesday
    taskPage = std::make_shared<ui::ViewController>();
    taskPage->setTitle("走路");
    nav = std::make_shared<QVNavigationController>(taskPage);
    window->setRootViewController(nav);
    server.on("GET", kRemindPath, envelope(nlohmann::json::array()));
    headless->settle();
  }

  void setNow(const std::string& local) {
    auto date = fnd::parseDate(local, "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(date) << local;
    clock->set(*date);
  }

 public:
  static nlohmann::json envelope(const nlohmann::json& result, int status = 0, const std::string& msg = "") {
    return {{"status", status}, {"msg", msg}, {"result", result}};
  }
  static nlohmann::json record(const std::string& ct, const std::string& days, const std::string& time,
                               const std::string& status, const std::string& msg = "该走路了") {
    return {{"task_id", 3000}, {"target_id", 30001}, {"voice_id", -1}, {"days", days}, {"path", ""},
            {"ct", ct},        {"msg", msg},          {"time", time},   {"status", status}};
  }

 protected:
  // Pushes a screen the way the app does and lets the slide end.
  void push(const std::shared_ptr<ui::ViewController>& vc) {
    nav->pushViewController(vc, true);
    settleScreens();
  }
  // Lets transitions end and what they started (loads) come back.
  void settleScreens() {
    runFor(0.5);
    settleNetwork();
    runFor(0.5);
    headless->settle();
  }
  // Waits for the n-th request of a route and what its reply leads to.
  void awaitReply(const char* method, const char* path, size_t n) {
    ASSERT_TRUE(server.waitForRequests(method, path, n)) << method << " " << path;
    settleScreens();
  }
  // Lets a shown message go away.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }

  std::vector<std::shared_ptr<ui::ViewController>> stack() { return nav->viewControllers(); }

  // Local fire times of a key's notifications, earliest first.
  static std::vector<std::string> fires(const std::string& key) {
    std::vector<std::string> out;
    for (auto& n : svc::LocalNotifications::scheduled())
      if (n.userInfo.is_object() && n.userInfo.value(kRemindCreateKey, nlohmann::json()) == key)
        out.push_back(fnd::formatDate(n.fireDate, "yyyy-MM-dd HH:mm EEE"));
    return out;
  }
  static std::vector<svc::LocalNotification> scheduledOf(const std::string& key) {
    std::vector<svc::LocalNotification> out;
    for (auto& n : svc::LocalNotifications::scheduled())
      if (n.userInfo.is_object() && n.userInfo.value(kRemindCreateKey, nlohmann::json()) == key) out.push_back(n);
    return out;
  }

  // Turns a wheel to `row` the way a finger does: a tap on the row next to the band.
  void turnWheel(ui::PickerView& picker, int component, int row) {
    const int from = row > 0 ? row - 1 : row + 1;
    picker.selectRow(from, component, false);
    picker.layoutIfNeeded();
    ui::Rect r = picker.rowRect(row, component);
    ui::Point screen = picker.convertToScreen({r.midX(), r.midY()});
    ASSERT_TRUE(headless->tap(screen));
  }

  // A view on the window (the screen's, or an overlay's) by its identifier.
  template <class V>
  V* shownView(std::string_view identifier) {
    return dynamic_cast<V*>(window->viewWithIdentifier(identifier));
  }

  std::shared_ptr<ui::ViewController> taskPage;
  std::shared_ptr<QVNavigationController> nav;
};

// The same, with a task's reminder list open.
class RemindListScreenTest : public RemindScreenTest {
 protected:
  // The list as the task page opens it, over the given rows.
  void openList(const nlohmann::json& rows) {
    server.on("GET", kRemindPath, envelope(rows));
    list = std::make_shared<QVRemindListController>();
    list->setTask_id(3000);
    list->setTarget_id(30001);
    const size_t loads = server.count("GET", kRemindPath);
    push(list);
    awaitReply("GET", kRemindPath, loads + 1);
  }

  std::shared_ptr<QVRemindListCell> cell(int row) {
    return std::dynamic_pointer_cast<QVRemindListCell>(list->tableView()->cellForRowAtIndexPath({0, row}));
  }
  std::shared_ptr<ui::Switch> switchOf(int row) {
    auto c = cell(row);
    return c ? c->remindSwitch.lock() : nullptr;
  }
  void tapSwitch(int row) {
    auto s = switchOf(row);
    ASSERT_TRUE(s);
    ASSERT_TRUE(headless->tap(s->convertToScreen({s->bounds().midX(), s->bounds().midY()})));
  }
  // A left swipe on the row, then its "删除".
  void deleteRow(int row) {
    auto c = cell(row);
    ASSERT_TRUE(c);
    // From between the labels and the switch, leftwards.
    ui::Point right = c->convertToScreen({240, c->bounds().midY()});
    ui::Point left = c->convertToScreen({20, c->bounds().midY()});
    ASSERT_TRUE(headless->swipe(right, left));
    ASSERT_TRUE(c->isShowingDeleteConfirmation());
    ASSERT_TRUE(headless->tapText("删除"));
  }

  std::shared_ptr<QVRemindListController> list;
};
