/*
 * Page tests for the common task page, driven through a fixture server that records each request
 * and can delay, hold, drop or refuse replies, and a headless driver that taps and settles the
 * window. Each test opens the page for a task built by task(…), often after setting what the
 * server replies. It then taps, runs the clock and checks the page's labels, the reward button,
 * overlays added to the window, the navigation stack and the local notifications scheduled for
 * reminders. day(…) builds one day's record, and the expected texts show what its arguments mean.
 */
#include "CommonPageTestSupport.h"

#include "Core/QVPalette.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Pages/QVTaskDataSourceListCell.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/DayChange.h"
#include "foundation/UserDefaults.h"
#include "services/LocalNotifications.h"
#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"

namespace {

using nlohmann::json;
using Fault = FixtureServer::Fault;

class QVTaskCommonControllerTest : public CommonPageTest {
 protected:
  void SetUp() override {
    CommonPageTest::SetUp();
    // Seen already: a guide would cover the alerts here. The guide test clears them.
    for (const char* key : kGuideKeys) fnd::UserDefaults::standard().setString(key, "1");
  }
  // One guide key per task type that has a guide; FirstRunGuideShowsOncePerType removes them so
  // the guides appear.
  static constexpr const char* kGuideKeys[] = {"mealsCover", "FruitCover", "SleepCover"};
  // True only for a direct subview of the window, which is where the page puts its overlays.
  bool onWindow(const std::shared_ptr<ui::View>& view) const { return view && view->superview() == window.get(); }
  // Counts the scheduled notifications whose userInfo carries this reminder key. A reminder on all
  // seven days, "1111111", accounts for seven, as the quit tests expect.
  static int remindersScheduled(const std::string& key) {
    int n = 0;
    for (const auto& note : svc::LocalNotifications::scheduled())
      if (note.userInfo.is_object() && note.userInfo.value(kRemindCreateKey, json()) == key) ++n;
    return n;
  }
  // A reminder record as served from the remind list; ct is the key its notifications are filed
  // under.
  static json reminder(const std::string& ct) {
    return {{"task_id", 1005}, {"target_id", 10051}, {"days", "1111111"}, {"ct", ct}, {"time", "2230"},
            {"status", "1"},   {"msg", "该睡觉了"}};
  }
  // Confirms the quit in its alert. The reply is held until the alert has gone, so that what
  // follows it starts on the clock where this returns however fast the server answers.
  void confirmQuit() {
    page->commonEndTask();
    runFor(0.5);
    headless->settle();
    ASSERT_TRUE(ui::AlertController::current());
    EXPECT_EQ(ui::AlertController::current()->message(), "您确定要终止任务吗？");
    // The hold is set only once the alert is up. The tap then sends the request, which waits at
    // the server until it is released, after the test has confirmed it arrived.
    server.hold("PUT", kQuit);
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(0.5);
    ASSERT_TRUE(server.waitForHeld("PUT", kQuit, 1));
    server.unhold("PUT", kQuit);
    settleNetwork();
    headless->settle();
  }
};

// Opening sends four requests: the task summary, the day data for target 10051, the targets of
// group 77 and the reminder list.
TEST_F(QVTaskCommonControllerTest, OpeningAsksForSummaryRemindersDayDataAndTargetsAndShowsTheTask) {
  open(task(1005, 1005));
  auto single = server.lastRequest("GET", kSingle);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->param("task_id"), "1005");
  EXPECT_EQ(single->param("token"), "tokC");
  auto data = server.lastRequest("GET", kData);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->param("task_id"), "1005");
  EXPECT_EQ(data->param("target_id"), "10051");
  EXPECT_EQ(data->param("days"), "3") << "registered on the 5th: the 5th, 6th and 7th";
  auto target = server.lastRequest("GET", kTarget);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->param("task_id"), "1005");
  EXPECT_EQ(target->param("target_group_id"), "77");
  EXPECT_EQ(server.count("GET", kRemind), 1u);

  EXPECT_EQ(page->title(), "按时睡觉");
  EXPECT_EQ(outlet("commonSourceLabel")->text(), "按时睡觉(已执行12天，累计奖励40金币)");
  EXPECT_EQ(outlet("commonTargetLabel")->text(), "23:00前睡觉");

  // Every appearance asks again for reminders and day data, never again for summary or targets.
  reappear();
  EXPECT_EQ(server.count("GET", kData), 2u);
  EXPECT_EQ(server.count("GET", kRemind), 2u);
  EXPECT_EQ(server.count("GET", kSingle), 1u);
  EXPECT_EQ(server.count("GET", kTarget), 1u);
}

