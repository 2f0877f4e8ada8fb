/*
 * Tests QVRemindListController, which fetches a task's reminders by GET each time it appears and
 * shows each one as a row with its time, weekday text and switch. A switch tap sends the new
 * status as a PUT and at once cancels or schedules that reminder's notifications, then flips back
 * and restores them when the server does not take it. A delete removes the row and its
 * notifications at once and then sends a DELETE. When the delete fails, the list reloads and the
 * notifications of a reminder that is on come back. Deleting the last row pops back to the task
 * page. The RemindListScreenTest fixture provides openList, list, and the cell, switch and delete
 * helpers.
 */
#include "Task/Remind/QVRemindListController.h"

#include "Core/QVPalette.h"
#include "RemindScreenTestSupport.h"
#include "Task/Remind/QVRemindController.h"
#include "ui/Label.h"
#include "ui/TableView.h"

#include <map>

namespace {

using Fault = FixtureServer::Fault;
namespace LN = svc::LocalNotifications;

class QVRemindListControllerTest : public RemindListScreenTest {
 protected:
  // Each row becomes "time|weekdays|on" or "off". "?" stands for a label that is gone, and rows
  // without a cell are skipped, so the result can be shorter than the row count.
  std::vector<std::string> rowTexts() {
    std::vector<std::string> out;
    for (int r = 0; r < list->tableView()->numberOfRowsInSection(0); ++r) {
      auto c = cell(r);
      if (!c) continue;
      auto time = c->timeLabel.lock();
      auto week = c->weekLabel.lock();
      auto onOff = c->remindSwitch.lock();
      out.push_back((time ? time->text() : "?") + "|" + (week ? week->text() : "?") + "|" +
                    (onOff && onOff->isOn() ? "on" : "off"));
    }
    return out;
  }
  // The page leaves and comes back (an editor pushed and popped over it).
  void reappear() {
    push(std::make_shared<ui::ViewController>());
    nav->popViewController(true);
    settleScreens();
  }
};

// kEvery is on, every day at 21:00. kWeekend is off, on Saturday and Sunday, with the three-digit
// time "930".
const nlohmann::json kTwo = nlohmann::json::array(
    {RemindScreenTest::record("kEvery", "1111111", "2100", "1"), RemindScreenTest::record("kWeekend", "0000011", "930", "0")});

TEST_F(QVRemindListControllerTest, LoadShowsEachReminderWithItsTimeWeekdaysAndSwitch) {
  // The delay lets the test see the loading indicator before the reply arrives.
  server.setDelay("GET", kRemindPath, 0.3);
  list = std::make_shared<QVRemindListController>();
  list->setTask_id(3000);
  list->setTarget_id(30001);
  server.on("GET", kRemindPath,
            envelope({record("k1", "1111111", "2100", "1"), record("k2", "0000011", "930", "0"),
                      record("k3", "1000000", "0700", "on"), record("k4", "0100000", "1230", "")}));
  nav->pushViewController(list, true);
  ASSERT_TRUE(server.waitForRequests("GET", kRemindPath, 1));
  drain();
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  awaitReply("GET", kRemindPath, 1);
  EXPECT_FALSE(ui::GifIndicator::isShowing());

  auto request = server.lastRequest("GET", kRemindPath);
  // The load query carries only task_id and the token, not target_id.
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"task_id", "3000"}, {"token", "tokR"}}));
  // Each weekday name in the row text is followed by a space, including the last.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"21:00|周一 周二 周三 周四 周五 周六 周日 |on", "9:30|周六 周日 |off",
                                                  "07:00|周一 |off", "12:30|周二 |off"}));
  EXPECT_EQ(list->title(), "设置提醒");
  EXPECT_EQ(list->tableView()->rowHeight(), 75);
  EXPECT_EQ(list->tableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_EQ(list->tableView()->backgroundColor(), QVPalette::kBackground);
  auto* tip = dynamic_cast<ui::Label*>(headless->findText("Bexo会在您设定的时间提醒您哦~"));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->superview()->backgroundColor(), QVPalette::kTipBackground);
  EXPECT_TRUE(headless->findText("添加提醒"));

  // Every appearance asks again.
  server.on("GET", kRemindPath, envelope(nlohmann::json::array({record("k1", "1111111", "2100", "0")})));
  reappear();
  EXPECT_EQ(server.count("GET", kRemindPath), 2u);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"21:00|周一 周二 周三 周四 周五 周六 周日 |off"}));
}

