// The tasks tab against the stand-in server's demo world, as a user goes through it: the home,
// the daily sign-in, the library, joining a task and changing its target, reminders down to the
// notifications they leave, and a new phone from the guide to its first tasks. Both programs run
// in China time from a chosen start, so they agree on today.
//
// A script waits for what a reply brings before it taps on; where a reply shows nothing (the
// intro page's targets), it waits until no request is in flight.
#include "E2ESupport.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::title;

// A task page covers the window with its first-run guide once its data is in; a tap removes it.
const std::string kPastGuideAtOnce = "wait-idle 10\ntap 187 600\nwait 1\n";

class TaskHomeE2ETest : public AppE2ETest {
 protected:
  TaskHomeE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    // A Wednesday; the demo user signed in on the six days before.
    serverArgs = {"--clock", kToday};
  }
  AppRun appAt(const std::string& clock, const std::string& script) { return app("home", script, {"--clock", clock}); }

  // The notifications the app keeps, as (key, fire date) pairs.
  std::vector<std::pair<std::string, double>> notifications() {
    std::vector<std::pair<std::string, double>> out;
    auto j = nlohmann::json::parse(readText(tmp / "home" / "System" / "LocalNotifications.json"), nullptr, false);
    if (!j.is_object() || !j["notifications"].is_array()) return out;
    for (const auto& n : j["notifications"])
      out.emplace_back(n["userInfo"].value("CREATKEY", ""), n["fireDate"].get<double>());
    return out;
  }
  std::vector<double> fireDatesOf(const std::string& key) {
    std::vector<double> at;
    for (const auto& [k, when] : notifications())
      if (k == key) at.push_back(when);
    std::sort(at.begin(), at.end());
    return at;
  }
};

// Seconds since the epoch of a China-time moment.
double chinaTime(int y, int mo, int d, int h, int mi) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi;
  return double(timegm(&t) - 8 * 3600);
}

