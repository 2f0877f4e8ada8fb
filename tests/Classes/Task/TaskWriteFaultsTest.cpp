// The tasks' writes under each way a reply goes wrong: joining a task from its library page, and on
// a task's page the reward claim, a new target, quitting and the data source, a reminder made,
// changed, switched or deleted, and the habit labels that end the guide. Each ends with the write stored once,
// the failure said, and the page showing what the server holds; the user's retry is the same
// submission. (The daily sign-in and a check-in run against the real server in
// tests/e2e/WriteFaultsE2ETest.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "App/QVTabBarController.h"
#include "Core/QVAccount.h"
#include "Pages/CommonPageTestSupport.h"
#include "Pages/DataSourceTestSupport.h"
#include "Remind/RemindScreenTestSupport.h"
#include "Select/SelectScreenTestSupport.h"
#include "Task/Remind/QVRemindController.h"
#include "ScreenTestHost.h"
#include "Task/Library/QVGetTaskController.h"
#include "WriteFaults.h"
#include "net/Config.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ViewLookup.h"
#include "widgets/ProgressHUD.h"

namespace {

using nlohmann::json;

// Shared by the join test's target sheet and by the task page's target tests, which both answer
// GET and count PUT on this path.
constexpr const char* kTarget = "/rest/3.0/task/target/";
constexpr const char* kJoin = "/rest/3.0/task/user/";

// Each test runs once for every case in writeSpoils(); the case's spoil decides how the first
// matching write's reply goes wrong.
class TaskWriteFaultsTest : public ScreenTestHost, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  // The app's API address points at the fault proxy so every write passes through it, while images
  // load straight from the fixture server. The saved account, intro page, empty reminder list and
  // target groups give the task page what it needs before it is pushed.
  void prepare() override {
    net::setServerAddress(faults.proxy.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokJ"}, {"user_id", 7}})->save();
    server.on("GET", "/intro/1", [](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "text/html", "<html><head><title>早餐</title></head><body><p>吃早餐</p></body></html>"};
    });
    server.on("GET", "/rest/3.0/task/user/remind/", json{{"status", 0}, {"msg", ""}, {"result", json::array()}});
    // The "targets" object is keyed by the group's gid as a string, so "41" pairs with gid 41;
    // both targets belong to task 3006, the task the join test opens.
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
  // The HUD is reached through static calls, so it is dismissed here to keep one case's message
  // from showing in the next case's hudText(); the page is dropped before the host tears down.
  void TearDown() override {
    ui::ProgressHUD::dismiss();
    page.reset();
    ScreenTestHost::TearDown();
  }
  // Empty unless a HUD exists and is visible, so a dismissed HUD with a stale status reads as "".
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
  // "领取任务", then the sheet's confirmation of the target chosen.
  void join() {
    // The network and layout settle after the first tap so the sheet's "btn" exists when it is
    // looked up.
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    settleNetwork();
    headless->settle();
    // After this tap the reply is waited for, so the checks that follow see the page after the
    // join's reply was handled.
    ASSERT_TRUE(headless->tapIdentifier("btn"));
    settleNetwork();
    headless->settle();
  }

  // Built from the base's server, which exists before derived members are constructed.
  WriteFaultProxy faults{server};
  // Each write the server stores adds a row; rows() is what the tests compare with
  // reachesServer(spoil).
  WriteLedger ledger;
  std::shared_ptr<QVGetTaskController> page;
};

TEST_P(TaskWriteFaultsTest, JoinATask) {
  const WriteSpoil spoil = GetParam().spoil;
  // The reply given each time a join is stored; the request and count arguments are not used.
  ledger.serve(server, "POST", kJoin, [](const FixtureServer::Request&, std::size_t) {
    return json{{"status", 0}, {"msg", "领取成功"}, {"result", json::object()}};
  });
  page = std::make_shared<QVGetTaskController>();
  page->setTitle("早餐");
  page->setUrl(server.baseUrl() + "/intro/1");
  // Task 3006 matches the targets served in prepare(), and setDefaults(601) names the first of
  // them.
  page->setTask_id(3006);
  // "0" shows the join button; the test later expects "1" once the server has the join.
  page->setIsDoing("0");
  page->setDefaults(601);
  page->setRemind_msg("该吃早餐了");
  page->setRemind_status(1);
  nav->pushViewController(page, true);
  runFor(0.5);
  settle();

  // Only the first POST to kJoin is spoiled; later ones pass until heal().
  faults.spoilFirst(spoil, "POST", kJoin);
  join();
  EXPECT_EQ(hudText(), "服务器超时");
  EXPECT_EQ(page->isDoing(), "0");
  EXPECT_EQ(viewNamed<ui::Button>(*page, "getTaskBtn")->currentTitle(), "领取任务") << "offered again";
  // A spoil that reaches the server stores the join although the app sees a failure, so the ledger
  // holds one row; otherwise it holds none.
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  // The HUD is cleared and a second passes so the retry starts with no message showing.
  ui::ProgressHUD::dismiss();
  runFor(1);
  faults.heal();
  join();
  // The retry is checked against the ledger and the ids the proxy saw for this path.
  expectStoredOnceWithOneId(faults, ledger, "POST", kJoin);
  EXPECT_EQ(page->isDoing(), "1") << "joined, as the server holds it";
  EXPECT_TRUE(headless->findText("设置提醒"));
}

// writeSpoilName gives each instance its name, so a failing case names its spoil.
INSTANTIATE_TEST_SUITE_P(Spoils, TaskWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

class TaskPageWriteFaultsTest : public CommonPageTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    CommonPageTest::SetUp();
    // Only the API address is redirected; the rest of CommonPageTest's setup stays in force.
    net::setServerAddress(faults.proxy.baseUrl());
    // Seen already: a guide would cover the page.
    for (const char* key : {"mealsCover", "FruitCover", "SleepCover"}) fnd::UserDefaults::standard().setString(key, "1");
  }
  // The UI settles, then the reply is waited for, then layout settles again so views changed by
  // the reply are in place.
  void tapAndSettle(const char* identifier) {
    ASSERT_TRUE(headless->tapIdentifier(identifier));
    settle();
    settleNetwork();
    headless->settle();
  }
  // commonEndTask is called directly; the half second lets the alert appear before its confirm
  // button is tapped.
  void confirmQuit() {
    page->commonEndTask();
    runFor(0.5);
    headless->settle();
    ASSERT_TRUE(headless->tapText("确定"));
    settle();
    settleNetwork();
    headless->settle();
  }
  // The reward cover counts as shown while its overlay can be found.
  bool coverShown() const { return overlay("commonRewardCoverView") != nullptr; }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

// The claim is a GET the server acts on: it goes with a request id like any write.
TEST_P(TaskPageWriteFaultsTest, RewardClaim) {
  const WriteSpoil spoil = GetParam().spoil;
  // One record for yesterday is served for the task page's data.
  server.on("GET", kData, ok({{kYesterday, day("1", 3, 10, 0, 30071)}}));
  ledger.serve(server, "GET", kCoin, [](const FixtureServer::Request&, std::size_t) {
    return ok({{"cn", 10}, {"total_coin", 1210}});
  });
  open(task(3007, 1006));
  // The claim is spoiled like the other writes, though its method is GET.
  faults.spoilFirst(spoil, "GET", kCoin);
  tapAndSettle("commonRewardBtn");
  EXPECT_EQ(hudText(), "网络不给力");
  // After the failure no cover appears and the button keeps its title and stays enabled, so the
  // user can claim again.
  EXPECT_FALSE(coverShown());
  EXPECT_TRUE(rewardButton().isEnabled()) << "offered again";
  EXPECT_EQ(rewardButton().currentTitle(), "领取奖励");
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  tapAndSettle("commonRewardBtn");
  expectStoredOnceWithOneId(faults, ledger, "GET", kCoin);
  EXPECT_TRUE(coverShown());
  EXPECT_EQ(rewardButton().currentTitle(), "已领取");
  EXPECT_FALSE(rewardButton().isEnabled());
  EXPECT_EQ(outlet("commonSourceLabel")->text(), "按时睡觉(已执行12天，累计奖励50金币)") << "counted once";
}

TEST_P(TaskPageWriteFaultsTest, NewTarget) {
  const WriteSpoil spoil = GetParam().spoil;
  server.on("GET", kTarget,
            ok({{"groups", json::array({{{"gid", 7}, {"gname", "默认"}}})},
                {"targets",
                 {{"7", json::array({{{"task_id", 1006}, {"target_id", 10060}, {"target_desc", "22:30前睡觉"}, {"coin", 8}},
                                     {{"task_id", 1006}, {"target_id", 10061}, {"target_desc", "23:00前睡觉"}, {"coin", 5}}})}}}}));
  ledger.serve(server, "PUT", kTarget, [](const FixtureServer::Request&, std::size_t) { return ok(json::object()); });
  open(task(1006, 1006));
  // ASSERT inside the lambda only leaves the lambda, so each call is wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test on a missed tap.
  auto choose = [&] {
    ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
    headless->settle();
    ASSERT_TRUE(headless->tapText("22:30前睡觉"));
    tapAndSettle("commonOkBtn");
  };
  faults.spoilFirst(spoil, "PUT", kTarget);
  ASSERT_NO_FATAL_FAILURE(choose());
  EXPECT_EQ(hudText(), "服务器繁忙");
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(choose());
  expectStoredOnceWithOneId(faults, ledger, "PUT", kTarget);
  EXPECT_EQ(hudText(), "重设成功，明天开始生效");
  // The retry must name 10060, the id of the row whose text was tapped, not the other target
  // 10061.
  const auto put = server.lastRequest("PUT", kTarget);
  ASSERT_TRUE(put);
  EXPECT_EQ(put->param("new_target"), "10060");
}

TEST_P(TaskPageWriteFaultsTest, QuitTheTask) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "PUT", kQuit, [](const FixtureServer::Request&, std::size_t) { return ok(json::object()); });
  open(task(1005, 1005));
  faults.spoilFirst(spoil, "PUT", kQuit);
  ASSERT_NO_FATAL_FAILURE(confirmQuit());
  EXPECT_EQ(hudText(), "操作失败");
  // Two seconds pass so any delayed pop would already have happened before the stack is checked.
  runFor(2);
  EXPECT_EQ(nav->topViewController(), page) << "kept until the server says it went";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(confirmQuit());
  expectStoredOnceWithOneId(faults, ledger, "PUT", kQuit);
  EXPECT_EQ(hudText(), "任务已终止");
  // The wait is longer than after the failure; once the quit is stored the page leaves and the
  // stack's root is on top.
  runFor(2.5);
  EXPECT_EQ(nav->topViewController(), root);
}