TEST_F(QVRemindListControllerTest, RefusedOrFailedLoadKeepsTheRows) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string message;
    ui::ProgressHUDStyle style;
  };
  const std::vector<Case> cases = {
      {"refused with msg", envelope(nlohmann::json::array(), 450201, "任务不存在"), Fault::None, "任务不存在",
       ui::ProgressHUDStyle::Info},
      {"refused without msg", envelope(nlohmann::json::array(), 450201), Fault::None, "查询失败",
       ui::ProgressHUDStyle::Info},
      {"transport failure", envelope(nlohmann::json::array()), Fault::Drop, "查询失败", ui::ProgressHUDStyle::Error},
  };
  openList(kTwo);
  // Each round triggers a reload through a push and pop. Every failure keeps the two rows loaded
  // before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kRemindPath, c.reply);
    server.setFault("GET", kRemindPath, c.fault);
    push(std::make_shared<ui::ViewController>());
    nav->popViewController(true);
    runFor(0.5);
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(rowTexts().size(), 2u);
    clearMessage();
  }
}

TEST_F(QVRemindListControllerTest, SwitchSendsTheStateAndFollowsItWithTheNotifications) {
  openList(nlohmann::json::array({record("kOn", "1111111", "2100", "1"), record("kOff", "1000000", "0930", "0")}));
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kOn", "该走路了", "2100");
  server.on("PUT", kSwitchPath, envelope(record("kOn", "1111111", "2100", "0")));

  // The tap itself cancels the notifications, so fires is empty before any reply.
  tapSwitch(0);
  EXPECT_FALSE(switchOf(0)->isOn());
  EXPECT_TRUE(fires("kOn").empty()) << "cancelled at once, before the reply";
  awaitReply("PUT", kSwitchPath, 1);
  auto request = server.lastRequest("PUT", kSwitchPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path, "/rest/3.0/task/user/remind/status/");
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{
                                {"task_id", "3000"}, {"ct", "kOn"}, {"status", "0"}, {"token", "tokR"}}));
  EXPECT_FALSE(switchOf(0)->isOn());
  EXPECT_TRUE(fires("kOn").empty());

  // On again: one notification a chosen weekday at the stored time (0930 fires at 09:30).
  server.on("PUT", kSwitchPath, envelope(record("kOff", "1000000", "0930", "1")));
  tapSwitch(1);
  EXPECT_EQ(fires("kOff"), (std::vector<std::string>{"2026-01-12 09:30 Mon"}));
  awaitReply("PUT", kSwitchPath, 2);
  EXPECT_EQ(server.lastRequest("PUT", kSwitchPath)->param("status"), "1");
  EXPECT_TRUE(switchOf(1)->isOn());
  EXPECT_EQ(fires("kOff"), (std::vector<std::string>{"2026-01-12 09:30 Mon"}));
  auto n = scheduledOf("kOff");
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].alertBody, "Bexo提醒您:该走路了");
  // A switch the server takes shows no HUD.
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

// Two switch requests of one reminder in flight at once could reach the server in either order.
TEST_F(QVRemindListControllerTest, ASwitchTakesNoTapWhileItsRequestIsInFlight) {
  openList(nlohmann::json::array({record("kOn", "1111111", "2100", "1"), record("kOff", "1000000", "0930", "0")}));
  server.on("PUT", kSwitchPath, envelope(record("kOn", "1111111", "2100", "0")));
  // hold keeps the request at the server so the second tap lands while it is in flight.
  server.hold("PUT", kSwitchPath);
  tapSwitch(0);
  ASSERT_TRUE(server.waitForHeld("PUT", kSwitchPath, 1));
  EXPECT_FALSE(switchOf(0)->isOn());
  tapSwitch(0);
  headless->settle();
  EXPECT_FALSE(switchOf(0)->isOn()) << "the flip while in flight is taken back";
  EXPECT_EQ(list, nav->topViewController()) << "and opens nothing";

  server.unhold("PUT", kSwitchPath);
  awaitReply("PUT", kSwitchPath, 1);
  // Only one request went out despite the second tap.
  EXPECT_EQ(server.requests("PUT", kSwitchPath).size(), 1u);
  EXPECT_FALSE(switchOf(0)->isOn());
  // After the reply the switch accepts taps again and sends status "1".
  tapSwitch(0);
  awaitReply("PUT", kSwitchPath, 2);
  EXPECT_EQ(server.lastRequest("PUT", kSwitchPath)->param("status"), "1");
  EXPECT_TRUE(switchOf(0)->isOn());
}

