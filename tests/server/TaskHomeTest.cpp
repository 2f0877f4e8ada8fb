// The tasks home reply, the status flags, the daily sign-in across China-time midnight,
// and the demo world's tasks.
#include "Seed.h"
#include "ServerHarness.h"

#include <set>

namespace bexo::server::testing {
namespace {

class TaskHome : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  nlohmann::json home() {
    // Every TaskHome test reads the home through this helper, which fails the calling test on any
    // nonzero status and returns only the "result" object.
    auto reply = api("GET", "/rest/3.0/task/user/", {{"token", token_}, {"sign_need", "1"}});
    EXPECT_EQ(reply["status"], 0) << reply;
    return reply["result"];
  }
  // The token is a parameter so the same helper signs in the demo user and the fresh user
  // 13912345678 alike.
  nlohmann::json signIn(const std::string& token) {
    return api("POST", "/rest/3.0/incentive/signin/", {{"token", token}});
  }
  // Reads the stored balance straight from the users table, so coin checks do not rest on what a
  // reply claims.
  std::int64_t coins(const std::string& phone) { return scalar("SELECT coin FROM users WHERE phone = ?", phone); }

  std::string token_;
};

TEST_F(TaskHome, DemoUsersTasksInTheServersOrderWithEveryField) {
  auto result = home();
  const auto& tasks = result["tasks"];
  // The pairs give the order the server must list the tasks in, with each task's target type
  // beside it.
  const struct { int task, type; } expected[] = {{3000, 1001}, {3001, 1002}, {3004, 1002}, {3005, 1003},
                                                 {3008, 1008}, {3010, 1005}, {3015, 1004}, {3016, 1005},
                                                 {3017, 1006}, {3018, 1007}, {3019, 1009}};
  ASSERT_EQ(tasks.size(), std::size(expected)) << tasks;
  // Each seeded task has its own coin and last_days value, so eleven distinct values in each set
  // show that no two tasks share a row's fields.
  std::set<int> coinsSeen, daysSeen;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& t = tasks[i];
    EXPECT_EQ(t["task_id"], expected[i].task);
    EXPECT_EQ(t["target_type_id"], expected[i].type);
    for (const char* key : {"task_id", "target_id", "target_type_id", "template_id", "coin", "last_days", "target_days",
                            "remind_status", "circle_id", "target_group_id", "limit"}) {
      EXPECT_TRUE(t[key].is_number_integer()) << key << " of " << t;
    }
    for (const char* key : {"target_desc", "target_value", "target_unit", "uid", "task_name", "task_icon", "remind_msg",
                            "time", "days", "period_id"}) {
      EXPECT_TRUE(t[key].is_string()) << key << " of " << t;
    }
    // The days field is a seven-character string, one character per weekday, like the "1111111" of
    // the target list.
    EXPECT_EQ(t["days"].get<std::string>().size(), 7u);
    EXPECT_FALSE(t["target_desc"].get<std::string>().empty());
    coinsSeen.insert(t["coin"].get<int>());
    daysSeen.insert(t["last_days"].get<int>());
    // The icon is on the image host.
    auto icon = raw("GET", t["task_icon"].get<std::string>());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200) << t["task_icon"];
  }
  // If a reply repeated one task's coin or last_days on another task, this set would hold fewer
  // than eleven values.
  EXPECT_EQ(coinsSeen.size(), std::size(expected));
  EXPECT_EQ(daysSeen.size(), std::size(expected));
  // Walking has a reminder switched on, running none.
  EXPECT_EQ(tasks[0]["remind_status"], 1);
  EXPECT_EQ(tasks[1]["remind_status"], 0);
  EXPECT_EQ(tasks[0]["time"], "21:00");
}