INSTANTIATE_TEST_SUITE_P(Spoils, TaskPageWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

class RemindWriteFaultsTest : public RemindListScreenTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    RemindListScreenTest::SetUp();
    // Reminder writes go through the proxy; the list and image routes set by RemindListScreenTest
    // stay on the fixture server.
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // The list the server holds: the reminder once a write was stored.
  void serveList(const std::string& time) {
    // The handler keeps a pointer to the fixture's ledger and reads rows() on each request, so the
    // list holds the reminder exactly when a write has been stored by then.
    const WriteLedger* held = &ledger;
    server.on("GET", kRemindPath, [held, time](const FixtureServer::Request&) {
      nlohmann::json rows = nlohmann::json::array();
      if (held->rows() > 0) rows.push_back(record("kNew", "1111111", time, "1"));
      return FixtureServer::Reply{200, "application/json", envelope(rows).dump()};
    });
  }
  // NewReminder passes no key and expects a POST; ChangedReminder passes "kNew" and expects a PUT.
  void openEditor(std::optional<std::string> key) {
    editor = std::make_shared<QVRemindController>();
    editor->setTask_id(3000);
    editor->setTarget_id(30001);
    editor->setRemind_msg("该走路了");
    editor->setDays("1111111");
    editor->setDefaultRemindTime("21:00");
    editor->setCt(std::move(key));
    editor->setRemind_status(1);
    push(editor);
  }
  void save() {
    // Saving may pop the editor, so transitions settle before and after the reply is waited for.
    ASSERT_TRUE(headless->tapIdentifier("saveBtn"));
    settleScreens();
    settleNetwork();
    headless->settle();
  }
  // Null while anything but the reminder list is on top.
  std::shared_ptr<QVRemindListController> listShown() {
    return std::dynamic_pointer_cast<QVRemindListController>(nav->topViewController());
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
  std::shared_ptr<QVRemindController> editor;
};

TEST_P(RemindWriteFaultsTest, NewReminder) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "POST", kRemindPath, [](const FixtureServer::Request&, std::size_t) {
    return envelope(record("kNew", "1111111", "2100", "1"));
  });
  serveList("2100");
  openEditor(std::nullopt);
  faults.spoilFirst(spoil, "POST", kRemindPath);
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(hudText(), "保存失败");
  EXPECT_EQ(nav->topViewController(), editor) << "offered again";
  // A failed save schedules nothing for the new key.
  EXPECT_TRUE(fires("kNew").empty());
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(save());
  expectStoredOnceWithOneId(faults, ledger, "POST", kRemindPath);
  auto list = listShown();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1u) << "the one the server holds";
  // Seven firings, one for each day marked in "1111111".
  EXPECT_EQ(fires("kNew").size(), 7u);
}

