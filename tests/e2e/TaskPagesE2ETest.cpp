// The task pages against the stand-in server's demo world: the common page of the sleep and meals
// tasks, changing a target, claiming yesterday's coins, quitting a task. China time from a chosen
// start, as the tasks-home walk runs.
//
// The app's calls go through the fault proxy, which keeps each call as the app sent it (to read
// its parameters or send it again) and can fail every call from a point in a run on, as a server
// going away while a page is open.
#include "E2ESupport.h"
#include "FaultProxy.h"

#include <atomic>
#include <ctime>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const char* kYesterday = "20260303";
// A page covers the window with its first-run guide once its data is in; a tap removes it.
const std::string kPastGuide = "wait-idle 10\nwait 1\ntap 187 600\nwait 1\n";
// A short drag brings the meals and sleep rows into view; a tap while the list still glides only
// stops it, hence the long wait.
const std::string kScrollTheHome = "wait-for 健走 30\nwait 2\nwait-idle 10\nswipe 187 500 187 300\nwait 10\n";
// An alert's action runs once the alert has gone, on the app's clock.
const std::string kQuitFromTheMenu = "tap 351 42\nwait 1\ntap 终止任务\nwait-for 您确定要终止任务吗？ 10\nwait 1\ntap 确定\nwait 1\n";

// How many of the calls went to `path` for the task.
std::size_t callsFor(const std::vector<FaultProxy::Seen>& calls, const std::string& method, const std::string& path,
                     const std::string& task) {
  std::size_t n = 0;
  for (const auto& c : calls) n += c.method == method && c.path == path && c.param("task_id") == task;
  return n;
}

