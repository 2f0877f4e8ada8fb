// Check-ins against the demo world: the panels' tap check-in with its refusals and the eye task's
// half days, photo posts that check meals and fruit in by the server's time, and the day data
// that shows both.
#include "Accounts.h"
#include "Seed.h"
#include "ServerHarness.h"

#include <vector>

namespace bexo::server::testing {
namespace {

// Midnight China time of the harness's first day (2016-05-07).
constexpr std::int64_t kMidnight = 1462550400;

std::string dayKey(std::int64_t epoch) { return chinaTimeDigits(epoch).substr(0, 8); }

class CheckIn : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  void at(std::int64_t day, std::int64_t hour, std::int64_t minute = 0, std::int64_t second = 0) {
    now_ = kMidnight + day * 86400 + hour * 3600 + minute * 60 + second;
  }
  std::string today() const { return dayKey(now_.load()); }

  nlohmann::json tap(const std::string& task, const std::string& target) {
    return api("POST", "/rest/3.0/task/bool/data/", {{"task_id", task}, {"target_id", target}, {"token", token_}});
  }
  nlohmann::json post(const std::string& taskInfo, const std::string& from = "1",
                      const std::string& images = "/u/demo/photo/1.png", const std::string& circle = "2",
                      const std::string& text = "") {
    Params params = {
        {"circle_id", circle}, {"message", text}, {"task_info", taskInfo}, {"images", images}, {"token", token_}};
    if (!from.empty()) params["from"] = from;
    return api("POST", "/rest/3.0/message/", params);
  }
  // Today's record of a task as the task page reads it; null when there is none.
  nlohmann::json todays(const std::string& task) {
    auto reply =
        api("GET", "/rest/3.0/task/data/", {{"task_id", task}, {"target_id", "1"}, {"days", "1"}, {"token", token_}});
    EXPECT_EQ(reply["status"], 0) << reply;
    return reply["result"].value(today(), nlohmann::json());
  }
  std::int64_t metDays(const std::string& task) {
    return scalar("SELECT target_days FROM user_tasks WHERE user_id = 10001 AND task_id = " + task);
  }
  std::string snapshot() {
    return server_->store().transact([](Db& db) {
      std::string out;
      for (const char* sql : {"SELECT user_id || task_id || day || dv || f || s || dinner FROM task_days",
                              "SELECT user_id || task_id || target_days FROM user_tasks",
                              "SELECT task_id || day || time FROM check_ins", "SELECT id FROM messages"}) {
        auto st = db.query(std::string(sql) + " ORDER BY 1");
        while (st.step()) out += st.text(0) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

TEST_F(CheckIn, TapsCountUpToTheTargetThenStop) {
  const struct {
    const char *task, *target;
    int needed;
  } cases[] = {
      {"3017", "301701", 1},  // no staying up: its value names an hour
      {"3018", "301801", 1},  // snacks
      {"3010", "301001", 1},  // sleep on time with no source in use
      {"3019", "301901", 3},  // spine three a day
      {"3008", "300801", 2},  // eye twice a day: the morning, then the afternoon
  };
  for (const auto& c : cases) {
    at(0, 8);
    ASSERT_TRUE(todays(c.task).is_null()) << c.task << " starts the day undone";
    std::int64_t met = metDays(c.task);
    for (int n = 1; n <= c.needed; ++n) {
      if (std::string(c.task) == "3008" && n == 2) at(0, 15);
      auto reply = tap(c.task, c.target);
      ASSERT_EQ(reply["status"], 0) << c.task << " #" << n << " " << reply;
      EXPECT_EQ(reply["result"]["dv"], n);
      auto record = todays(c.task);
      EXPECT_EQ(record["dv"], n) << c.task;
      EXPECT_EQ(record["a"], n == c.needed ? "1" : "0") << c.task << " #" << n;
      EXPECT_EQ(metDays(c.task), met + (n == c.needed)) << c.task;
    }
    std::string before = snapshot();
    auto beyond = tap(c.task, c.target);
    EXPECT_NE(beyond["status"], 0) << c.task;
    EXPECT_FALSE(beyond["msg"].get<std::string>().empty());
    EXPECT_EQ(snapshot(), before) << c.task;
  }
  // The eye task's third check-in falls in a half already taken.
  EXPECT_EQ(tap("3008", "300801")["status"], 450301);
  EXPECT_EQ(tap("3019", "301901")["status"], 450212);
}

TEST_F(CheckIn, RefusedTapsChangeNothing) {
  const struct {
    const char *task, *target;
    int status;
  } cases[] = {
      {"", "301701", 450201},     {"9999", "301701", 450201},
      {"3012", "301201", 450204},  // not joined
      {"3017", "", 450202},       {"3017", "x", 450202},
      {"3008", "300802", 450214},  // a target of the task, not the one in force
      {"3005", "300501", 450211},  // meals: a photo kind
      {"3015", "301501", 450211},  // fruit: a photo kind
      {"3000", "300005", 450211},  // walking has no tap
      {"3016", "301601", 450213},  // its sleep comes from the band
  };
  std::string before = snapshot();
  for (const auto& c : cases) {
    auto reply = tap(c.task, c.target);
    EXPECT_EQ(reply["status"], c.status) << c.task << "/" << c.target;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty()) << c.task;
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(api("POST", "/rest/3.0/task/bool/data/",
                {{"task_id", "3017"}, {"target_id", "301701"}, {"token", "x"}})["status"],
            440101);
}

TEST_F(CheckIn, TheEyeTaskTakesOneCheckInEachHalfDay) {
  struct Tap {
    int hour, minute, second;
    int status;
  };
  const struct {
    const char* name;
    std::vector<Tap> taps;
  } cases[] = {
      {"morning to its last second", {{0, 0, 0, 0}, {11, 59, 59, 450301}, {12, 0, 0, 0}, {23, 59, 59, 450301}}},
      {"afternoon from noon", {{12, 0, 0, 0}, {12, 0, 1, 450301}, {11, 59, 59, 0}}},
      {"the last second of the morning", {{11, 59, 59, 0}, {12, 0, 0, 0}}},
  };
  int day = 0;
  for (const auto& c : cases) {
    ++day;  // each case on a day of its own
    int done = 0;
    for (const Tap& t : c.taps) {
      at(day, t.hour, t.minute, t.second);
      std::string before = snapshot();
      auto reply = tap("3008", "300801");
      EXPECT_EQ(reply["status"], t.status) << c.name << " at " << t.hour << ":" << t.minute << ":" << t.second;
      if (t.status == 0) {
        ++done;
      } else {
        EXPECT_FALSE(reply["msg"].get<std::string>().empty());
        EXPECT_EQ(snapshot(), before) << c.name;
      }
    }
    auto record = todays("3008");
    EXPECT_EQ(record["dv"], done) << c.name;
    EXPECT_EQ(record["a"], done == 2 ? "1" : "0") << c.name;
  }
}

TEST_F(CheckIn, PhotoPostsCountMealsByTheirWindowsAndEveryFruitPhoto) {
  const std::string tagged = R"([{"tid":3005,"tn":"吃好三餐","tgid":300501,"tgd":"按时吃三餐"},)"
                             R"({"tid":"3015","tn":"水果早晚餐","tgid":301501,"tgd":"上午下午各吃一次水果"}])";
  const struct {
    int hour, minute, second;
    const char* meal;  // the flag set, or none
  } cases[] = {
      {5, 59, 59, nullptr}, {6, 0, 0, "f"},      {8, 59, 59, "f"},    {9, 0, 0, nullptr},    {10, 59, 59, nullptr},
      {11, 0, 0, "s"},      {12, 59, 59, "s"},   {13, 0, 0, nullptr}, {16, 59, 59, nullptr}, {17, 0, 0, "t"},
      {19, 59, 59, "t"},    {20, 0, 0, nullptr}, {0, 0, 0, nullptr},
  };
  int day = 0;
  for (const auto& c : cases) {
    at(++day, c.hour, c.minute, c.second);
    auto reply = post(tagged);
    ASSERT_EQ(reply["status"], 0) << reply;
    EXPECT_EQ(reply["result"]["coin"], 5) << "the day's first post";
    auto meals = todays("3005");
    for (const char* flag : {"f", "s", "t"}) {
      int expected = c.meal && std::string(c.meal) == flag ? 1 : 0;
      EXPECT_EQ(meals.is_null() ? 0 : meals[flag].get<int>(), expected)
          << flag << " at " << c.hour << ":" << c.minute << ":" << c.second << " " << meals;
    }
    EXPECT_EQ(todays("3015")["dv"], 1) << "fruit counts at any time";
  }

  // One day: all three meals meet the target once; fruit goes past its two.
  at(++day, 7);
  std::int64_t mealsMet = metDays("3005"), fruitMet = metDays("3015");
  ASSERT_EQ(post(tagged)["status"], 0);
  ASSERT_EQ(post(tagged)["status"], 0);  // a second breakfast photo changes no flag
  auto meals = todays("3005");
  EXPECT_EQ(meals["dv"], 1);
  EXPECT_EQ(meals["f"], 1);
  auto fruit = todays("3015");
  EXPECT_EQ(fruit["dv"], 2);
  EXPECT_EQ(fruit["a"], "1");
  at(day, 12);
  ASSERT_EQ(post(tagged)["status"], 0);
  at(day, 18, 30);
  ASSERT_EQ(post(tagged)["status"], 0);
  meals = todays("3005");
  EXPECT_EQ(meals["dv"], 3);
  EXPECT_EQ(meals["a"], "1");
  EXPECT_EQ(todays("3015")["dv"], 4);
  EXPECT_EQ(metDays("3005"), mealsMet + 1);
  EXPECT_EQ(metDays("3015"), fruitMet + 1);
}

TEST_F(CheckIn, APostCountsOnlyAsACheckInOfJoinedTasksWhenMarked) {
  at(0, 7);
  const std::string fruitOfAnother = R"([{"tid":3006,"tn":"吃水果","tgid":300601,"tgd":"每天吃一份水果"}])";
  const std::string meals = R"([{"tid":3005,"tn":"吃好三餐","tgid":300501,"tgd":"按时吃三餐"}])";
  auto plain = post(meals, "", "/u/demo/photo/1.png,/u/demo/photo/2.png", "1", "早餐");
  ASSERT_EQ(plain["status"], 0) << plain;
  EXPECT_TRUE(todays("3005").is_null()) << "a post without \"from\" is no check-in";
  ASSERT_EQ(post(fruitOfAnother)["status"], 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM task_days WHERE task_id = 3006"), 0) << "3006 is not joined";

  // The posts are stored with their pictures, tags and mark.
  std::int64_t id = plain["result"]["mid"];
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM messages WHERE id = " + std::to_string(id) +
                   " AND images = '/u/demo/photo/1.png,/u/demo/photo/2.png' AND content = '早餐'"
                   " AND circle_id = 1 AND from_check_in = 0"),
            1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM messages WHERE from_check_in = 1 AND task_info LIKE '%3006%'"), 1);

  std::string before = snapshot();
  const struct {
    const char *taskInfo, *images, *circle, *text;
    int status;
  } refused[] = {
      {R"([{"tid":3005}])", "", "2", "", 400002},                   // neither text nor pictures
      {R"({"tid":3005})", "/u/demo/photo/1.png", "2", "", 400002},  // not an array
      {R"([3005])", "/u/demo/photo/1.png", "2", "", 400002},        // not records
      {"[", "/u/demo/photo/1.png", "2", "", 400002},
      {"[]", "/u/demo/photo/1.png", "", "", 470101},
      {"[]", "/u/demo/photo/1.png", "-1", "", 470101},
  };
  for (const auto& r : refused) {
    auto reply = post(r.taskInfo, "1", r.images, r.circle, r.text);
    EXPECT_EQ(reply["status"], r.status) << r.taskInfo << " circle " << r.circle;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace bexo::server::testing