TEST_F(QVRemindListControllerTest, SwitchTheServerDidNotTakeFlipsBackWithItsNotifications) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string message;
    ui::ProgressHUDStyle style;
  };
  const std::vector<Case> cases = {
      {"refused with msg", envelope(nullptr, 450302, "提醒不存在"), Fault::None, "提醒不存在",
       ui::ProgressHUDStyle::Info},
      {"refused without msg", envelope(nullptr, 450306), Fault::None, "操作失败", ui::ProgressHUDStyle::Info},
      {"transport failure", envelope(nullptr), Fault::Drop, "操作失败", ui::ProgressHUDStyle::Error},
  };
  openList(nlohmann::json::array({record("kOn", "0010000", "2100", "1"), record("kOff", "1000000", "0930", "0")}));
  // Every round reschedules kOn's Wednesday notification. A failed round leaves kOn on and kOff
  // off, so each round starts from the same rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LN::cancelAll();
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "0010000", "kOn", "该走路了", "2100");
    server.clearRequests();
    server.on("PUT", kSwitchPath, c.reply);
    server.setFault("PUT", kSwitchPath, c.fault);

    tapSwitch(0);  // off
    ASSERT_TRUE(server.waitForRequests("PUT", kSwitchPath, 1));
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    runFor(0.5);
    // The switch flips back on and its single Wednesday 21:00 notification returns.
    EXPECT_TRUE(switchOf(0)->isOn());
    EXPECT_EQ(fires("kOn"), (std::vector<std::string>{"2026-01-07 21:00 Wed"}));
    clearMessage();

    tapSwitch(1);  // on
    ASSERT_TRUE(server.waitForRequests("PUT", kSwitchPath, 2));
    ASSERT_TRUE(waitForHud(c.message));
    runFor(0.5);
    // The failed switch-on flips back off and leaves no notification behind.
    EXPECT_FALSE(switchOf(1)->isOn());
    EXPECT_TRUE(fires("kOff").empty());
    clearMessage();
  }
}

TEST_F(QVRemindListControllerTest, DeleteTakesTheRowAtOnceAndCancelsItsNotifications) {
  openList(kTwo);
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kEvery", "该走路了", "2100");
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "0000011", "kWeekend", "该走路了", "930");
  server.on("DELETE", kRemindPath, envelope(nlohmann::json::object()));
  server.on("GET", kRemindPath, envelope(nlohmann::json::array({record("kWeekend", "0000011", "930", "0")})));

  deleteRow(0);
  // The row goes before the reply arrives.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"9:30|周六 周日 |off"}));
  EXPECT_TRUE(fires("kEvery").empty());
  // kWeekend keeps its two notifications, Saturday and Sunday.
  EXPECT_EQ(fires("kWeekend").size(), 2u);
  awaitReply("DELETE", kRemindPath, 1);
  auto request = server.lastRequest("DELETE", kRemindPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{
                                {"task_id", "3000"}, {"target_id", "30001"}, {"token", "tokR"}, {"ct", "kEvery"}}));
  EXPECT_EQ(stack().back(), list);
  // The one GET counted is the load done by openList.
  EXPECT_EQ(server.count("GET", kRemindPath), 1u) << "a delete taken by the server loads nothing";
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // The last one: the list goes and the task page shows again.
  deleteRow(0);
  runFor(0.5);
  EXPECT_EQ(stack(), (std::vector<std::shared_ptr<ui::ViewController>>{taskPage}));
  awaitReply("DELETE", kRemindPath, 2);
  EXPECT_EQ(server.lastRequest("DELETE", kRemindPath)->param("ct"), "kWeekend");
  EXPECT_TRUE(LN::scheduled().empty());
}

TEST_F(QVRemindListControllerTest, DeleteTheServerDidNotTakeReloadsAndRestoresAReminderThatIsOn) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"refused with msg", envelope(nullptr, 450303, "不能修改他人的提醒"), Fault::None, "不能修改他人的提醒"},
      {"refused without msg", envelope(nullptr, 450302), Fault::None, "操作失败"},
      {"transport failure", envelope(nullptr), Fault::Drop, "操作失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LN::cancelAll();
    server.clearRequests();
    openList(kTwo);
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kEvery", "该走路了", "2100");
    server.on("DELETE", kRemindPath, c.reply);
    server.setFault("DELETE", kRemindPath, c.fault);

    // The delay lets the test see the row gone before the failure comes back.
    server.setDelay("DELETE", kRemindPath, 0.3);
    deleteRow(0);  // on: its notifications come back
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1u) << "the row goes at once";
    ASSERT_TRUE(server.waitForRequests("DELETE", kRemindPath, 1));
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    // The second GET is the reload after the failure; the first came from openList.
    awaitReply("GET", kRemindPath, 2);
    EXPECT_EQ(rowTexts().size(), 2u) << "the reload brings the row back";
    // kEvery is on, so all seven of its times are scheduled again.
    EXPECT_EQ(fires("kEvery").size(), 7u);
    clearMessage();

    // After the reload kWeekend is at row 1 again. It is off, so its failed delete brings back no
    // notification.
    deleteRow(1);  // off: stays without notifications
    ASSERT_TRUE(server.waitForRequests("DELETE", kRemindPath, 2));
    ASSERT_TRUE(waitForHud(c.message));
    awaitReply("GET", kRemindPath, 3);
    EXPECT_TRUE(fires("kWeekend").empty());
    clearMessage();
    nav->popToRootViewController(false);
  }

  // The only row, refused: the list still goes, nothing is loaded for it, its notifications return.
  LN::cancelAll();
  server.clearRequests();
  server.setFault("DELETE", kRemindPath, Fault::None);
  server.on("DELETE", kRemindPath, envelope(nullptr, 450302, "提醒不存在"));
  openList(nlohmann::json::array({record("kOnly", "0000100", "0800", "1")}));
  deleteRow(0);
  ASSERT_TRUE(server.waitForRequests("DELETE", kRemindPath, 1));
  ASSERT_TRUE(waitForHud("提醒不存在"));
  settleScreens();
  EXPECT_EQ(stack(), (std::vector<std::shared_ptr<ui::ViewController>>{taskPage}));
  // Only openList's load is counted; the list has already gone when the refusal comes back.
  EXPECT_EQ(server.count("GET", kRemindPath), 1u);
  // "0000100" is Friday only, so one notification returns.
  EXPECT_EQ(fires("kOnly"), (std::vector<std::string>{"2026-01-09 08:00 Fri"}));
}