// Days are counted as whole calendar days from registration to today, inclusive. The 7th gives 1
// and 23:59:59 on the 6th gives 2; 30 December gives 9, two days of December plus seven of
// January. An empty or unparseable time falls back to 1.
TEST_F(QVTaskCommonControllerTest, DaysSentCountFromTheRegistrationDay) {
  struct Case {
    const char* registerTime;
    const char* days;
  };
  for (const Case& c : {Case{"20260107000100", "1"}, Case{"20260106235959", "2"}, Case{"20251230120000", "9"},
                        Case{"", "1"}, Case{"2026-01-01", "1"}}) {
    SCOPED_TRACE(c.registerTime);
    signIn(c.registerTime);
    server.clearRequests();
    open(task(1006, 1006));
    auto data = server.lastRequest("GET", kData);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->param("days"), c.days);
    nav->popViewController(false);
  }
}

// Left open over midnight, the page asks for its days again and reads them by the new day:
// what was today's record is yesterday's reward now.
TEST_F(QVTaskCommonControllerTest, APageOpenOverMidnightMovesOnToTheNewDay) {
  // Day changes are watched only after startDayChanges.
  fnd::startDayChanges();
  // Before midnight only today's record exists, so there is none for yesterday and the reward row
  // shows not met.
  server.on("GET", kData, ok({{kToday, day("0", 0, 0)}}));
  open(task(3006, 1006));
  EXPECT_EQ(rewardText(), "昨日未达标");
  EXPECT_FALSE(rewardButton().isEnabled());
  EXPECT_EQ(server.lastRequest("GET", kData)->param("days"), "3");

  // After midnight the old today becomes yesterday and carries a met record worth 10 coins. The
  // reply is set now so that the request sent after midnight gets it.
  server.on("GET", kData, ok({{"20260108", day("0", 0, 0)}, {kToday, day("1", 1, 10)}}));
  const auto asked = server.count("GET", kData);
  // The first 20 seconds stay before midnight and the next 20 cross it.
  clock->set(kNow + 22 * 3600 - 30);  // 23:59:30 (the test's zone is UTC)
  runFor(20);
  settleNetwork();
  EXPECT_EQ(server.count("GET", kData), asked) << "nothing before midnight";
  runFor(20);
  settleNetwork();
  ASSERT_EQ(server.count("GET", kData), asked + 1);
  // The new day adds one to the count, so 3 becomes 4.
  EXPECT_EQ(server.lastRequest("GET", kData)->param("days"), "4");
  EXPECT_EQ(rewardText(), "昨日已达标 + 10金币");
  EXPECT_TRUE(rewardButton().isEnabled());
}