TEST_P(RemindWriteFaultsTest, ChangedReminder) {
  const WriteSpoil spoil = GetParam().spoil;
  // The reminder already has notifications at 21:00, so the check after the retry shows they
  // moved.
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kNew", "该走路了", "2100");
  ledger.serve(server, "PUT", kRemindPath, [](const FixtureServer::Request&, std::size_t) {
    return envelope(record("kNew", "1111111", "2130", "1"));
  });
  serveList("2130");
  openEditor("kNew");
  ASSERT_TRUE(headless->tapText("提醒时间"));
  // Turning the second wheel to row 30 gives 21:30, the time the PUT reply and the later firing
  // check hold.
  turnWheel(*dynamic_cast<ui::PickerView*>(window->viewWithIdentifier("pickeview")), 1, 30);
  ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
  faults.spoilFirst(spoil, "PUT", kRemindPath);
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(hudText(), "修改失败");
  // The failure must not leave the GifIndicator showing.
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  EXPECT_EQ(nav->topViewController(), editor) << "offered again";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(save());
  expectStoredOnceWithOneId(faults, ledger, "PUT", kRemindPath);
  ASSERT_TRUE(listShown());
  ASSERT_FALSE(fires("kNew").empty());
  EXPECT_EQ(fires("kNew")[0], "2026-01-07 21:30 Wed");
}