// Whole days from a "yyyyMMdd" day to another.
long daysFrom(const std::string& from, const std::string& to) {
  auto midnight = [](const std::string& day) {
    std::tm t{};
    t.tm_year = std::stoi(day.substr(0, 4)) - 1900, t.tm_mon = std::stoi(day.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(day.substr(6, 2));
    return timegm(&t);
  };
  return long((midnight(to) - midnight(from)) / 86400);
}

class TaskPagesE2ETest : public AppE2ETest {
 protected:
  TaskPagesE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
  // A run whose calls go through the proxy.
  AppRun appAt(const std::string& clock, const std::string& script, FaultProxy& relay) {
    appServer = relay.baseUrl();
    return app("home", script, {"--clock", clock});
  }

  // The notifications the app keeps for a reminder.
  std::size_t notificationsOf(const std::string& key) {
    auto j = nlohmann::json::parse(readText(tmp / "home" / "System" / "LocalNotifications.json"), nullptr, false);
    std::size_t n = 0;
    if (j.is_object() && j["notifications"].is_array())
      for (const auto& note : j["notifications"]) n += note["userInfo"].value("CREATKEY", "") == key;
    return n;
  }
};

TEST_F(TaskPagesE2ETest, SleepPageOpensFromTheHomeAndItsTargetChangesFromTomorrow) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  FaultProxy relay("127.0.0.1", port);
  // The first opening shows the guide over the page, a tap takes it away; a second opening
  // shows none. Then the target sheet: the group list, another group, its target.
  AppRun run = appAt(kToday,
                     kSignInDemoUser + kScrollTheHome + "tap 按时睡觉\nwait-idle 10\nwait 1\ndump\n"
                         "tap 187 600\nwait 1\ndump\n" + kBack +
                         "tap 按时睡觉\nwait-idle 10\nwait 1\ndump\n"
                         "tap 更改目标\nwait-for 早睡挑战 10\nwait 1\ndump\n"
                         "tap 早睡挑战\nwait-for 22点前上床睡觉 10\nwait 1\n"
                         "tap 22点前上床睡觉\nwait 1\ntap 确定\nwait-for 重设成功，明天开始生效 10\nwait 1\ndump\n",
                     relay);
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u) << run.out;
  const std::string &guided = dumps[dumps.size() - 5], &page = dumps[dumps.size() - 4],
                    &again = dumps[dumps.size() - 3], &sheet = dumps[dumps.size() - 2],
                    &changed = dumps[dumps.size() - 1];

  EXPECT_TRUE(contains(guided, "#mealsCoverView")) << guided;
  EXPECT_FALSE(contains(page, "#mealsCoverView"));
  EXPECT_FALSE(contains(again, "#mealsCoverView")) << "the guide shows once";

  // Title, title line and target as the server holds the task.
  auto task = db.row("SELECT t.name, u.last_days, u.coin, g.description FROM user_tasks u JOIN tasks t ON t.id = "
                     "u.task_id JOIN targets g ON g.id = u.target_id WHERE u.user_id = 10001 AND u.task_id = 3010",
                     4);
  ASSERT_TRUE(task);
  const auto& [name, days, coins, target] = std::tie((*task)[0], (*task)[1], (*task)[2], (*task)[3]);
  for (const std::string* shown : {&page, &again}) {
    EXPECT_TRUE(contains(*shown, title(name)));
    EXPECT_EQ(textOf(*shown, "commonSourceLabel"), name + "(已执行" + days + "天，累计奖励" + coins + "金币)");
    EXPECT_EQ(textOf(*shown, "commonTargetLabel"), target);
  }
  // Yesterday's row: a day checked in is met and earns the target's coins.
  const std::string yesterdayCoins =
      db.value("SELECT g.coin FROM task_days d JOIN targets g ON g.id = d.target_id WHERE d.user_id = 10001 AND "
               "d.task_id = 3010 AND d.day = '" + std::string(kYesterday) + "' AND d.dv >= 1");
  EXPECT_EQ(textOf(page, "commonRewardLabel"),
            yesterdayCoins == "<no row>" ? "昨日未达标" : "昨日已达标 + " + yesterdayCoins + "金币");
  // No sleep source chosen: the no-data view with its "去选择" lies over the panel, inside the
  // bottom area.
  const auto area = page.find("#bottomView"), noData = page.find("QVNoDataView", area),
             choose = page.find("\"去选择\"", area), panel = page.find("QVSleepOnTimeView", area);
  ASSERT_NE(area, std::string::npos) << page;
  EXPECT_NE(noData, std::string::npos) << page;
  EXPECT_NE(choose, std::string::npos) << page;
  EXPECT_EQ(textOf(page, "noDataLabel"), "您还未选择睡眠数据来源");
  EXPECT_NE(panel, std::string::npos) << page;
  EXPECT_LT(panel, noData) << "the no-data view is drawn after, so over, the panel";
  EXPECT_TRUE(contains(again, "\"去选择\""));

  // Each appearance asked for the days since registration, both ends counted.
  const std::string registered = db.value("SELECT register_time FROM users WHERE id = 10001");
  const auto dataCalls = relay.calls("GET", "/rest/3.0/task/data/");
  std::size_t sleepCalls = 0;
  for (const auto& call : dataCalls) {
    if (call.param("task_id") != "3010") continue;
    ++sleepCalls;
    EXPECT_EQ(call.param("days"), std::to_string(daysFrom(registered.substr(0, 8), "20260304") + 1)) << call.target;
    EXPECT_EQ(call.param("target_id"), "301001");
  }
  EXPECT_EQ(sleepCalls, 2u);

  // The sheet opens with the task's groups over it, the current group first; the change is held
  // for tomorrow while today's target stays.
  ASSERT_TRUE(contains(sheet, "\"早睡挑战\"")) << sheet;
  EXPECT_TRUE(contains(sheet, "\"入睡时间\""));
  EXPECT_TRUE(contains(sheet, "\"重设目标 （重设成功后第二天生效)\""));
  EXPECT_TRUE(contains(changed, "\"重设成功，明天开始生效\""));
  EXPECT_EQ(textOf(changed, "commonTargetLabel"), target);
  auto held = awaitRow(db, "SELECT target_id, next_target_id, next_from FROM user_tasks WHERE user_id = 10001 AND "
                           "task_id = 3010", 3, [](const auto& row) { return !row[1].empty(); });
  ASSERT_TRUE(held);
  EXPECT_EQ(*held, (std::vector<std::string>{"301001", "301003", "20260305"}));
}