TEST_F(QVTaskCommonControllerTest, YesterdaysRewardRow) {
  struct Case {
    const char* what;
    int taskID;
    json yesterday;  // null: no record
    const char* text;
    const char* title;
    bool enabled;
    ui::Color colour;
    bool stamp;
  };
  // Each case opens a fresh page with today's record plus yesterday's unless that is null. day()'s
  // third argument is the coins and the fourth marks them collected. Tasks 3005, 3007 and 3009
  // show counts, "昨日N次", in place of met or not met. The stamp shows only on a met day, collected
  // or not.
  const Case cases[] = {
      {"no record", 3001 + 5, nullptr, "昨日未达标", "领取奖励", false, QVPalette::kInactive, false},
      {"no record, counted in times", 3005, nullptr, "昨日0次", "未达标", false, QVPalette::kInactive, false},
      {"met", 3006, day("1", 1, 10), "昨日已达标 + 10金币", "领取奖励", true, QVPalette::kGold, true},
      {"met, counted in times", 3007, day("1", 3, 10), "昨日3次 + 10金币", "领取奖励", true, QVPalette::kGold, true},
      {"met and collected", 3007, day("1", 3, 10, 1), "昨日3次 + 10金币", "已领取", false, QVPalette::kInactive, true},
      {"not met", 3006, day("0", 0, 0), "昨日未达标", "领取奖励", false, QVPalette::kInactive, false},
      {"not met, counted in times", 3009, day("0", 2, 0), "昨日2次", "未达标", false, QVPalette::kInactive, false},
      {"not met but collected", 3006, day("0", 0, 0, 1), "昨日未达标", "已领取", false, QVPalette::kInactive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json days = {{kToday, day("0", 0, 0)}};
    if (!c.yesterday.is_null()) days[kYesterday] = c.yesterday;
    server.on("GET", kData, ok(days));
    open(task(c.taskID, 1006));
    EXPECT_EQ(rewardText(), c.text);
    EXPECT_EQ(rewardButton().currentTitle(), c.title);
    EXPECT_EQ(rewardButton().isEnabled(), c.enabled);
    EXPECT_EQ(rewardButton().backgroundColor(), c.colour);
    EXPECT_EQ(!outlet<ui::ImageView>("standardImgView")->isHidden(), c.stamp);
    nav->popViewController(false);
  }
}

TEST_F(QVTaskCommonControllerTest, RewardButtonWaitsForAReplyWithYesterday) {
  // The day data arrives a second late, so the tap comes before any record of yesterday exists.
  server.setDelay("GET", kData, 1);
  page = std::make_shared<QVTaskCommonController>();
  page->setTaskUserModel(task(3006, 1006));
  nav->pushViewController(page, true);
  runFor(0.5);
  headless->settle();
  EXPECT_FALSE(rewardButton().isEnabled()) << "before any reply";
  page->commonRewardBtnClick();
  settle();
  EXPECT_EQ(server.count("GET", kCoin), 0u) << "no record of yesterday: nothing to claim";
}

TEST_F(QVTaskCommonControllerTest, ClaimTakenShowsTheCoverAndCloses) {
  // The fifth day() argument is the record's own target id, which the claim sends in place of the
  // task's target.
  server.on("GET", kData, ok({{kYesterday, day("1", 3, 10, 0, 30071)}}));
  server.on("GET", kCoin, ok({{"cn", 10}, {"total_coin", 1210}}));
  open(task(3007, 1006));
  EXPECT_EQ(outlet("commonSourceLabel")->text(), "按时睡觉(已执行12天，累计奖励40金币)");
  ASSERT_TRUE(headless->tapIdentifier("commonRewardBtn"));
  ASSERT_TRUE(server.waitForRequests("GET", kCoin, 1));
  settleNetwork();
  headless->settle();
  auto coin = server.lastRequest("GET", kCoin);
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->param("task_id"), "3007");
  EXPECT_EQ(coin->param("target_id"), "30071") << "yesterday's target";
  EXPECT_TRUE(overlay("commonRewardCoverView"));
  EXPECT_TRUE(headless->findText("昨日任务已达标+10金币"));
  EXPECT_EQ(rewardButton().currentTitle(), "已领取");
  EXPECT_FALSE(rewardButton().isEnabled());
  EXPECT_EQ(rewardButton().backgroundColor(), QVPalette::kInactive);
  // 40 before plus the reply's cn of 10 gives 50.
  EXPECT_EQ(outlet("commonSourceLabel")->text(), "按时睡觉(已执行12天，累计奖励50金币)") << "the claim's coins counted";
  // The cover stays two seconds: still there at 1.9, gone by 2.1.
  runFor(1.9);
  EXPECT_TRUE(overlay("commonRewardCoverView"));
  runFor(0.2);
  EXPECT_FALSE(overlay("commonRewardCoverView")) << "gone after 2 seconds";
}

TEST_F(QVTaskCommonControllerTest, CoinsTakenBeforeShowTheClaimedStateAndTheSameTotal) {
  server.on("GET", kData, ok({{kYesterday, day("1", 1, 10)}}));
  // Code 450206 is handled as already claimed: the button turns to collected, but no cover appears
  // and no coins are added.
  server.on("GET", kCoin, refusal("奖励已经领取过了", 450206));
  open(task(3006, 1006));
  ASSERT_TRUE(headless->tapIdentifier("commonRewardBtn"));
  ASSERT_TRUE(server.waitForRequests("GET", kCoin, 1));
  EXPECT_TRUE(waitForHud("奖励已经领取过了"));
  EXPECT_FALSE(overlay("commonRewardCoverView"));
  EXPECT_EQ(rewardButton().currentTitle(), "已领取");
  EXPECT_FALSE(rewardButton().isEnabled());
  EXPECT_EQ(rewardButton().backgroundColor(), QVPalette::kInactive);
  EXPECT_EQ(outlet("commonSourceLabel")->text(), "按时睡觉(已执行12天，累计奖励40金币)");
}