// The views of one dump with that identifier, as (top edge, text), top to bottom.
std::vector<std::pair<double, std::string>> placedTopDown(const std::string& dump, const std::string& identifier) {
  std::vector<std::pair<double, std::string>> found;
  std::regex line("#" + identifier + R"re( \([-0-9.]+,([-0-9.]+),[^)]*\)( "([^"]*)")?)re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    found.emplace_back(std::stod((*it)[1]), (*it)[3]);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> textsTopDown(const std::string& dump, const std::string& identifier) {
  std::vector<std::string> out;
  for (auto& [y, text] : placedTopDown(dump, identifier)) out.push_back(text);
  return out;
}

// Each library row's task name and its "已领" text.
std::map<std::string, std::string> shelfRows(const std::string& dump) {
  std::map<std::string, std::string> rows;
  const auto got = placedTopDown(dump, "gotLabel");
  for (const auto& [y, name] : placedTopDown(dump, "taskTypeLabel"))
    for (const auto& [gy, text] : got)
      if (gy == y) rows[name] = text;
  return rows;
}

TEST_F(TaskHomeE2ETest, HomeSignInLibraryJoiningAndReminders) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());

  // 1-2. The home, its rows and shortcuts; the daily sign-in.
  AppRun home = appAt(kToday, kSignInDemoUser +
                                  "wait-for 健走 30\nwait 2\ndump\n"
                                  "swipe 187 550 187 400\nwait 5\ndump\n"
                                  "tap 吃好三餐\nwait 1\ndump\n" + kPastGuideAtOnce + kBack +
                                  "swipe 187 250 187 600\nwait 3\n"
                                  "tap 健走\nwait 1\ndump\n" + kPastGuideAtOnce + kBack +
                                  "tap 签到+20\nwait-for \"连续签到第7天 +20金币\" 10\ndump\n"
                                  "wait 3\nwait-for 明日+20\ndump\ntap 明日+20\n"
                                  "tap 任务库\nwait-for 健康任务库 10\n" + kBack +
                                  "tap 有奖活动\nwait-for 活动列表 10\n" + kBack +
                                  "tap 我的金币\nwait-still 10\ndump\n" + kBack +
                                  "tap 兑换商城\nwait-for 兑换商城 10\nwait-for \"我的金币：280\" 10\n");
  ASSERT_EQ(home.code, 0) << home.err;
  auto dumps = dumpsOf(home.out);
  ASSERT_GE(dumps.size(), 7u) << home.out;
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 7 + i]; };
  // Rows in the server's order, three on the first screen, the next five once scrolled.
  EXPECT_EQ(textsTopDown(mine(0), "taskLabel"), (std::vector<std::string>{"健走", "跑步", "骑行"}));
  EXPECT_EQ(textsTopDown(mine(1), "taskLabel"),
            (std::vector<std::string>{"跑步", "骑行", "吃好三餐", "眼保健操", "按时睡觉"}));
  EXPECT_EQ(textsTopDown(mine(0), "goldLabel"), (std::vector<std::string>{"累计120", "累计45", "累计30"}));
  EXPECT_EQ(textsTopDown(mine(0), "todayTaskLabel")[0], "每天走2000步");
  EXPECT_TRUE(contains(textsTopDown(mine(0), "executeLabel")[0], "已执行"));
  EXPECT_EQ(textsTopDown(mine(0), "signLabel"), (std::vector<std::string>{"签到+20"}));
  // The meals row opens the common page, walking the sport page, each titled with the task.
  EXPECT_TRUE(contains(mine(2), title("吃好三餐")));
  EXPECT_TRUE(contains(mine(3), title("健走")));
  EXPECT_TRUE(contains(mine(4), "\"连续签到第7天 +20金币\""));
  EXPECT_EQ(textsTopDown(mine(5), "signLabel"), (std::vector<std::string>{"明日+20"}));
  EXPECT_FALSE(contains(mine(5), "连续签到第7天"));
  EXPECT_TRUE(contains(mine(6), title("我的金币")));
  EXPECT_TRUE(contains(mine(6), "\"280\""));
  // The server holds one sign-in today, worth 20 coins.
  EXPECT_EQ(db.value("SELECT COUNT(*) || '/' || MAX(coin) FROM sign_ins WHERE user_id = 10001 AND day = 20260304"),
            "1/20");

  // A relaunch the same day shows tomorrow's coins.
  AppRun again = appAt("2026-03-04 10:05", "wait-for 健走 30\nwait-for 明日+20 10\n");
  ASSERT_EQ(again.code, 0) << again.err;

  // 3-4. The library; joining a task through its sheet; its reminders.
  const std::string stairs =
      "tap 任务库\nwait-for 健康任务库 10\nwait-for 爬楼梯 10\nwait 1\ndump\n"
      "tap 爬楼梯\nwait-for 少坐电梯，爬几层楼吧。 10\nwait-idle 10\ntap 领取任务\nwait-for 每天爬20层楼 10\nwait 1\n"
      "tap 每天爬20层楼\ntap 确定\nwait-for 不需要 10\nwait 1\n"
      "tap 设置提醒\nwait-for Bexo会在您设定的时间提醒您哦~ 10\nwait 1\ndump\n"
      "tap 保存\nwait-for 添加提醒 10\nwait-idle 10\nwait 1\ndump\n"
      "# a second reminder like the first, then the first saved again unchanged\n"
      "tap 添加提醒\nwait-for 提醒时间 10\nwait 1\ntap 保存\nwait 1\nwait-for 添加提醒 10\nwait-idle 10\nwait 1\n"
      "tap 150 140\nwait-for 提醒时间 10\nwait 1\ntap 保存\nwait 1\nwait-for 添加提醒 10\nwait-idle 10\nwait 1\n"
      "# the second off, on and off again\n"
      "tap 329 216\nwait-still 10\ntap 329 216\nwait-still 10\ntap 329 216\nwait-still 10\n"
      "# a third, deleted by a swipe\n"
      "tap 添加提醒\nwait-for 提醒时间 10\nwait 1\ntap 保存\nwait 1\nwait-for 添加提醒 10\nwait-idle 10\nwait 1\n"
      "swipe 300 291 100 291\nwait 1\ntap 删除\nwait-still 10\ndump\n" +
      kBack + "wait-for 重设目标 10\n" + kBack + kBack +
      "tap 任务库\nwait-for 健康任务库 10\nwait-for 爬楼梯 10\nwait 1\ndump\n";
  const std::string rope =
      "tap 跳绳\nwait-for 跳绳时间到，活动一下吧。 10\nwait-idle 10\ntap 领取任务\nwait-for 不需要 10\ntap 不需要\nwait 1\n"
      "dump\n" + kBack;
  const std::string walking =
      "tap 健走\nwait-for 该去走走了，今天的步数达标了吗？ 10\nwait-idle 10\ntap 重设目标\nwait-for 挑战步数 10\n"
      "tap 挑战步数\nwait-for 每天走10000步 10\ntap 每天走10000步\ntap 确定\nwait-for 重设成功，明天开始生效 10\n"
      "wait 3\n" + kBack;
  const std::string water =
      "tap 任务库\nwait-for 健康任务库 10\nwait-for 爬楼梯 10\nswipe 187 550 187 400\nwait 5\n"
      "tap 多喝水\nwait-for 喝杯水吧，保持水分充足。 10\nwait-idle 10\ntap 领取任务\nwait-for 喝水时段 10\n"
      "tap 喝水时段\nwait-for 晨起一杯温水 10\ntap 晨起一杯温水\ntap 确定\nwait-for 不需要 10\nwait 1\n"
      "tap 设置提醒\nwait-for 提醒时间 10\nwait 1\ndump\ntap 保存\nwait-for 添加提醒 10\nwait-idle 10\nwait 1\n"
      "swipe 300 141 100 141\nwait 1\ntap 删除\nwait 1\nwait-for 重设目标 10\ndump\n";
  AppRun library = appAt(kToday, "wait-for 健走 30\nwait 1\n" + stairs + rope + walking + kBack + water);
  ASSERT_EQ(library.code, 0) << library.err;
  dumps = dumpsOf(library.out);
  ASSERT_EQ(dumps.size(), 8u) << library.out;
  // Sections per type; joined tasks read "已领".
  for (const char* type : {"步行", "跑步与骑行", "一日三餐"}) EXPECT_TRUE(contains(dumps[0], "\"" + std::string(type) + "\"")) << type;
  const std::set<std::string> joined = {"健走",   "跑步",       "骑行",   "吃好三餐", "眼保健操", "按时睡觉",
                                        "水果早晚餐", "23点前睡觉", "不熬夜", "少吃零食", "护脊操"};
  const auto rows = shelfRows(dumps[0]);
  EXPECT_GE(rows.size(), 6u) << dumps[0];
  for (const auto& [name, got] : rows) EXPECT_EQ(got, joined.count(name) ? "已领" : "") << name;
  // The editor opens with the first target's defaults; the list shows time and weekdays.
  EXPECT_TRUE(contains(dumps[1], "\"18:00\""));
  EXPECT_TRUE(contains(dumps[1], "\"周一 周二 周三 周四 周五\""));
  EXPECT_EQ(textsTopDown(dumps[2], "timeLabel"), (std::vector<std::string>{"18:00"}));
  EXPECT_TRUE(contains(textsTopDown(dumps[2], "weekLabel")[0], "周一 周二 周三 周四 周五"));
  // After the delete two rows remain, on a single list.
  EXPECT_EQ(textsTopDown(dumps[3], "timeLabel").size(), 2u);
  // The list went back to the intro page (the editors were dropped); the library reads "已领".
  EXPECT_EQ(shelfRows(dumps[4])["爬楼梯"], "已领") << dumps[4];
  // The one-target task joined at once.
  EXPECT_TRUE(contains(dumps[5], title("跳绳")));
  // Several groups: the editor got the first target's defaults (row 0 of group 0), not the chosen one's.
  EXPECT_TRUE(contains(dumps[6], "\"10:00\""));
  // The emptied list popped back to the intro page.
  EXPECT_TRUE(contains(dumps[7], title("多喝水")));

  // The server followed every step.
  EXPECT_EQ(db.value("SELECT target_id FROM user_tasks WHERE user_id = 10001 AND task_id = 3002"), "300202");
  EXPECT_EQ(db.value("SELECT target_id FROM user_tasks WHERE user_id = 10001 AND task_id = 3003"), "300301");
  EXPECT_EQ(db.value("SELECT next_target_id FROM user_tasks WHERE user_id = 10001 AND task_id = 3000"), "300003");
  EXPECT_EQ(db.value("SELECT target_id FROM user_tasks WHERE user_id = 10001 AND task_id = 3007"), "300703");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM reminders WHERE user_id = 10001 AND task_id = 3007"), "0");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM reminders WHERE task_id = 3002"), "2");
  auto on = db.row("SELECT ct, days, time FROM reminders WHERE task_id = 3002 AND status = '1'", 3);
  auto off = db.row("SELECT ct FROM reminders WHERE task_id = 3002 AND status = '0'", 1);
  ASSERT_TRUE(on && off);
  EXPECT_EQ((*on)[1], "1111100");
  EXPECT_EQ((*on)[2], "1800");
  // And so did the notifications: five for the reminder that is on, none for any other but the
  // walking reminder the sign-in found on.
  EXPECT_EQ(fireDatesOf((*on)[0]).size(), 5u);
  for (const auto& [key, at] : notifications()) EXPECT_TRUE(key == (*on)[0] || key == "201603010830001") << key;

  // 5. A restart just before six: nothing yet, then the reminder's banner at six.
  AppRun evening = appAt("2026-03-04 17:59:30", "wait-for 健走 30\nwait 20\ndump\nwait 11\ndump\n");
  ASSERT_EQ(evening.code, 0) << evening.err;
  dumps = dumpsOf(evening.out);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_FALSE(contains(dumps[0], "Bexo提醒您"));
  EXPECT_TRUE(contains(dumps[1], "\"Bexo提醒您:少坐电梯，爬几层楼吧。\"")) << dumps[1];

  // A reminder saved for a time already past today (fruit at 15:00, saved at 19:45) fires first
  // on that weekday next week, never at once.
  AppRun late = appAt("2026-03-04 19:45",
                      "wait-for 健走 30\nwait 1\ntap 任务库\nwait-for 健康任务库 10\nwait-for 爬楼梯 10\n"
                      "swipe 187 550 187 400\nwait 5\n"
                      "tap 吃水果\nwait-for 今天吃水果了吗？ 10\nwait-idle 10\ntap 领取任务\nwait-for 不需要 10\nwait 1\n"
                      "tap 设置提醒\nwait-for 提醒时间 10\nwait 1\ntap 保存\nwait-for 添加提醒 10\nwait-idle 10\nwait 30\ndump\n");
  ASSERT_EQ(late.code, 0) << late.err;
  EXPECT_FALSE(contains(late.out, "Bexo提醒您"));
  const auto fruit = fireDatesOf(db.value("SELECT ct FROM reminders WHERE task_id = 3006"));
  ASSERT_EQ(fruit.size(), 7u);
  EXPECT_EQ(fruit.front(), chinaTime(2026, 3, 5, 15, 0)) << "Thursday first";
  EXPECT_EQ(fruit.back(), chinaTime(2026, 3, 11, 15, 0)) << "today's weekday next week";
}

