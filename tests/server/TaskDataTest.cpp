// A joined task's page calls against the demo world: the summary, day records (riding by
// Monday, meals with the dinner flag, a device source's values), coin claims once per met day,
// quitting, the phone's full-day step uploads, and every refusal leaving the store as it was.
#include "Seed.h"
#include "ServerHarness.h"

#include <algorithm>
#include <set>

namespace bexo::server::testing {
namespace {

// The harness clock: 2016-05-07 08:00 China time, a Saturday.
constexpr const char* kToday = "20160507";
constexpr const char* kYesterday = "20160506";
constexpr const char* kLastMonday = "20160425";

class TaskData : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  nlohmann::json data(const std::string& task, const std::string& days, const std::string& target = "1") {
    return api("GET", "/rest/3.0/task/data/", {{"task_id", task}, {"target_id", target}, {"days", days}, {"token", token_}});
  }
  nlohmann::json records(const std::string& task, const std::string& days) {
    auto reply = data(task, days);
    EXPECT_EQ(reply["status"], 0) << reply;
    return reply["result"];
  }
  nlohmann::json claim(const std::string& task, const std::string& target = "300002") {
    return api("GET", "/rest/3.0/task/coin/", {{"task_id", task}, {"target_id", target}, {"token", token_}});
  }
  nlohmann::json upload(const std::string& steps, const std::string& task = "3000", const std::string& full = "1") {
    return api("POST", "/rest/3.0/task/step/data/",
               {{"task_id", task}, {"target_id", "300002"}, {"is_full", full}, {"steps", steps}, {"token", token_}});
  }
  static std::string entry(const std::string& day, const std::string& steps) {
    return R"({"dt":")" + day + R"(","steps":")" + steps + R"(","et":")" + day + R"(093000"})";
  }
  std::int64_t coins() { return scalar("SELECT coin FROM users WHERE phone = ?", std::string(seed::kDemoPhone)); }
  // The demo user's days in `table` under a target other than the one the user holds for the task.
  std::int64_t daysUnderAnotherTarget(const std::string& table) {
    return scalar("SELECT COUNT(*) FROM " + table +
                      " d JOIN user_tasks u ON u.user_id = d.user_id AND u.task_id = d.task_id "
                      "JOIN users ON users.id = d.user_id WHERE users.phone = ? AND d.target_id != u.target_id",
                  std::string(seed::kDemoPhone));
  }
  // Everything a refusal must leave alone.
  std::string snapshot() {
    return server_->store().transact([](Db& db) {
      std::string out;
      for (const char* sql : {"SELECT task_id || day || dv || d || c FROM task_days",
                              "SELECT task_id || day || coin FROM coin_claims",
                              "SELECT task_id || target_id || coin FROM user_tasks", "SELECT ct FROM reminders",
                              "SELECT task_id || did FROM task_sources", "SELECT coin FROM users"}) {
        auto st = db.query(std::string(sql) + " ORDER BY 1");
        while (st.step()) out += st.text(0) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

TEST_F(TaskData, SummaryOfATask) {
  auto walking = api("GET", "/rest/3.0/task/single/", {{"task_id", "3000"}, {"token", token_}});
  ASSERT_EQ(walking["status"], 0) << walking;
  EXPECT_EQ(walking["result"]["task_name"], "健走");
  EXPECT_EQ(walking["result"]["is_doing"], 1);
  auto page = raw("GET", walking["result"]["html"].get<std::string>().substr(origin().size()));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(api("GET", "/rest/3.0/task/single/", {{"task_id", "3002"}, {"token", token_}})["result"]["is_doing"], 0);
  for (const char* bad : {"", "x", "9999"}) {
    EXPECT_EQ(api("GET", "/rest/3.0/task/single/", {{"task_id", bad}, {"token", token_}})["status"], 450201) << bad;
  }
}

TEST_F(TaskData, DayRecordsOfTheLastDays) {
  const struct {
    const char* task;
    const char* days;
    std::set<std::string> keys;  // empty: check the count only
    std::size_t count;
  } cases[] = {
      {"3000", "0", {}, 0},
      {"3000", "1", {}, 0},  // nothing uploaded today yet
      {"3000", "2", {kYesterday}, 1},
      {"3000", "365", {}, seed::kDemoRegisteredDaysAgo},  // a record each day since registration
      {"3004", "14", {"20160502", kLastMonday, "20160418"}, 3},  // weekly, by the weeks' Mondays
      {"3001", "1", {kToday}, 1},                              // the partner app's minutes of today
      {"3010", "3", {kYesterday, "20160505"}, 2},
  };
  for (const auto& c : cases) {
    auto result = records(c.task, c.days);
    ASSERT_TRUE(result.is_object()) << c.task;
    EXPECT_EQ(result.size(), c.count) << c.task << " days " << c.days;
    for (const auto& key : c.keys) EXPECT_TRUE(result.contains(key)) << c.task << " " << key << " " << result;
  }

  auto yesterday = records("3000", "2")[kYesterday];
  EXPECT_EQ(yesterday["a"], "1");
  EXPECT_EQ(yesterday["cg"], 0);
  EXPECT_EQ(yesterday["cn"], 3);
  EXPECT_EQ(yesterday["t"], 300005);
  EXPECT_EQ(yesterday["tid"], 3000);
  EXPECT_GE(yesterday["dv"].get<int>(), 2000);
  EXPECT_GT(yesterday["d"].get<double>(), 5.0);
  // Meals carry the three meal flags, the dinner one under "t".
  auto meals = records("3005", "2")[kYesterday];
  EXPECT_EQ(meals["f"], 1);
  EXPECT_EQ(meals["s"], 1);
  EXPECT_EQ(meals["t"], 1);
  EXPECT_EQ(meals["a"], "1");
  // Riding last week was met.
  EXPECT_EQ(records("3004", "14")[kLastMonday]["a"], "1");
}

// A sport page whose task has no source says so over its figures: every sport task of the demo user
// that has figures names where they come from.
TEST_F(TaskData, DemoSportFiguresHaveTheirSource) {
  auto devices = api("GET", "/rest/3.0/task/user/device/", {{"token", token_}});
  ASSERT_EQ(devices["status"], 0);
  for (const char* task : {"3000", "3001", "3004"}) {
    if (records(task, "14").empty()) continue;
    const auto& list = devices["result"];
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& d) { return d["tid"] == std::stoi(task); }))
        << task << " has figures but no source: " << devices;
  }
}

TEST_F(TaskData, RefusalsOfTheDayRecords) {
  const struct {
    const char *task, *target, *days;
    int status;
  } cases[] = {{"", "1", "7", 450201},     {"abc", "1", "7", 450201},   {"9999", "1", "7", 450201},
               {"3002", "1", "7", 450204}, {"3000", "", "7", 450202},   {"3000", "x1", "7", 450202},
               {"3000", "1", "", 450208},  {"3000", "1", "-1", 450208}, {"3000", "1", "1e3", 450208},
               {"3000", "1", "123456", 450208}};
  for (const auto& c : cases) {
    auto reply = data(c.task, c.days, c.target);
    EXPECT_EQ(reply["status"], c.status) << c.task << "/" << c.target << "/" << c.days;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
}

TEST_F(TaskData, CoinsOnceForAMetDay) {
  std::int64_t before = coins();
  auto first = claim("3000");
  ASSERT_EQ(first["status"], 0) << first;
  EXPECT_EQ(first["result"]["cn"], 3);
  EXPECT_EQ(coins(), before + 3);
  EXPECT_EQ(scalar("SELECT coin FROM user_tasks WHERE task_id = 3000"), 123);
  // The coins page lists the claim under the task's name.
  auto earned = api("GET", "/rest/3.0/incentive/earn/", {{"token", token_}, {"pn", "0"}})["result"];
  ASSERT_FALSE(earned.empty());
  EXPECT_EQ(earned[0]["coin_title"], "健走任务奖励");
  EXPECT_EQ(earned[0]["item_coin"], 3);
  EXPECT_EQ(records("3000", "2")[kYesterday]["cg"], 1);

  std::string afterFirst = snapshot();
  auto second = claim("3000");
  EXPECT_EQ(second["status"], 450206);
  EXPECT_FALSE(second["msg"].get<std::string>().empty());
  EXPECT_EQ(snapshot(), afterFirst);

  // Meals send the dinner flag as the target; riding claims last week.
  EXPECT_EQ(claim("3005", "1")["status"], 0);
  EXPECT_EQ(claim("3004", "")["status"], 0);
  EXPECT_EQ(records("3004", "14")[kLastMonday]["cg"], 1);
  EXPECT_EQ(coins(), before + 3 + 6 + 10);

  std::string state = snapshot();
  const struct {
    const char* task;
    int status;
  } refusals[] = {{"3008", 450207},  // yesterday below the target
                  {"3002", 450204}, {"x", 450201}, {"", 450201}};
  for (const auto& r : refusals) EXPECT_EQ(claim(r.task)["status"], r.status) << r.task;
  // The next day's yesterday (today) has no record.
  now_ += 86400;
  EXPECT_EQ(claim("3010")["status"], 450207);
  EXPECT_EQ(snapshot(), state);
}

TEST_F(TaskData, AFullDayCountReplacesTheDay) {
  ASSERT_EQ(upload("[" + entry(kToday, "1500") + "]")["status"], 0);
  auto today = records("3000", "1")[kToday];
  EXPECT_EQ(today["dv"], 1500);
  EXPECT_DOUBLE_EQ(today["d"].get<double>(), 1.05);
  EXPECT_DOUBLE_EQ(today["c"].get<double>(), 60.0);
  EXPECT_EQ(today["a"], "0");
  EXPECT_EQ(today["t"], 300005);

  // Re-sent days replace, never add; several days at once; a steps number is taken too.
  ASSERT_EQ(upload("[" + entry(kToday, "9000") + "," + entry(kYesterday, "1900") + "]")["status"], 0);
  auto two = records("3000", "2");
  EXPECT_EQ(two[kToday]["dv"], 9000);
  EXPECT_EQ(two[kToday]["a"], "1");
  EXPECT_EQ(two[kYesterday]["dv"], 1900);
  EXPECT_EQ(two[kYesterday]["a"], "0");
  ASSERT_EQ(upload(R"([{"dt":"20160507","steps":0,"et":"20160507235959"}])")["status"], 0);
  EXPECT_EQ(records("3000", "1")[kToday]["dv"], 0);
}

// Each seeded day is under the target its user holds for the task, so that a day's verdict and
// coins are those of the target the task's page shows.
TEST_F(TaskData, TheDemoDaysAreUnderTheDemoUsersTargets) {
  EXPECT_EQ(daysUnderAnotherTarget("task_days"), 0);
  EXPECT_EQ(daysUnderAnotherTarget("device_days"), 0);

  // The home sends yesterday's phone count again at each appearance: the day stays under the
  // walking target, 2000 steps, whatever the phone counted.
  for (const char* steps : {"2000", "7427", "12000", "1999"}) {
    SCOPED_TRACE(steps);
    ASSERT_EQ(upload("[" + entry(kYesterday, steps) + "]")["status"], 0);
    auto yesterday = records("3000", "2")[kYesterday];
    EXPECT_EQ(yesterday["dv"], std::stoi(steps));
    EXPECT_EQ(yesterday["t"], 300005);
    EXPECT_EQ(yesterday["cn"], 3);
    EXPECT_EQ(yesterday["a"], std::stoi(steps) >= 2000 ? "1" : "0");
  }
}

TEST_F(TaskData, AStoreSeededWithWalkingDaysUnderAnotherTargetIsMended) {
  server_->store().transact([](Db& db) {
    db.query("UPDATE task_days SET target_id = 300002 WHERE task_id = 3000").run();
    return 0;
  });
  ASSERT_GT(daysUnderAnotherTarget("task_days"), 0);
  startServer(true);
  EXPECT_EQ(daysUnderAnotherTarget("task_days"), 0);
  EXPECT_EQ(records("3000", "2")[kYesterday]["a"], "1");

  // Days under a target the user did hold stay as they are.
  auto changed =
      api("PUT", "/rest/3.0/task/target/", {{"task_id", "3000"}, {"new_target", "300002"}, {"token", token_}});
  ASSERT_EQ(changed["status"], 0) << changed;
  server_->store().transact([](Db& db) {
    db.query("UPDATE task_days SET target_id = 300002 WHERE task_id = 3000 AND day = ?", std::string(kYesterday)).run();
    return 0;
  });
  startServer(true);
  EXPECT_EQ(records("3000", "2")[kYesterday]["t"], 300002);
}

TEST_F(TaskData, MalformedStepsChangeNothing) {
  std::string before = snapshot();
  const std::string et = R"(,"et":"20160507093000"})";
  const struct {
    std::string steps, full, task;
    int status;
  } cases[] = {
      {"[" + entry(kToday, "1") + "]", "0", "3000", 450209},
      {"[" + entry(kToday, "1") + "]", "", "3000", 450209},
      {"", "1", "3000", 450209},
      {"not json", "1", "3000", 450209},
      {"[]", "1", "3000", 450209},
      {entry(kToday, "1"), "1", "3000", 450209},  // not an array
      {"[" + entry("2016057", "1") + "]", "1", "3000", 450209},
      {"[" + entry("20160231", "1") + "]", "1", "3000", 450209},
      {"[" + entry(kToday, "12a") + "]", "1", "3000", 450209},
      {"[" + entry(kToday, "") + "]", "1", "3000", 450209},
      {R"([{"dt":"20160507","steps":-5)" + et + "]", "1", "3000", 450209},
      {R"([{"dt":"20160507","steps":"5","et":"2016050709300"}])", "1", "3000", 450209},
      {R"([{"dt":"20160507","steps":"5"}])", "1", "3000", 450209},
      {"[" + entry(kToday, "1") + ",3]", "1", "3000", 450209},  // a good entry does not land alone
      {"[" + entry(kToday, "1") + "]", "1", "3001", 450210},
      {"[" + entry(kToday, "1") + "]", "1", "3002", 450204},
      {"[" + entry(kToday, "1") + "]", "1", "", 450201},
  };
  for (const auto& c : cases) {
    auto reply = upload(c.steps, c.task, c.full);
    EXPECT_EQ(reply["status"], c.status) << c.steps << " full " << c.full << " task " << c.task;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(snapshot(), before);
}

// A day after the server's China-time today or over a week before it, or a count beyond a day of
// nonstop running, is no phone's count: the upload is refused whole.
TEST_F(TaskData, StepsOfTheFutureThePastOrBeyondAnyWalkerAreRefused) {
  const std::string before = snapshot();
  const std::string future = "不能上传未来日期的步数", tooMany = "步数超出合理范围", tooOld = "只能上传最近七天的步数";
  const struct {
    std::int64_t at;  // the server's clock
    std::string steps;
    std::string msg;  // "": accepted
  } cases[] = {
      {kMay7 + 8 * 3600, "[" + entry("20991231", "999999999") + "]", future},
      {kMay7 + 8 * 3600, "[" + entry("20160508", "5000") + "]", future},
      {kMay7 + 86399, "[" + entry("20160508", "5000") + "]", future},  // 23:59:59 China time
      {kMay7 + 8 * 3600, "[" + entry(kToday, "999999999") + "]", tooMany},
      {kMay7 + 8 * 3600, "[" + entry(kToday, "300001") + "]", tooMany},
      {kMay7 + 8 * 3600, R"([{"dt":"20160507","steps":300001,"et":"20160507093000"}])", tooMany},
      {kMay7 + 8 * 3600, "[" + entry(kYesterday, "4000") + "," + entry("20160508", "1") + "]", future},
      {kMay7 + 8 * 3600, "[" + entry(kYesterday, "4000") + "," + entry(kToday, "300001") + "]", tooMany},
      {kMay7 + 8 * 3600, "[" + entry("19990101", "5000") + "]", tooOld},
      {kMay7 + 8 * 3600, "[" + entry("20160429", "5000") + "]", tooOld},
      {kMay7 + 86399, "[" + entry("20160429", "5000") + "]", tooOld},  // 23:59:59 China time
      {kMay7 + 8 * 3600, "[" + entry(kYesterday, "4000") + "," + entry("20160101", "1") + "]", tooOld},
  };
  for (const auto& c : cases) {
    now_ = c.at;
    auto reply = upload(c.steps);
    EXPECT_EQ(reply["status"], 450209) << c.steps;
    EXPECT_EQ(reply["msg"], c.msg) << c.steps;
  }
  EXPECT_EQ(snapshot(), before);

  // The most a day may hold, the oldest day taken, and tomorrow once it is today in China (16:00 UTC).
  now_ = kMay7 + 8 * 3600;
  ASSERT_EQ(upload("[" + entry(kToday, "300000") + "]")["status"], 0);
  EXPECT_EQ(records("3000", "1")[kToday]["dv"], 300000);
  ASSERT_EQ(upload("[" + entry("20160430", "5000") + "]")["status"], 0);
  EXPECT_EQ(records("3000", "8")["20160430"]["dv"], 5000);
  now_ = kMay7 + 86400;
  EXPECT_EQ(upload("[" + entry("20160508", "5000") + "]")["status"], 0);
}

TEST_F(TaskData, DeviceValuesKeptApartFromThePhone) {
  auto remote = api("GET", "/rest/3.0/task/remote/data/", {{"task_id", "3001"}, {"token", token_}});
  ASSERT_EQ(remote["status"], 0) << remote;
  EXPECT_EQ(remote["result"].size(), 7u);
  EXPECT_EQ(remote["result"][kToday]["dv"], 26);
  // Walking takes the phone: no device values.
  auto walking = api("GET", "/rest/3.0/task/remote/data/", {{"task_id", "3000"}, {"token", token_}});
  EXPECT_EQ(walking["status"], 0);
  EXPECT_TRUE(walking["result"].empty());
  EXPECT_EQ(api("GET", "/rest/3.0/task/remote/data/", {{"task_id", "3002"}, {"token", token_}})["status"], 450204);

  // Walking switched to a partner app shows its values; the phone's upload stays apart.
  ASSERT_EQ(api("PUT", "/rest/3.0/task/user/device/",
                {{"task_id", "3000"}, {"device_id", std::to_string(seed::kRunningAppInUse)}, {"token", token_}})["status"],
            0);
  ASSERT_EQ(upload("[" + entry(kToday, "7000") + "]")["status"], 0);
  EXPECT_TRUE(records("3000", "2").empty());
  ASSERT_EQ(api("PUT", "/rest/3.0/task/user/device/", {{"task_id", "3000"}, {"device_id", "1000000"}, {"token", token_}})["status"],
            0);
  EXPECT_EQ(records("3000", "1")[kToday]["dv"], 7000);
}

TEST_F(TaskData, QuitTakesTheTaskItsRemindersAndSource) {
  std::string before = snapshot();
  const struct {
    const char *task, *target;
    int status;
  } refusals[] = {{"3002", "300201", 450204}, {"x", "300002", 450201}, {"3000", "", 450202}, {"3000", "a", 450202}};
  for (const auto& r : refusals) {
    EXPECT_EQ(api("PUT", "/rest/3.0/task/user/", {{"task_id", r.task}, {"target_id", r.target}, {"token", token_}})["status"],
              r.status)
        << r.task << "/" << r.target;
  }
  EXPECT_EQ(snapshot(), before);

  auto quit = api("PUT", "/rest/3.0/task/user/", {{"task_id", "3000"}, {"target_id", "300002"}, {"token", token_}});
  ASSERT_EQ(quit["status"], 0) << quit;
  auto home = api("GET", "/rest/3.0/task/user/", {{"token", token_}});
  for (const auto& t : home["result"]["tasks"]) {
    EXPECT_NE(t["task_id"], 3000);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM reminders WHERE task_id = 3000"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM task_sources WHERE task_id = 3000"), 0);
  EXPECT_EQ(api("PUT", "/rest/3.0/task/user/", {{"task_id", "3000"}, {"target_id", "300002"}, {"token", token_}})["status"],
            450204);
  EXPECT_EQ(claim("3000")["status"], 450204);
}

}  // namespace
}  // namespace bexo::server::testing