// The claim's reply is lost after the server paid: the app says the network failed and sends
// nothing by itself; the user's second tap is the same claim and hears the first success.
TEST_F(TaskPagesE2ETest, AClaimWhoseReplyIsLostShowsTheRewardOnTheSecondTap) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string coinsBefore = db.value("SELECT coin FROM users WHERE id = 10001");
  FaultProxy relay("127.0.0.1", port);
  relay.setRule(FaultProxy::numbered({{"GET", "/rest/3.0/task/coin/", {1}, {FaultProxy::Action::Drop}}}));
  AppRun run = appAt("2026-03-04 10:05",
                     kSignInDemoUser + kScrollTheHome + "tap 吃好三餐\n" + kPastGuide +
                         "wait-for \"昨日3次 + 6金币\" 10\ntap 领取奖励\nwait-for 网络不给力 15\nwait-idle 10\ndump\n"
                         "wait 3\nwait-still 15\ntap 领取奖励\nwait-idle 10\nwait 1\ndump\n",
                     relay);
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &lost = dumps[dumps.size() - 2], &claimed = dumps.back();
  EXPECT_EQ(textOf(lost, "commonRewardBtn"), "领取奖励") << lost;
  EXPECT_FALSE(contains(claimed, "奖励已经领取过了")) << claimed;
  EXPECT_TRUE(contains(claimed, "\"昨日任务已达标+6金币\"")) << claimed;
  EXPECT_EQ(textOf(claimed, "commonRewardBtn"), "已领取");

  const auto claims = relay.calls("GET", "/rest/3.0/task/coin/");
  ASSERT_EQ(claims.size(), 2u) << "the first claim and the user's second tap, nothing resent";
  auto idOf = [](const FaultProxy::Seen& call) {
    const auto at = call.request.find("\r\nrequest-id: ");
    return at == std::string::npos ? std::string() : call.request.substr(at + 14, call.request.find("\r\n", at + 2) - at - 14);
  };
  EXPECT_FALSE(idOf(claims[0]).empty()) << claims[0].request;
  EXPECT_EQ(idOf(claims[1]), idOf(claims[0]));
  EXPECT_EQ(db.value("SELECT coin FROM users WHERE id = 10001"), std::to_string(std::stoll(coinsBefore) + 6));
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM coin_claims WHERE user_id = 10001 AND task_id = 3005"), "1");
}