TEST_F(QVTaskCommonControllerTest, ClaimNotTakenLeavesTheButtonUsable) {
  struct Case {
    const char* what;
    json reply;
    Fault fault;
    const char* message;
  };
  // A refusal with an empty message and a dropped reply both fall back to "网络不给力", and the button
  // stays usable for another try.
  const Case cases[] = {
      {"refused with a message", refusal("今日已领取"), Fault::None, "今日已领取"},
      {"refused without one", refusal(""), Fault::None, "网络不给力"},
      {"no reply", ok(json::object()), Fault::Drop, "网络不给力"},
  };
  server.on("GET", kData, ok({{kYesterday, day("1", 1, 10)}}));
  open(task(3006, 1006));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("GET", kCoin, c.reply);
    server.setFault("GET", kCoin, c.fault);
    server.clearRequests();
    ASSERT_TRUE(headless->tapIdentifier("commonRewardBtn"));
    ASSERT_TRUE(server.waitForRequests("GET", kCoin, 1));
    EXPECT_TRUE(waitForHud(c.message));
    EXPECT_FALSE(overlay("commonRewardCoverView"));
    EXPECT_TRUE(rewardButton().isEnabled());
    EXPECT_EQ(rewardButton().currentTitle(), "领取奖励");
    clearMessage();
  }
}

TEST_F(QVTaskCommonControllerTest, ASecondTapWhileTheClaimIsInFlightSendsNothing) {
  server.on("GET", kData, ok({{kYesterday, day("1", 1, 10)}}));
  // Half a second of delay keeps the first claim in flight when the second tap comes.
  server.setDelay("GET", kCoin, 0.5);
  open(task(3006, 1006));
  page->commonRewardBtnClick();
  page->commonRewardBtnClick();
  settle();
  EXPECT_EQ(server.count("GET", kCoin), 1u);
}

TEST_F(QVTaskCommonControllerTest, QuitTakenCancelsTheRemindersAndLeaves) {
  // The reminder list gives task 1005 two keys; a third notification for another task must survive
  // the quit.
  server.on("GET", kRemind, ok(json::array({reminder("ct-a"), reminder("ct-b")})));
  open(task(1005, 1005));
  QVRemindNotification::scheduleNotificationWithTaskID(1005, 0, "1111111", "ct-a", "该睡觉了", "2230");
  QVRemindNotification::scheduleNotificationWithTaskID(1005, 0, "1111111", "ct-b", "该睡觉了", "2230");
  QVRemindNotification::scheduleNotificationWithTaskID(1006, 0, "1111111", "ct-other", "别熬夜", "2300");
  ASSERT_NO_FATAL_FAILURE(confirmQuit());
  auto quit = server.lastRequest("PUT", kQuit);
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->param("task_id"), "1005");
  EXPECT_EQ(quit->param("target_id"), "10051");
  EXPECT_EQ(hudText(), "任务已终止");
  EXPECT_EQ(remindersScheduled("ct-a"), 0);
  EXPECT_EQ(remindersScheduled("ct-b"), 0);
  EXPECT_EQ(remindersScheduled("ct-other"), 7) << "another task's reminder stays";
  // The page leaves on its own after the success message: it is still on top at 1.4 seconds and
  // back at the root by 2.1.
  runFor(1.4);
  EXPECT_EQ(nav->topViewController(), page);
  runFor(0.2);
  runFor(0.5);
  EXPECT_EQ(nav->topViewController(), root);
}