// A lost reply asks for the list again: the rows and the notifications follow what the server
// holds, and where it holds the reminder still the user deletes it again.
TEST_P(RemindWriteFaultsTest, DeletedReminder) {
  const WriteSpoil spoil = GetParam().spoil;
  const nlohmann::json kept = record("kKept", "0000011", "0930", "0");
  openList(nlohmann::json::array({record("kNew", "1111111", "2100", "1"), kept}));
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kNew", "该走路了", "2100");
  ledger.serve(server, "DELETE", kRemindPath,
               [](const FixtureServer::Request&, std::size_t) { return envelope(nlohmann::json::object()); });
  const WriteLedger* held = &ledger;
  // kNew is put first while no delete is stored, so row 0 is kNew whenever the server still holds
  // it.
  server.on("GET", kRemindPath, [held, kept](const FixtureServer::Request&) {
    nlohmann::json rows = nlohmann::json::array({kept});
    if (held->rows() == 0) rows.insert(rows.begin(), record("kNew", "1111111", "2100", "1"));
    return FixtureServer::Reply{200, "application/json", envelope(rows).dump()};
  });
  faults.spoilFirst(spoil, "DELETE", kRemindPath);
  ASSERT_NO_FATAL_FAILURE(deleteRow(0));
  settleScreens();
  settleNetwork();
  headless->settle();
  EXPECT_EQ(hudText(), "操作失败");
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  // The list is read again after the failure: one row when the delete was stored, both rows when
  // it was not.
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), reachesServer(spoil) ? 1u : 2u) << "the rows the server holds";
  EXPECT_EQ(fires("kNew").size(), reachesServer(spoil) ? 0u : 7u) << "a deleted reminder stays silent";

  clearMessage();
  faults.heal();
  // The user deletes again only when the server still holds kNew; a stored delete needs no second
  // tap.
  if (list->tableView()->numberOfRowsInSection(0) == 2) {
    ASSERT_NO_FATAL_FAILURE(deleteRow(0));
    settleScreens();
    settleNetwork();
  }
  EXPECT_EQ(ledger.rows(), 1u);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1u);
  EXPECT_TRUE(fires("kNew").empty());
  // Every DELETE sent carries the first one's id, so the retry is the same submission.
  const auto ids = faults.idsSent("DELETE", kRemindPath);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