TEST_F(TaskHomeE2ETest, ANewPhoneGoesFromTheGuideThroughTheWizardToItsChosenTasks) {
  const std::string phone = "13912340000";
  AppRun ask = appAt(kToday, askForCode(phone));
  ASSERT_EQ(ask.code, 0) << ask.err;
  const std::string code = loggedCode(phone);
  ASSERT_EQ(code.size(), 6u);

  AppRun join = appAt(kToday, signInWithCode(phone, code) +
                                  "wait-for 填写邀请码 30\ntap #skipClickEvent\n# the sign-in message holds the screen for a moment\nwait 3\n"
                                  "tap 下一步\nwait-for 请选择你的性别 30\ntap #femaleBtn\nwait 1\n"
                                  "tap #ageNextBtn\nwait 1\ntap #heightNextBtn\nwait 1\ntap #weightNextBtn\n"
                                  "wait-for 想减肥 10\nwait 1\ntap 想减肥\ntap 用眼多\ntap #checkSuggestbtn\n"
                                  "wait-for 每天做2次眼保健操 10\nwait 1\ndump\n"
                                  "tap 每天走8000步\ntap 每天做2次眼保健操\ntap #suggestBtn\n"
                                  "wait-for 健走 30\nwait-for 眼保健操 10\nwait 1\ndump\n");
  ASSERT_EQ(join.code, 0) << join.out << join.err;
  auto dumps = dumpsOf(join.out);
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_EQ(textsTopDown(dumps.back(), "taskLabel"), (std::vector<std::string>{"健走", "眼保健操"}));

  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string id = db.value("SELECT id FROM users WHERE phone = '" + phone + "'");
  EXPECT_EQ(db.value("SELECT group_concat(pair) FROM (SELECT task_id || ':' || target_id AS pair FROM user_tasks "
                     "WHERE user_id = " + id + " ORDER BY task_id)"),
            "3000:300002,3008:300801");
  EXPECT_EQ(db.value("SELECT group_concat(label_id) FROM (SELECT label_id FROM user_labels WHERE user_id = " + id +
                     " ORDER BY label_id)"),
            "1,4");
  auto profile = awaitRow(db, "SELECT sex, birthday, height, weight FROM users WHERE id = " + id, 4,
                          [](const auto& row) { return !row[2].empty(); });
  ASSERT_TRUE(profile);
  EXPECT_EQ((*profile)[0], "0");
  EXPECT_EQ((*profile)[1].size(), 8u);
}

}  // namespace