// Leaving and releasing the page before the reply neither stops the reply from cancelling the
// task's reminders nor lets the pending request keep the page alive.
TEST_F(QVTaskCommonControllerTest, AQuitTakenAfterThePageWentStillCancelsTheReminders) {
  server.on("GET", kRemind, ok(json::array({reminder("ct-a")})));
  server.setDelay("PUT", kQuit, 1.0);
  open(task(1005, 1005));
  QVRemindNotification::scheduleNotificationWithTaskID(1005, 0, "1111111", "ct-a", "该睡觉了", "2230");
  page->commonEndTask();
  runFor(0.5);
  headless->settle();
  ASSERT_TRUE(headless->tapText("确定"));
  runFor(0.5);
  ASSERT_TRUE(server.waitForRequests("PUT", kQuit, 1));
  // Back before the server answers: the task is gone all the same, so are its reminders.
  nav->popViewController(false);
  std::weak_ptr<QVTaskCommonController> gone = page;
  page.reset();
  settleNetwork();
  headless->settle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(remindersScheduled("ct-a"), 0);
}

TEST_F(QVTaskCommonControllerTest, QuitNotTakenKeepsPageAndReminders) {
  struct Case {
    const char* what;
    json reply;
    Fault fault;
    const char* message;
  };
  // Without a message, both the refusal and the dropped reply show "操作失败"; the page stays and all
  // seven notifications of ct-a remain.
  const Case cases[] = {
      {"refused", refusal("任务不存在"), Fault::None, "任务不存在"},
      {"refused without a message", refusal(""), Fault::None, "操作失败"},
      {"no reply", ok(json::object()), Fault::Drop, "操作失败"},
  };
  server.on("GET", kRemind, ok(json::array({reminder("ct-a")})));
  open(task(1005, 1005));
  QVRemindNotification::scheduleNotificationWithTaskID(1005, 0, "1111111", "ct-a", "该睡觉了", "2230");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("PUT", kQuit, c.reply);
    server.setFault("PUT", kQuit, c.fault);
    server.clearRequests();
    ASSERT_NO_FATAL_FAILURE(confirmQuit());
    EXPECT_TRUE(waitForHud(c.message));
    runFor(2);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(remindersScheduled("ct-a"), 7);
    clearMessage();
  }
}

// After a successful quit the page schedules its own pop. Popping and releasing it first must free
// the page within half a second, and the later pop must leave the root on top.
TEST_F(QVTaskCommonControllerTest, ThePendingPopDoesNotKeepThePage) {
  open(task(1006, 1006));
  ASSERT_NO_FATAL_FAILURE(confirmQuit());
  std::weak_ptr<QVTaskCommonController> weak = page;
  nav->popViewController(false);
  page.reset();
  runFor(0.5);
  EXPECT_TRUE(weak.expired());
  runFor(1.5);  // the delayed pop finds nothing to pop
  EXPECT_EQ(nav->topViewController(), root);
}

// Type 1005 gets the 88-point menu panel with a data-source entry; 1003 gets the 44-point panel
// without one. Both offer the quit.
TEST_F(QVTaskCommonControllerTest, MenuOffersTheDataSourceOnSleepOnTimeOnly) {
  struct Case {
    int type;
    const char* image;
    double height;
    bool dataSource;
  };
  for (const Case& c : {Case{1005, "bg_taskdetails", 88, true}, Case{1003, "bg_taskdetails_1", 44, false}}) {
    SCOPED_TRACE(c.type);
    open(task(c.type, c.type));
    page->commonSwitchingBtnClick();
    headless->settle();
    ASSERT_TRUE(overlay("commonCoverView"));
    auto panel = std::dynamic_pointer_cast<ui::ImageView>(overlay("imageView"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->image()->name(), c.image);
    EXPECT_EQ(panel->height(), c.height);
    EXPECT_TRUE(headless->findText("终止任务"));
    EXPECT_EQ(headless->findText("数据来源") != nullptr, c.dataSource);
    // A tap outside the buttons closes it.
    ASSERT_TRUE(headless->tap({30, 400}));
    EXPECT_FALSE(overlay("commonCoverView"));
    nav->popViewController(false);
  }
}

// Choosing the data source closes the menu and pushes the source choice for the same task id.
TEST_F(QVTaskCommonControllerTest, MenuDataSourceOpensTheChoiceForTheTask) {
  open(task(1005, 1005));
  page->commonSwitchingBtnClick();
  ASSERT_TRUE(headless->tapText("数据来源"));
  runFor(0.5);
  auto choice = std::dynamic_pointer_cast<QVTaskDataSourceController>(nav->topViewController());
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->taskIDStr(), 1005);
  EXPECT_EQ(choice->title(), "选择数据来源");
  EXPECT_FALSE(overlay("commonCoverView"));
}