// A reminder switched off since the load is not brought back on by a delete that failed.
TEST_F(QVRemindListControllerTest, FailedDeleteRestoresTheStateOfTheLastSwitch) {
  openList(nlohmann::json::array({record("kA", "1111111", "2100", "1"), record("kB", "1000000", "0930", "1")}));
  server.on("PUT", kSwitchPath, envelope(record("kA", "1111111", "2100", "0")));
  // kA is switched off, and the reply is awaited, before the delete.
  tapSwitch(0);
  awaitReply("PUT", kSwitchPath, 1);
  server.on("GET", kRemindPath,
            envelope(nlohmann::json::array({record("kA", "1111111", "2100", "0"), record("kB", "1000000", "0930", "1")})));
  server.setFault("DELETE", kRemindPath, Fault::Drop);
  deleteRow(0);
  ASSERT_TRUE(server.waitForRequests("DELETE", kRemindPath, 1));
  ASSERT_TRUE(waitForHud("操作失败"));
  settleScreens();
  // Restoring follows the last switch state, off, so kA gets no notifications back.
  EXPECT_TRUE(fires("kA").empty());
}

TEST_F(QVRemindListControllerTest, RowAndAddButtonOpenTheEditor) {
  openList(kTwo);
  // Taps the row by its shown time, "9:30", which is kWeekend's row.
  ASSERT_TRUE(headless->tapText("9:30"));
  runFor(0.5);
  auto editor = std::dynamic_pointer_cast<QVRemindController>(stack().back());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->task_id(), 3000);
  EXPECT_EQ(editor->target_id(), 30001);
  EXPECT_EQ(editor->remind_status(), 0);
  EXPECT_EQ(editor->remind_msg(), "该走路了");
  // The editor gets the shown time, "9:30", and not the stored "930".
  EXPECT_EQ(editor->defaultRemindTime(), std::optional<std::string>("9:30"));
  EXPECT_EQ(editor->days(), "0000011");
  EXPECT_EQ(editor->ct(), std::optional<std::string>("kWeekend"));
  nav->popViewController(true);
  settleScreens();

  ASSERT_TRUE(headless->tapText("添加提醒"));
  runFor(0.5);
  editor = std::dynamic_pointer_cast<QVRemindController>(stack().back());
  ASSERT_TRUE(editor);
  // Add opens an editor for every day at 21:00 with no ct, so saving it makes a new reminder.
  EXPECT_EQ(editor->defaultRemindTime(), std::optional<std::string>("21:00"));
  EXPECT_EQ(editor->days(), "1111111");
  EXPECT_EQ(editor->remind_msg(), "该走路了");
  EXPECT_FALSE(editor->ct()) << "saving it makes a new reminder";
  nav->popToRootViewController(false);

  // On an empty list, the add button opens nothing.
  openList(nlohmann::json::array());
  ASSERT_TRUE(headless->tapText("添加提醒"));
  runFor(0.5);
  EXPECT_EQ(stack().back(), list);
}

TEST_F(QVRemindListControllerTest, ANewerListDropsTheEditorsAndTheOlderList) {
  openList(kTwo);
  auto older = list;
  ASSERT_TRUE(headless->tapText("21:00"));
  runFor(0.5);
  auto editor = stack().back();
  ASSERT_TRUE(std::dynamic_pointer_cast<QVRemindController>(editor));
  // Opening a newer list while an editor is on top removes both the editor and the older list,
  // leaving taskPage and the new list.
  openList(kTwo);
  EXPECT_EQ(stack(), (std::vector<std::shared_ptr<ui::ViewController>>{taskPage, list}));
  nav->popViewController(true);
  runFor(0.5);
  EXPECT_EQ(stack(), (std::vector<std::shared_ptr<ui::ViewController>>{taskPage}));
}

}  // namespace
