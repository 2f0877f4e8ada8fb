#pragma once
// Fixture for the tasks home: a temporary home with a signed-in account, a fixture server in the
// app server's (and image host's) place answering the home's three requests, the home in its
// tab's navigation controller on a white key window, and the headless host. The manual clock
// starts on 2026-01-07 02:00 UTC, the same day in UTC and in China.
#include <gtest/gtest.h>
#include "ViewLookup.h"
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "ReplySettle.h"
#include "Task/Home/QVNewTaskViewController.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "net/Reachability.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "widgets/ProgressHUD.h"

// The home, keeping the hidden catch-up pages it makes so tests can see what it gave them.
class ProbeHome : public QVNewTaskViewController {
 public:
  std::vector<std::shared_ptr<QVTaskDetailController>> catchUpPages;

 protected:
  std::shared_ptr<QVTaskDetailController> makeStepsCatchUpPage() override {
    catchUpPages.push_back(QVNewTaskViewController::makeStepsCatchUpPage());
    return catchUpPages.back();
  }
};

class TaskHomeTest : public UiTest {
 protected:
  static constexpr double kToday = 1767751200;  // 2026-01-07 02:00 UTC

  TaskHomeTest() : UiTest(kToday) {}

  static constexpr const char* kTasks = "/rest/3.0/task/user/";
  static constexpr const char* kStatus = "/rest/3.0/user/mine/";
  static constexpr const char* kDevices = "/rest/3.0/task/user/device/";
  static constexpr const char* kSignIn = "/rest/3.0/incentive/signin/";

  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
    QVAccount::accountWithDict({{"token", "tokH"}, {"user_id", 9}, {"register_time", "20251201093000"}})->save();
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路"), task(1003, 100301, "一日三餐")})));
    server.on("GET", kStatus, ok({{"info", 0}, {"activity", 0}, {"coin", 0}, {"aio", 0}}));
    server.on("GET", kDevices, ok(nlohmann::json::array()));
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
  }
  void TearDown() override {
    headless.reset();
    nav.reset();
    home.reset();
    UiTest::TearDown();
  }

  // The home as the tab frame shows it; its first appearance sends its requests.
  void showHome() {
    home = std::make_shared<ProbeHome>();
    nav = std::make_shared<QVNavigationController>(home);
    window->setRootViewController(nav);
    headless->settle();
  }
  // Shows the home and lets every reply (and the requests replies send) arrive.
  void showHomeAndSettle() {
    showHome();
    settleNetwork();
  }
  // The home comes into view again (as when a pushed page pops).
  void reappear() {
    home->beginAppearanceTransition(false, false);
    home->endAppearanceTransition();
    home->beginAppearanceTransition(true, false);
    home->endAppearanceTransition();
    settleNetwork();
  }

  // Until nothing is in flight and the blocks of the last replies have run (real time; the
  // manual clock stands still).
  // A reply's block may send the next request, so the loop goes on until a quiet spell.
  static void settleNetwork() { settleReplies(); }

  static nlohmann::json ok(const nlohmann::json& result) { return {{"status", 0}, {"msg", "成功"}, {"result", result}}; }
  static nlohmann::json task(int id, int target, const std::string& name) {
    return {{"task_id", id},        {"target_id", target},         {"task_name", name},
            {"target_desc", "目标" + std::to_string(target)},     {"coin", id % 100},
            {"last_days", 6},       {"target_days", 4},            {"task_icon", "/icons/" + std::to_string(id) + ".png"},
            {"remind_msg", name + "提醒"}};
  }
  static nlohmann::json sign(int isSignin, int signinCoin = 5, int nextCoin = 10, int total = 320) {
    return {{"total_coin", total}, {"signin_coin", signinCoin}, {"next_coin", nextCoin},
            {"signin_num", 6},     {"is_signin", isSignin},     {"invite_coin", 50}};
  }
  static nlohmann::json tasksResult(const std::vector<nlohmann::json>& tasks, const nlohmann::json& signState = sign(0),
                                    const nlohmann::json& banners = nlohmann::json::array()) {
    return {{"banners", banners}, {"tasks", nlohmann::json(tasks)}, {"sign", signState}};
  }

  // The sign-in label's text and whether it takes taps.
  // The home's views, by their identifiers (the sign-in button is on the navigation bar).
  ui::Label* signLabel() const { return viewNamed<ui::Label>(*window, "signLabel"); }
  ui::TableView* taskTable() const { return viewNamed<ui::TableView>(*home, "taskTableView"); }
  bool placeholderShown() const {
    auto footer = taskTable()->tableFooterView();
    return footer && footer->identifier() == "bottomView";
  }
  std::string signText() const { return signLabel()->text(); }
  bool signOpen() const { return signLabel()->isUserInteractionEnabled(); }
  std::shared_ptr<ui::ViewController> top() { return nav->topViewController(); }

  TempHome home_;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ProbeHome> home;
  std::shared_ptr<QVNavigationController> nav;
};