TEST_P(RemindWriteFaultsTest, SwitchedOff) {
  const WriteSpoil spoil = GetParam().spoil;
  openList(nlohmann::json::array({record("kNew", "1111111", "2100", "1")}));
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kNew", "该走路了", "2100");
  ledger.serve(server, "PUT", kSwitchPath, [](const FixtureServer::Request&, std::size_t) {
    return envelope(record("kNew", "1111111", "2100", "0"));
  });
  const WriteLedger* held = &ledger;
  server.on("GET", kRemindPath, [held](const FixtureServer::Request&) {
    // The switch reads "0" once a switch write has been stored and "1" before.
    const auto rows = nlohmann::json::array({record("kNew", "1111111", "2100", held->rows() > 0 ? "0" : "1")});
    return FixtureServer::Reply{200, "application/json", envelope(rows).dump()};
  });
  faults.spoilFirst(spoil, "PUT", kSwitchPath);
  ASSERT_NO_FATAL_FAILURE(tapSwitch(0));
  settleScreens();
  settleNetwork();
  headless->settle();
  EXPECT_EQ(hudText(), "操作失败");
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  // The switch shows the server's state: off when the spoiled write was stored, on when it was
  // not.
  EXPECT_EQ(switchOf(0)->isOn(), !reachesServer(spoil)) << "the state the server holds";
  EXPECT_EQ(fires("kNew").size(), reachesServer(spoil) ? 0u : 7u);

  clearMessage();
  faults.heal();
  // Tapped again only while the server still holds the reminder on.
  if (switchOf(0)->isOn()) {
    ASSERT_NO_FATAL_FAILURE(tapSwitch(0));
    settleScreens();
    settleNetwork();
  }
  EXPECT_EQ(ledger.rows(), 1u);
  EXPECT_FALSE(switchOf(0)->isOn());
  EXPECT_TRUE(fires("kNew").empty());
  // Every PUT sent carries the same id as the first.
  const auto ids = faults.idsSent("PUT", kSwitchPath);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

INSTANTIATE_TEST_SUITE_P(Spoils, RemindWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

class DataSourceWriteFaultsTest : public DataSourceTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    DataSourceTest::SetUp();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

// The page stays after a lost reply; the user's second tap is the same submission and the
// announcement follows the server's one switch.
TEST_P(DataSourceWriteFaultsTest, ChosenSource) {
  const WriteSpoil spoil = GetParam().spoil;
  // One source row, so row 0 is the button tapped below.
  server.on("GET", kListPath, listReply(nlohmann::json::array({source(1000000, "手机", "手机计步", 1)})));
  ledger.serve(server, "PUT", kSwitchPath,
               [](const FixtureServer::Request&, std::size_t) { return envelope(nlohmann::json::object()); });
  // Broadcasts of the device-name notification are collected in posted.
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage(nullptr, 3001);
  faults.spoilFirst(spoil, "PUT", kSwitchPath);
  ASSERT_NO_FATAL_FAILURE(tapRowButton(*page, 0));
  settleNetwork();
  settleScreens();
  EXPECT_EQ(hudText(), "修改失败");
  EXPECT_EQ(stack().back(), page) << "offered again";
  // A failed switch posts nothing.
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  clearMessage();
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(tapRowButton(*page, 0));
  settleNetwork();
  settleScreens();
  expectStoredOnceWithOneId(faults, ledger, "PUT", kSwitchPath);
  // After a stored switch the source page is gone and the task page is on top, with exactly one
  // broadcast.
  EXPECT_EQ(stack().back(), taskPage);
  EXPECT_EQ(posted.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Spoils, DataSourceWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

class LabelsWriteFaultsTest : public SelectScreenTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    SelectScreenTest::SetUp();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // After the tap the reply is waited for and half a second lets any screen change start before
  // layout settles.
  void getTasks() {
    ASSERT_TRUE(headless->tapIdentifier("suggestBtn"));
    settleNetwork();
    runFor(0.5);
    headless->settle();
  }
  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

TEST_P(LabelsWriteFaultsTest, ChosenHabits) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "POST", kLabelPath, [](const FixtureServer::Request&, std::size_t) {
    return envelope(nlohmann::json::object(), 0, "领取成功");
  });
  // The chip "运动" has lid 1, so the cover asks for labels "1" and gets the three rows
  // SelectScreenTest::SetUp serves for it.
  ASSERT_TRUE(headless->tapText("运动"));
  openCover();
  // The third suggested row, target 13, is ticked before the habits are sent.
  ASSERT_TRUE(headless->tapText("每天喝8杯水"));
  faults.spoilFirst(spoil, "POST", kLabelPath);
  ASSERT_NO_FATAL_FAILURE(getTasks());
  EXPECT_EQ(hudText(), "网络不给力") << "never silent";
  EXPECT_TRUE(coverShown()) << "offered again";
  // The failure keeps the picker's navigation stack as the window's root.
  EXPECT_EQ(window->rootViewController(), nav);
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  // Six seconds pass before the proxy is healed and the user sends again.
  runFor(6);
  faults.heal();
  ASSERT_NO_FATAL_FAILURE(getTasks());
  expectStoredOnceWithOneId(faults, ledger, "POST", kLabelPath);
  // Once the labels are stored the window's root becomes the tab bar controller.
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(window->rootViewController()));
}

// One instance per spoil, named by writeSpoilName.
INSTANTIATE_TEST_SUITE_P(Spoils, LabelsWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