TEST_F(TaskPagesE2ETest, CountedInTimesClaimOnceThenQuitFailingAndDone) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string coinsBefore = db.value("SELECT coin FROM users WHERE id = 10001");

  // Yesterday's coins claimed; a reminder set, so quitting has notifications to cancel.
  FaultProxy relay("127.0.0.1", port);
  AppRun claim = appAt("2026-03-04 10:05",
                       kSignInDemoUser + kScrollTheHome + "tap 吃好三餐\n" + kPastGuide +
                           "wait-for \"昨日3次 + 6金币\" 10\ndump\ntap 领取奖励\nwait-idle 10\nwait 1\ndump\nwait 3\n"
                           "tap 设置提醒\nwait-for 提醒时间 10\nwait 1\ntap 保存\nwait-for 添加提醒 10\nwait-idle 10\n"
                           "wait 1\n" + kBack + "wait-idle 10\nwait 1\ndump\n",
                       relay);
  ASSERT_EQ(claim.code, 0) << claim.err;
  auto dumps = dumpsOf(claim.out);
  ASSERT_GE(dumps.size(), 3u);
  const std::string &offered = dumps[dumps.size() - 3], &claimed = dumps[dumps.size() - 2],
                    &reminded = dumps[dumps.size() - 1];
  EXPECT_EQ(textOf(offered, "commonRewardBtn"), "领取奖励");
  EXPECT_TRUE(contains(claimed, "#commonRewardCoverView"));
  EXPECT_TRUE(contains(claimed, "\"昨日任务已达标+6金币\"")) << claimed;
  EXPECT_EQ(textOf(claimed, "commonRewardBtn"), "已领取");
  EXPECT_EQ(textOf(reminded, "setRemindBtn"), "更改提醒设置");
  EXPECT_FALSE(contains(reminded, "#commonRewardCoverView")) << "the cover goes by itself";
  EXPECT_EQ(db.value("SELECT coin FROM users WHERE id = 10001"), std::to_string(std::stoll(coinsBefore) + 6));

  // The same claim sent again, its request id too, hears its first reply and pays nothing.
  const auto claims = relay.calls("GET", "/rest/3.0/task/coin/");
  ASSERT_EQ(claims.size(), 1u);
  const auto again = nlohmann::json::parse(relay.resend(claims[0]), nullptr, false);
  ASSERT_TRUE(again.is_object());
  EXPECT_EQ(again.value("status", -1), 0) << again;
  EXPECT_EQ(db.value("SELECT coin FROM users WHERE id = 10001"), std::to_string(std::stoll(coinsBefore) + 6));
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM coin_claims WHERE user_id = 10001 AND task_id = 3005 AND day = '" +
                     std::string(kYesterday) + "'"),
            "1");

  const std::string reminder = db.value("SELECT ct FROM reminders WHERE user_id = 10001 AND task_id = 3005");
  const std::size_t notes = notificationsOf(reminder);
  ASSERT_GT(notes, 0u);

  // The server goes away once the page has its reminders and day data: the quit shows an error
  // and changes nothing.
  FaultProxy dying("127.0.0.1", port);
  std::atomic<bool> gone{false};
  dying.setRule([&](const FaultProxy::Seen&) {
    if (!gone) {
      const auto calls = dying.seen();
      gone = callsFor(calls, "GET", "/rest/3.0/task/user/remind/", "3005") &&
             callsFor(calls, "GET", "/rest/3.0/task/data/", "3005");
    }
    return gone ? FaultProxy::Fault{FaultProxy::Action::Fail} : FaultProxy::Fault{};
  });
  AppRun failing = appAt("2026-03-04 10:10",
                         kScrollTheHome + "tap 吃好三餐\nwait-idle 10\nwait 1\n" + kQuitFromTheMenu +
                             "wait-for 操作失败 10\ndump\nwait 3\nwait-idle 10\ndump\n",
                         dying);
  ASSERT_EQ(failing.code, 0) << failing.err;
  EXPECT_TRUE(gone);
  for (const auto& quit : dying.calls("PUT", "/rest/3.0/task/user/"))
    EXPECT_EQ(quit.action, FaultProxy::Action::Fail) << "the quit never reaches the server";
  dumps = dumpsOf(failing.out);
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_TRUE(contains(dumps[dumps.size() - 2], "\"操作失败\"")) << dumps[dumps.size() - 2];
  EXPECT_FALSE(contains(dumps[dumps.size() - 2], "任务已终止"));
  EXPECT_TRUE(contains(dumps.back(), title("吃好三餐"))) << "the page stays";
  EXPECT_EQ(textOf(dumps.back(), "commonRewardBtn"), "已领取") << "yesterday's coins are taken";
  EXPECT_EQ(notificationsOf(reminder), notes);
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM user_tasks WHERE user_id = 10001 AND task_id = 3005"), "1");

  // With the server back, the quit goes through: the page pops to a home without the task, whose
  // reminder notifications are gone.
  FaultProxy back("127.0.0.1", port);
  AppRun quit = appAt("2026-03-04 10:15",
                      kScrollTheHome + "tap 吃好三餐\nwait-idle 10\nwait 1\n" + kQuitFromTheMenu +
                          "wait-for 任务已终止 10\ndump\nwait 2\nwait-idle 10\nwait 1\ndump\n",
                      back);
  ASSERT_EQ(quit.code, 0) << quit.err;
  dumps = dumpsOf(quit.out);
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_TRUE(contains(dumps[dumps.size() - 2], title("吃好三餐"))) << "the page waits before it pops";
  const std::string& home = dumps.back();
  EXPECT_TRUE(contains(home, title("任务"))) << home;
  EXPECT_FALSE(contains(home, "\"吃好三餐\""));
  EXPECT_EQ(notificationsOf(reminder), 0u);
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM user_tasks WHERE user_id = 10001 AND task_id = 3005"), "0");
}

}  // namespace
