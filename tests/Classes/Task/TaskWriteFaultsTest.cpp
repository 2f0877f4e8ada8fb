// The tasks' writes under each way a reply goes wrong: joining a task from its library page. It
// ends with the task joined once, the failure said, and the page joined as the server holds it; the
// user's retry is the same submission. (The daily sign-in and a check-in run against the real server
// in tests/e2e/WriteFaultsE2ETest.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "ScreenTestHost.h"
#include "Task/Library/QVGetTaskController.h"
#include "WriteFaults.h"
#include "net/Config.h"
#include "ui/Button.h"
#include "widgets/ProgressHUD.h"

namespace {

using nlohmann::json;

constexpr const char* kTarget = "/rest/3.0/task/target/";
constexpr const char* kJoin = "/rest/3.0/task/user/";

class TaskWriteFaultsTest : public ScreenTestHost, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void prepare() override {
    net::setServerAddress(faults.proxy.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokJ"}, {"user_id", 7}})->save();
    server.on("GET", "/intro/1", [](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "text/html", "<html><head><title>早餐</title></head><body><p>吃早餐</p></body></html>"};
    });
    server.on("GET", "/rest/3.0/task/user/remind/", json{{"status", 0}, {"msg", ""}, {"result", json::array()}});
    server.on("GET", kTarget,
              json{{"status", 0},
                   {"msg", ""},
                   {"result",
                    {{"groups", json::array({{{"gid", 41}, {"gname", "默认"}}})},
                     {"targets",
                      {{"41", json::array({{{"task_id", 3006}, {"target_id", 601}, {"target_desc", "每天1次"},
                                            {"coin", 5}, {"time", "0800"}, {"days", "1111100"}},
                                           {{"task_id", 3006}, {"target_id", 602}, {"target_desc", "每天2次"},
                                            {"coin", 8}, {"time", "1200"}, {"days", "1111111"}}})}}}}}});
  }
  void TearDown() override {
    ui::ProgressHUD::dismiss();
    page.reset();
    ScreenTestHost::TearDown();
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
  // "领取任务", then the sheet's confirmation of the target chosen.
  void join() {
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    settleNetwork();
    headless->settle();
    ASSERT_TRUE(headless->tapIdentifier("btn"));
    settleNetwork();
    headless->settle();
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
  std::shared_ptr<QVGetTaskController> page;
};

TEST_P(TaskWriteFaultsTest, JoinATask) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "POST", kJoin, [](const FixtureServer::Request&, std::size_t) {
    return json{{"status", 0}, {"msg", "领取成功"}, {"result", json::object()}};
  });
  page = std::make_shared<QVGetTaskController>();
  page->setTitle("早餐");
  page->setUrl(server.baseUrl() + "/intro/1");
  page->setTask_id(3006);
  page->setIsDoing("0");
  page->setDefaults(601);
  page->setRemind_msg("该吃早餐了");
  page->setRemind_status(1);
  nav->pushViewController(page, true);
  runFor(0.5);
  settle();

  faults.spoilFirst(spoil, "POST", kJoin);
  join();
  EXPECT_EQ(hudText(), "服务器超时");
  EXPECT_EQ(page->isDoing, "0");
  EXPECT_EQ(page->getTaskBtn.lock()->currentTitle(), "领取任务") << "offered again";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  ui::ProgressHUD::dismiss();
  runFor(1);
  faults.heal();
  join();
  expectStoredOnceWithOneId(faults, ledger, "POST", kJoin);
  EXPECT_EQ(page->isDoing, "1") << "joined, as the server holds it";
  EXPECT_TRUE(headless->findText("设置提醒"));
}

INSTANTIATE_TEST_SUITE_P(Spoils, TaskWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
