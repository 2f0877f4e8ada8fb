#pragma once
// Fixture for the sport page: a temporary home with a signed-in account registered on
// 2025-12-01, a fixture server in the app server's place answering every call of the page with
// an empty success, the device zone and the manual clock in China (2026-01-07 10:00, a Wednesday),
// the page's guide already seen, and the pedometer counting from a table. Opening the page puts it
// on a navigation controller over a plain root and lets its replies arrive.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "net/Reachability.h"
#include "services/Pedometer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "widgets/ProgressHUD.h"

namespace sportpage {

using fnd::Json;

inline constexpr const char* kDayData = "/rest/3.0/task/data/";
inline constexpr const char* kUpload = "/rest/3.0/task/step/data/";
inline constexpr const char* kRemote = "/rest/3.0/task/remote/data/";
inline constexpr const char* kSingle = "/rest/3.0/task/single/";
inline constexpr const char* kTarget = "/rest/3.0/task/target/";
inline constexpr const char* kRemind = "/rest/3.0/task/user/remind/";
inline constexpr const char* kCoin = "/rest/3.0/task/coin/";
inline constexpr const char* kQuit = "/rest/3.0/task/user/";

inline Json ok(const Json& result = Json::object()) { return {{"status", 0}, {"msg", "成功"}, {"result", result}}; }
inline Json refused(const std::string& msg) { return {{"status", 1}, {"msg", msg}, {"result", Json::object()}}; }

inline QVTaskUserModel task(int id, const std::string& target = "10000") {
  QVTaskUserModel t;
  t.task_id = id;
  t.target_id = id * 100 + 1;
  t.task_name = id == kTaskIdWalkSteps ? "每天走路" : id == kTaskIdRunning ? "坚持跑步" : "每周骑行";
  t.target_desc = "目标" + target;
  t.target_value = target;
  t.target_unit = id == kTaskIdWalkSteps ? "步" : "分钟";
  t.circle_id = 12;
  t.target_group_id = 3;
  return t;
}

inline QVDataSourceModel source(int did, const std::string& name, int tid) {
  QVDataSourceModel s;
  s.did = did;
  s.name = name;
  s.tid = tid;
  return s;
}

inline Json day(int dv, const std::string& a = "0", int cn = 0, int cg = 0, int t = 300001) {
  return {{"dv", dv}, {"a", a}, {"cn", cn}, {"cg", cg}, {"t", t}, {"d", dv / 1300.0}, {"c", dv / 25.0}};
}

class SportPageTest : public UiTest {
 protected:
  static constexpr double kNow = 1767751200;  // 2026-01-07 02:00 UTC, 10:00 in China

  SportPageTest() : UiTest(kNow) {}

  void SetUp() override {
    UiTest::SetUp();
    if (const char* tz = std::getenv("TZ")) zone_ = tz;
    ::setenv("TZ", "Asia/Shanghai", 1);
    fnd::resetDeviceTimeZone();
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
    saveAccount("20251201093000");
    fnd::UserDefaults::standard().setString("StepCover", "1");
    for (const char* path : {kDayData, kRemote, kSingle, kTarget}) server.on("GET", path, ok());
    server.on("GET", kRemind, ok(Json::array()));
    server.on("POST", kUpload, ok());
    server.on("PUT", kQuit, ok());
    server.on("GET", kCoin, ok());
    svc::Pedometer::setAvailable(true);
    svc::Pedometer::setDailySteps({{"20260107", 8000}, {"20260106", 9000}});
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
  }
  void TearDown() override {
    page.reset();
    nav.reset();
    root.reset();
    headless.reset();
    settleNetwork();
    UiTest::TearDown();
    if (zone_)
      ::setenv("TZ", zone_->c_str(), 1);
    else
      ::unsetenv("TZ");
    fnd::resetDeviceTimeZone();
  }

  static void saveAccount(const std::string& registerTime) {
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 9}, {"register_time", registerTime}})->save();
  }

  // The page of `t` with the bound sources, shown and settled.
  void open(const QVTaskUserModel& t, std::optional<std::vector<QVDataSourceModel>> sources = std::nullopt) {
    page = std::make_shared<QVTaskDetailController>();
    page->setDetailTaskUserModel(t);
    page->setDeviceBindingArray(std::move(sources));
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    headless->settle();
    nav->pushViewController(page, true);
    runFor(0.5);
    settle();
  }
  // Replies, the requests they send and their replies, then a layout pass.
  void settle() {
    settleNetwork();
    headless->settle();
  }
  // A pedometer answer may send a request, and a reply may ask the pedometer.
  static void settleNetwork() {
    auto quiet = [] { return net::networkActivityCount() == 0 && svc::Pedometer::queriesInFlight() == 0; };
    auto& loop = fnd::RunLoop::main();
    for (int i = 0; i < 100; ++i) {
      runUntil(quiet, 10);
      loop.drain();
      if (quiet() && !loop.hasPosted()) return;
    }
  }
  // The page comes into view again (as when a pushed page pops).
  void reappear() {
    page->beginAppearanceTransition(false, false);
    page->endAppearanceTransition();
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    settle();
  }
  // Answers the day records with these days (dates "yyyyMMdd").
  void dayRecords(const Json& days) { server.on("GET", kDayData, ok(days)); }
  void reload() {
    page->getTaskDataRequest();
    settle();
  }

  // A view of the page found by its identifier (the outlets carry their names).
  template <class V = ui::Label>
  std::shared_ptr<V> outlet(std::string_view identifier) const {
    ui::View* found = page && page->isViewLoaded() ? page->view()->viewWithIdentifier(identifier) : nullptr;
    return found ? std::dynamic_pointer_cast<V>(found->shared()) : nullptr;
  }
  std::string text(std::string_view identifier) const {
    auto l = outlet(identifier);
    return l ? l->text() : "?";
  }
  // An overlay on the key window found by its identifier; none once it has left the window.
  std::shared_ptr<ui::View> overlay(std::string_view identifier) const {
    ui::View* found = window->viewWithIdentifier(identifier);
    return found ? found->shared() : nullptr;
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  std::string param(std::string_view method, std::string_view path, const std::string& key) const {
    auto request = server.lastRequest(method, path);
    return request ? request->param(key) : "<none>";
  }

  TempHome home_;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVTaskDetailController> page;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;

 private:
  std::optional<std::string> zone_;
};

}  // namespace sportpage