// The source chosen on the page above reaches this one as it comes back, not at the next opening.
TEST_F(QVTaskCommonControllerTest, ASourceChosenAboveReplacesTheNoSourceNotice) {
  // One phone source is listed for task type 1, and the PUT that binds a source succeeds.
  server.on("GET", "/rest/3.0/device/list/",
            ok(json::array({{{"task_type_id", 1},
                             {"device", json::array({{{"device_id", 1000000}, {"device_name", "手机"},
                                                      {"device_title", "手机计步"}, {"status", 1}}})}}})));
  server.on("PUT", "/rest/3.0/task/user/device/", ok(json::object()));
  open(task(1005, 1005));
  ASSERT_TRUE(headless->findText("您还未选择睡眠数据来源"));
  page->commonChangeDevice();
  settle();
  auto choice = std::dynamic_pointer_cast<QVTaskDataSourceController>(nav->topViewController());
  ASSERT_TRUE(choice);
  choice->tableview()->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<QVTaskDataSourceListCell>(choice->tableview()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  auto button = cell->bindlingBtn.lock();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->currentTitle(), "手动记录");
  // Tapping the row's button binds the phone source and pops back to this page.
  ASSERT_TRUE(headless->tap(button->convertToScreen({button->bounds().midX(), button->bounds().midY()})));
  settle();
  ASSERT_EQ(nav->topViewController(), page);
  EXPECT_FALSE(headless->findText("您还未选择睡眠数据来源"));
  // The binding reaches the page as it reappears: one record, the phone source, for task 1005.
  ASSERT_TRUE(page->commonDeviceBindingArray());
  ASSERT_EQ(page->commonDeviceBindingArray()->size(), 1u);
  EXPECT_EQ(page->commonDeviceBindingArray()->front().did, kDataSourcePhone);
  EXPECT_EQ(page->commonDeviceBindingArray()->front().tid, 1005);
}

// With no reminders the button reads "设置提醒" and opens the editor filled from the task's target:
// task 1006, target 10061, time 2230, message and days.
TEST_F(QVTaskCommonControllerTest, ReminderButtonOpensTheListOrTheEditor) {
  open(task(1006, 1006));
  EXPECT_EQ(outlet<ui::Button>("setRemindBtn")->currentTitle(), "设置提醒");
  ASSERT_TRUE(headless->tapIdentifier("setRemindBtn"));
  runFor(0.5);
  auto editor = std::dynamic_pointer_cast<QVRemindController>(nav->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->task_id(), 1006);
  EXPECT_EQ(editor->target_id(), 10061);
  EXPECT_EQ(editor->remind_status(), 1);
  EXPECT_EQ(editor->remind_msg(), "该睡觉了");
  EXPECT_EQ(editor->defaultRemindTime(), std::optional<std::string>("2230"));
  EXPECT_EQ(editor->days(), "1111100");

  // A reminder is served before the pop, so the page's next request finds one; the button then
  // reads "更改提醒设置" and opens the list instead.
  server.on("GET", kRemind, ok(json::array({reminder("ct-a")})));
  nav->popViewController(false);
  // The page asks again on its return; the reply comes in real time.
  EXPECT_TRUE(runUntil([&] { return outlet<ui::Button>("setRemindBtn")->currentTitle() == "更改提醒设置"; }));
  ASSERT_TRUE(headless->tapIdentifier("setRemindBtn"));
  runFor(0.5);
  auto list = std::dynamic_pointer_cast<QVRemindListController>(nav->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->task_id(), 1006);
  EXPECT_EQ(list->target_id(), 10061);
}

TEST_F(QVTaskCommonControllerTest, RefusedReminderListIsNotRead) {
  // Status 2 is a refusal, so the result array is not read: the button keeps its no-reminder title
  // and opens the editor.
  server.on("GET", kRemind, json{{"status", 2}, {"msg", "请稍后再试"}, {"result", json::array({reminder("ct-a")})}});
  open(task(1006, 1006));
  EXPECT_TRUE(waitForHud("请稍后再试"));
  EXPECT_EQ(outlet<ui::Button>("setRemindBtn")->currentTitle(), "设置提醒");
  page->settingremindClick();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVRemindController>(nav->topViewController())) << "the editor: no reminders read";
}