TEST_F(TaskHome, BannersPointAtImagesAndTitledPages) {
  auto banners = home()["banners"];
  ASSERT_EQ(banners.size(), 3u);
  for (const auto& b : banners) {
    auto image = raw("GET", b["i"].get<std::string>());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    std::string url = b["u"];
    // rfind at position 0 is a prefix test: the page link must start with the server's origin, and
    // the rest after it is the path fetched next.
    ASSERT_EQ(url.rfind(origin(), 0), 0u) << url;
    auto page = raw("GET", url.substr(origin().size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>"), std::string::npos);
  }
}

TEST_F(TaskHome, StatusFlagsAndThePhoneAsTheWalkingSource) {
  auto mine = api("GET", "/rest/3.0/user/mine/", {{"token", token_}});
  ASSERT_EQ(mine["status"], 0);
  EXPECT_EQ(mine["result"]["info"], 1);
  EXPECT_EQ(mine["result"]["activity"], 1);
  EXPECT_EQ(mine["result"]["aio"], 3);
  EXPECT_EQ(mine["result"]["coin"], coins(std::string(seed::kDemoPhone)));

  auto devices = api("GET", "/rest/3.0/task/user/device/", {{"token", token_}});
  ASSERT_EQ(devices["status"], 0);
  // The four sources come in this order: the phone (device 1000000) for walking, the running app
  // for tasks 3001 and 3004, and the sleep band for 3016.
  ASSERT_EQ(devices["result"].size(), 4u);
  EXPECT_EQ(devices["result"][0]["did"], 1000000);
  EXPECT_EQ(devices["result"][0]["tid"], 3000);
  EXPECT_EQ(devices["result"][0]["name"], "手机");
  EXPECT_EQ(devices["result"][1]["did"], seed::kRunningAppInUse);
  EXPECT_EQ(devices["result"][1]["tid"], 3001);
  EXPECT_EQ(devices["result"][2]["did"], seed::kRunningAppInUse);
  EXPECT_EQ(devices["result"][2]["tid"], 3004);
  EXPECT_EQ(devices["result"][3]["did"], seed::kSleepBand);
  EXPECT_EQ(devices["result"][3]["tid"], 3016);

  // A new user: no reports, no tasks, the first sign-in still to come; the messages to everyone are
  // new to the user.
  std::string other = tokenFor("13912345678");
  auto flags = api("GET", "/rest/3.0/user/mine/", {{"token", other}})["result"];
  EXPECT_EQ(flags["info"], 1);
  EXPECT_EQ(flags["aio"], 0);
  auto fresh = api("GET", "/rest/3.0/task/user/", {{"token", other}})["result"];
  EXPECT_TRUE(fresh["tasks"].empty());
  EXPECT_EQ(fresh["sign"]["is_signin"], 0);
  // A user who has never signed in is offered 5 coins for a first sign-in.
  EXPECT_EQ(fresh["sign"]["signin_coin"], 5);
}

TEST_F(TaskHome, DemoSignedInTheSixDaysBeforeToday) {
  auto sign = home()["sign"];
  EXPECT_EQ(sign["is_signin"], 0);
  // The demo signed in on each of the six days before today but not yet today, so the run stands
  // at 6 and grows to 7 with today's sign-in.
  EXPECT_EQ(sign["signin_num"], 6);
  EXPECT_EQ(sign["total_coin"], coins(std::string(seed::kDemoPhone)));
  EXPECT_EQ(sign["invite_coin"], 100);
  auto reply = signIn(token_);
  ASSERT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(reply["result"]["signin_num"], 7);
  // The coins granted equal the signin_coin the home announced beforehand.
  EXPECT_EQ(reply["result"]["coin"], sign["signin_coin"]);
}

TEST_F(TaskHome, SignInCountsOnceADayInChinaTime) {
  std::string phone = "13912345678";
  std::string token = tokenFor(phone);
  std::int64_t before = coins(phone);

  // Offsets count from China-time midnight of May 7, so this is the last minute of that China day.
  now_ = kMay7 + 23 * 3600 + 59 * 60;  // 23:59 China time, 15:59 UTC
  auto first = signIn(token);
  ASSERT_EQ(first["status"], 0) << first;
  EXPECT_EQ(first["result"]["signin_num"], 1);
  EXPECT_EQ(first["result"]["coin"], 5);
  EXPECT_EQ(coins(phone), before + 5);

  // Fifty seconds later, at 23:59:50 China time, it is still May 7, so the second sign-in is
  // refused and the balance stays at before + 5.
  now_ = kMay7 + 23 * 3600 + 59 * 60 + 50;
  auto again = signIn(token);
  EXPECT_EQ(again["status"], 450205);
  EXPECT_FALSE(again["msg"].get<std::string>().empty());
  EXPECT_EQ(coins(phone), before + 5);
  auto state = api("GET", "/rest/3.0/task/user/", {{"token", token}})["result"]["sign"];
  EXPECT_EQ(state["is_signin"], 1);
  EXPECT_EQ(state["next_coin"], 5);  // run 2 earns 5 again

  // Thirty seconds past China midnight UTC still reads May 7, so being allowed again here shows
  // the day boundary is China time.
  now_ = kMay7 + 86400 + 30;  // 00:00:30 of May 8 China time, still May 7 in UTC
  state = api("GET", "/rest/3.0/task/user/", {{"token", token}})["result"]["sign"];
  EXPECT_EQ(state["is_signin"], 0);
  EXPECT_EQ(state["signin_num"], 1);
  auto second = signIn(token);
  ASSERT_EQ(second["status"], 0) << second;
  EXPECT_EQ(second["result"]["signin_num"], 2);
  EXPECT_EQ(coins(phone), before + 10);

  // This is 01:00 of May 10 China time; May 9 went without a sign-in, so the run drops back to 1.
  now_ = kMay7 + 3 * 86400 + 3600;  // May 10: a day was skipped, the run starts again
  auto third = signIn(token);
  ASSERT_EQ(third["status"], 0);
  EXPECT_EQ(third["result"]["signin_num"], 1);
  // Three rows for three granted sign-ins: the refused attempt at 23:59:50 stored none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sign_ins WHERE user_id = (SELECT id FROM users WHERE phone = ?)", phone), 3);
}

TEST_F(TaskHome, CoinsGrowWithTheRun) {
  std::string phone = "13912345678";
  std::string token = tokenFor(phone);
  // Day by day the coin goes 5, 5, 10, 10, 15, 15, 20, 20, rising by 5 every second day of an
  // unbroken run.
  const int expected[] = {5, 5, 10, 10, 15, 15, 20, 20};
  for (int day = 0; day < 8; ++day) {
    // Noon China time on each successive day keeps every sign-in well inside its own day.
    now_ = kMay7 + day * 86400 + 12 * 3600;
    auto reply = signIn(token);
    ASSERT_EQ(reply["status"], 0);
    EXPECT_EQ(reply["result"]["signin_num"], day + 1);
    EXPECT_EQ(reply["result"]["coin"], expected[day]) << "day " << day + 1;
  }
}

TEST_F(TaskHome, ReseedingAddsNothing) {
  // One sum of the row counts of the six seeded tables; any row the seed adds again would raise
  // it.
  auto count = [this] {
    return scalar(
        "SELECT (SELECT COUNT(*) FROM user_tasks) + (SELECT COUNT(*) FROM sign_ins) + "
        "(SELECT COUNT(*) FROM reminders) + (SELECT COUNT(*) FROM banners) + (SELECT COUNT(*) FROM tasks) + "
        "(SELECT COUNT(*) FROM targets)");
  };
  ASSERT_EQ(signIn(token_)["status"], 0);
  std::int64_t before = count();
  startServer(true);
  EXPECT_EQ(count(), before);
  token_ = tokenFor(std::string(seed::kDemoPhone));
  EXPECT_EQ(home()["sign"]["is_signin"], 1);
}

TEST_F(TaskHome, NeedsAValidToken) {
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/rest/3.0/task/user/"}, {"GET", "/rest/3.0/user/mine/"}, {"POST", "/rest/3.0/incentive/signin/"}}) {
    EXPECT_EQ(api(method, path, {{"token", "nope"}})["status"], 440101) << path;
  }
  // No sign-in row exists for May 7 or later, so a rejected token wrote nothing.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sign_ins WHERE day >= '20160507'"), 0);
}

}  // namespace
}  // namespace bexo::server::testing
