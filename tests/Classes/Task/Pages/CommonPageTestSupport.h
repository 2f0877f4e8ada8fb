#pragma once
// Fixture for the common task page: a signed-in account registered two days before "today"
// (2026-01-07, the tests' zone is UTC), the fixture server answering the page's routes, and the
// page pushed on a tab's navigation stack over a plain root screen.
#include "../../App/LoginScreenTestSupport.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "foundation/Mapper.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

class CommonPageTest : public LoginScreenTest {
 protected:
  static constexpr double kNow = 1767751200;  // 2026-01-07 02:00 UTC
  static constexpr const char* kToday = "20260107";
  static constexpr const char* kYesterday = "20260106";
  static constexpr const char* kSingle = "/rest/3.0/task/single/";
  static constexpr const char* kRemind = "/rest/3.0/task/user/remind/";
  static constexpr const char* kData = "/rest/3.0/task/data/";
  static constexpr const char* kCoin = "/rest/3.0/task/coin/";
  static constexpr const char* kTarget = "/rest/3.0/task/target/";
  static constexpr const char* kQuit = "/rest/3.0/task/user/";

  void SetUp() override {
    LoginScreenTest::SetUp();
    clock->set(kNow);
    signIn("20260105093000");
    server.on("GET", kSingle, ok({{"task_name", "按时睡觉"}, {"html", server.baseUrl() + "/intro"}, {"is_doing", 1}}));
    server.on("GET", kRemind, ok(nlohmann::json::array()));
    server.on("GET", kData, ok(nlohmann::json::object()));
    server.on("GET", kTarget, ok({{"groups", nlohmann::json::array()}, {"targets", nlohmann::json::object()}}));
    server.on("GET", kCoin, ok(nlohmann::json::object()));
    server.on("PUT", kQuit, ok(nlohmann::json::object()));
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    headless->settle();
  }
  void TearDown() override {
    page.reset();
    nav.reset();
    root.reset();
    LoginScreenTest::TearDown();
  }

  static void signIn(const std::string& registerTime) {
    QVAccount::accountWithDict({{"token", "tokC"}, {"user_id", 7}, {"register_time", registerTime}})->save();
  }

  static nlohmann::json ok(const nlohmann::json& result) { return {{"status", 0}, {"msg", ""}, {"result", result}}; }
  static nlohmann::json refusal(const std::string& msg, int status = 1) {
    return {{"status", status}, {"msg", msg}, {"result", nlohmann::json::object()}};
  }
  static QVTaskUserModel task(int taskID, int targetType, const std::string& name = "按时睡觉") {
    return fnd::map<QVTaskUserModel>({{"task_id", taskID},
                                      {"target_id", taskID * 10 + 1},
                                      {"target_type_id", targetType},
                                      {"target_desc", "23:00前睡觉"},
                                      {"task_name", name},
                                      {"coin", 40},
                                      {"last_days", 12},
                                      {"target_group_id", 77},
                                      {"time", "2230"},
                                      {"days", "1111100"},
                                      {"remind_status", 1},
                                      {"remind_msg", "该睡觉了"}});
  }
  static nlohmann::json day(const std::string& a, const nlohmann::json& dv, const nlohmann::json& cn, int cg = 0,
                            int t = 10051) {
    return {{"a", a}, {"dv", dv}, {"cn", cn}, {"cg", cg}, {"t", t}};
  }

  // Pushes a page for `model` the way the tasks home does and lets its replies arrive.
  void open(const QVTaskUserModel& model,
            std::optional<std::vector<QVDataSourceModel>> bound = std::vector<QVDataSourceModel>{}) {
    page = std::make_shared<QVTaskCommonController>();
    page->setTaskUserModel(model);
    page->setRemind_msgString(model.remind_msg);
    page->setCommonDeviceBindingArray(std::move(bound));
    nav->pushViewController(page, true);
    settle();
  }
  // Lets transitions end and replies (and what they lead to) arrive.
  void settle() {
    runFor(0.5);
    settleNetwork();
    headless->settle();
  }
  // The page comes into view again, as when a screen pushed over it pops.
  void reappear() {
    page->beginAppearanceTransition(false, false);
    page->endAppearanceTransition();
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    settle();
  }
  // Lets a shown message go.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }

  // A view of the page found by its identifier (the outlets carry their names).
  template <class V = ui::Label>
  std::shared_ptr<V> outlet(std::string_view identifier) const {
    ui::View* found = page && page->isViewLoaded() ? page->view()->viewWithIdentifier(identifier) : nullptr;
    return found ? std::dynamic_pointer_cast<V>(found->shared()) : nullptr;
  }
  // An overlay on the key window found by its identifier; none once it has left the window.
  std::shared_ptr<ui::View> overlay(std::string_view identifier) const {
    ui::View* found = window->viewWithIdentifier(identifier);
    return found ? found->shared() : nullptr;
  }
  ui::Button& rewardButton() { return *outlet<ui::Button>("commonRewardBtn"); }
  std::string rewardText() { return outlet("commonRewardLabel")->text(); }

  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVTaskCommonController> page;
};