// A refused reply builds no panel and leaves the reward label empty. A dropped reply on
// reappearing also builds none and leaves no loading indicator showing.
TEST_F(QVTaskCommonControllerTest, RefusedOrFailedDayDataBuildsNothing) {
  server.on("GET", kData, refusal("稍后再试"));
  open(task(1006, 1006));
  EXPECT_FALSE(page->panelView());
  EXPECT_EQ(outlet("commonRewardLabel")->text(), "");
  server.setFault("GET", kData, Fault::Drop);
  reappear();
  EXPECT_FALSE(page->panelView());
  EXPECT_FALSE(ui::GifIndicator::isShowing());
}

// The top tip pushes the intro page with the task's title, the server's intro address, isDoing
// "1", the task id as a string and the target id as defaults.
TEST_F(QVTaskCommonControllerTest, TopTipOpensTheIntroPage) {
  open(task(1006, 1006));
  ASSERT_TRUE(headless->tapIdentifier("commonTopTipView"));
  runFor(0.5);
  auto intro = std::dynamic_pointer_cast<QVGetTaskController>(nav->topViewController());
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->title(), "按时睡觉");
  EXPECT_EQ(intro->url(), server.baseUrl() + "/intro");
  EXPECT_EQ(intro->isDoing(), "1");
  EXPECT_EQ(intro->task_id(), json("1006"));
  EXPECT_EQ(intro->defaults(), 10061);
}

// Guides exist for types 1003, 1004 and 1005. Each shows its images on the first opening and
// stores "1" under its key, and once a tap dismisses it, it does not come back on reappearing.
// 1006 and 1010 show none.
TEST_F(QVTaskCommonControllerTest, FirstRunGuideShowsOncePerType) {
  struct Case {
    int type;
    const char* key;
    std::vector<std::string> images;
  };
  const Case cases[] = {
      {1003, "mealsCover", {"ic_threemeals_guide", "ic_threemeals_guide_word"}},
      {1004, "FruitCover", {"ic_threemeals_guide", "ic_meitianchishuiguo_words"}},
      {1005, "SleepCover", {"ic_anshishuijiao_popup", "ic_guide_gesture", "ic_anshishuijiao_words"}},
      {1006, nullptr, {}},
      {1010, nullptr, {}},
  };
  // Cleared here so every guide counts as unseen for this test.
  for (const char* key : kGuideKeys) fnd::UserDefaults::standard().removeObjectForKey(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    open(task(c.type, c.type));
    if (!c.key) {
      EXPECT_FALSE(overlay("mealsCoverView"));
      nav->popViewController(false);
      continue;
    }
    ASSERT_TRUE(overlay("mealsCoverView"));
    std::vector<std::string> shown;
    for (const auto& sub : overlay("mealsCoverView")->subviews())
      if (auto image = std::dynamic_pointer_cast<ui::ImageView>(sub)) shown.push_back(image->image()->name());
    EXPECT_EQ(shown, c.images);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(c.key), std::optional<std::string>("1"));
    ASSERT_TRUE(headless->tap({30, 600}));
    EXPECT_FALSE(overlay("mealsCoverView"));
    reappear();
    EXPECT_FALSE(overlay("mealsCoverView")) << "shown once";
    nav->popViewController(false);
  }
}

// The menu, the guide and the reward cover are added to the window, not the page. Popping and
// releasing the page must still take them down: half a second later none is on the window.
TEST_F(QVTaskCommonControllerTest, OverlaysLeaveTheWindowWithThePage) {
  server.on("GET", kData, ok({{kYesterday, day("1", 1, 10)}}));
  fnd::UserDefaults::standard().removeObjectForKey("mealsCover");
  open(task(1003, 1003));
  page->commonSwitchingBtnClick();
  page->showRewardCover("10");
  auto menu = overlay("commonCoverView"), guide = overlay("mealsCoverView"), cover = overlay("commonRewardCoverView");
  ASSERT_TRUE(onWindow(menu) && onWindow(guide) && onWindow(cover));
  nav->popViewController(false);
  page.reset();
  runFor(0.5);
  EXPECT_FALSE(onWindow(menu));
  EXPECT_FALSE(onWindow(guide));
  EXPECT_FALSE(onWindow(cover));
}

}  // namespace
