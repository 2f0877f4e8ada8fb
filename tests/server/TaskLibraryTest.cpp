// The library, a task's target groups, joining and the target change that counts from tomorrow.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

class TaskLibrary : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // Returns the home entry of the given task, or a JSON null when the demo user has not joined it;
  // callers check is_object.
  nlohmann::json homeTask(int taskId) {
    auto reply = api("GET", "/rest/3.0/task/user/", {{"token", token_}});
    for (const auto& t : reply["result"]["tasks"]) {
      if (t["task_id"] == taskId) return t;
    }
    return nullptr;
  }
  std::string joinedState() {
    return server_->store().transact([](Db& db) {
      std::string out;
      // COALESCE turns an absent pending target into 0 and an absent start day into '', so a
      // refused change that only set the pending pair still alters the string.
      auto st = db.query(
          "SELECT user_id, task_id, target_id, COALESCE(next_target_id, 0), COALESCE(next_from, '') FROM user_tasks "
          "ORDER BY user_id, task_id");
      while (st.step()) {
        // The first four columns are read as integers and the fifth, next_from, as text.
        for (int c = 0; c < 4; ++c) out += std::to_string(st.i64(c)) + "|";
        out += st.text(4) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

TEST_F(TaskLibrary, LibraryGroupsTypesAndTasks) {
  auto reply = api("GET", "/rest/3.0/task/all/", {{"token", token_}});
  ASSERT_EQ(reply["status"], 0);
  const auto& r = reply["result"];
  ASSERT_EQ(r["groups"].size(), 3u);
  std::size_t types = 0, tasks = 0, joined = 0, fresh = 0;
  for (const auto& g : r["groups"]) {
    EXPECT_TRUE(g["gname"].is_string());
    // Types are keyed by the group id as a string, and tasks by the type id as a string, so the
    // library is walked group, type, task.
    for (const auto& t : r["types"][std::to_string(g["gid"].get<int>())]) {
      ++types;
      EXPECT_TRUE(t["tname"].is_string());
      for (const auto& e : r["tasks"][std::to_string(t["tid"].get<int>())]) {
        ++tasks;
        for (const char* key : {"task_id", "is_doing", "is_new", "remind_status", "limit", "default"}) {
          EXPECT_TRUE(e[key].is_number_integer()) << key << " of " << e;
        }
        for (const char* key : {"task_name", "icon", "html", "remind_msg"}) EXPECT_TRUE(e[key].is_string()) << key;
        joined += e["is_doing"].get<int>();
        // Counts tasks marked new that the user has not joined; at least one must exist.
        fresh += e["is_new"].get<int>() == 1 && e["is_doing"] == 0;
        auto page = raw("GET", e["html"].get<std::string>().substr(origin().size()));
        ASSERT_TRUE(page);
        EXPECT_NE(page->body.find("<title>"), std::string::npos);
      }
    }
  }
  EXPECT_GE(types, 7u);
  EXPECT_GE(tasks, 20u);
  // Eleven joined tasks, the same count the home lists for the demo user.
  EXPECT_EQ(joined, 11u);
  EXPECT_GT(fresh, 0u);
}

TEST_F(TaskLibrary, TargetGroupsWholeOrOneGroup) {
  auto all = api("GET", "/rest/3.0/task/target/", {{"task_id", "3000"}, {"token", token_}});
  ASSERT_EQ(all["status"], 0);
  // Task 3000 has two target groups; targets are keyed by each group's id as a string.
  ASSERT_EQ(all["result"]["groups"].size(), 2u);
  const auto& first = all["result"]["targets"][std::to_string(all["result"]["groups"][0]["gid"].get<int>())];
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0]["task_id"], 3000);
  EXPECT_TRUE(first[0]["target_id"].is_number_integer());
  EXPECT_TRUE(first[0]["coin"].is_number_integer());
  EXPECT_TRUE(first[0]["target_desc"].is_string());
  EXPECT_EQ(first[0]["time"], "21:00");
  EXPECT_EQ(first[0]["days"], "1111111");

  std::string group = std::to_string(homeTask(3000)["target_group_id"].get<int>());
  auto one = api("GET", "/rest/3.0/task/target/", {{"task_id", "3000"}, {"target_group_id", group}, {"token", token_}});
  ASSERT_EQ(one["status"], 0);
  // Every group, the named one first.
  ASSERT_EQ(one["result"]["groups"].size(), 2u);
  // Naming the user's own group still returns both groups, with the named one first.
  EXPECT_EQ(std::to_string(one["result"]["groups"][0]["gid"].get<int>()), group);
  EXPECT_EQ(one["result"]["targets"].size(), 2u);

  // Group 30011 is not one of task 3000's groups.
  EXPECT_EQ(api("GET", "/rest/3.0/task/target/",
                {{"task_id", "3000"}, {"target_group_id", "30011"}, {"token", token_}})["status"],
            450202);
  EXPECT_EQ(api("GET", "/rest/3.0/task/target/", {{"task_id", "77"}, {"token", token_}})["status"], 450201);
}

TEST_F(TaskLibrary, JoinOnceWithATargetOfTheTask) {
  std::string before = joinedState();
  struct Case {
    const char* task;
    const char* target;
    int status;
  } refusals[] = {{"9999", "300201", 450201},
                  {"", "300201", 450201},
                  {"3002", "300101", 450202},
                  {"3002", "abc", 450202},
                  {"3000", "300001", 450203}};
  for (const auto& c : refusals) {
    auto reply = api("POST", "/rest/3.0/task/user/", {{"task_id", c.task}, {"target_id", c.target}, {"token", token_}});
    EXPECT_EQ(reply["status"], c.status) << c.task << "/" << c.target;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(joinedState(), before);

  auto joined = api("POST", "/rest/3.0/task/user/", {{"task_id", "3002"}, {"target_id", "300202"}, {"token", token_}});
  ASSERT_EQ(joined["status"], 0) << joined;
  auto t = homeTask(3002);
  ASSERT_TRUE(t.is_object());
  EXPECT_EQ(t["target_id"], 300202);
  auto tasks = api("GET", "/rest/3.0/task/user/", {{"token", token_}})["result"]["tasks"];
  // A newly joined task is listed after the eleven seeded ones.
  EXPECT_EQ(tasks.back()["task_id"], 3002);  // a new task comes last
  EXPECT_EQ(
      api("POST", "/rest/3.0/task/user/", {{"task_id", "3002"}, {"target_id", "300201"}, {"token", token_}})["status"],
      450203);
  // The refused second join left the first target in place.
  EXPECT_EQ(homeTask(3002)["target_id"], 300202);
}

TEST_F(TaskLibrary, TargetChangeCountsFromTomorrow) {
  // 23:30 China time of May 7, just before the day turns.
  now_ = kMay7 + 23 * 3600 + 30 * 60;  // 23:30 China time
  std::string before = joinedState();
  // 3002 is not joined (450204), 300101 is not a target of 3000 (450202), and "x" is not a task
  // (450201).
  EXPECT_EQ(api("PUT", "/rest/3.0/task/target/",
                {{"task_id", "3002"}, {"new_target", "300201"}, {"token", token_}})["status"],
            450204);
  EXPECT_EQ(api("PUT", "/rest/3.0/task/target/",
                {{"task_id", "3000"}, {"new_target", "300101"}, {"token", token_}})["status"],
            450202);
  EXPECT_EQ(
      api("PUT", "/rest/3.0/task/target/", {{"task_id", "x"}, {"new_target", "300001"}, {"token", token_}})["status"],
      450201);
  EXPECT_EQ(joinedState(), before);

  auto changed =
      api("PUT", "/rest/3.0/task/target/", {{"task_id", "3000"}, {"new_target", "300003"}, {"token", token_}});
  ASSERT_EQ(changed["status"], 0) << changed;
  // At 23:30 the change is only pending: the rest of today still counts under 300005.
  EXPECT_EQ(homeTask(3000)["target_id"], 300005);  // today keeps the old one
  // One minute past China midnight of May 8 the pending target 300003 takes over, with its own
  // description and group.
  now_ = kMay7 + 86400 + 60;                       // 00:01 the next day
  auto t = homeTask(3000);
  EXPECT_EQ(t["target_id"], 300003);
  EXPECT_EQ(t["target_desc"], "每天走10000步");
  EXPECT_EQ(t["target_group_id"], 30002);

  // Changing back the same day is again for tomorrow.
  ASSERT_EQ(api("PUT", "/rest/3.0/task/target/",
                {{"task_id", "3000"}, {"new_target", "300005"}, {"token", token_}})["status"],
            0);
  // The change back was made on May 8, so May 8 stays under 300003 and 300005 returns only on May
  // 9.
  EXPECT_EQ(homeTask(3000)["target_id"], 300003);
  now_ = kMay7 + 2 * 86400 + 60;
  EXPECT_EQ(homeTask(3000)["target_id"], 300005);
}

}  // namespace
}  // namespace bexo::server::testing
