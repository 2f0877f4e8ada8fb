// Habit labels, their suggestions, and getting the chosen tasks.
#include "ServerHarness.h"

#include <set>

namespace bexo::server::testing {
namespace {

class HabitLabel : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor("13912345678");  // a new user at the end of the wizard
  }

  // Reads the test user's user_tasks straight from the store as (task_id, target_id) pairs,
  // ordered by position then task_id, so tests can compare against an exact list.
  std::vector<std::pair<int, int>> joined() {
    return server_->store().transact([](Db& db) {
      std::vector<std::pair<int, int>> out;
      auto st = db.query(
          "SELECT task_id, target_id FROM user_tasks WHERE user_id = (SELECT id FROM users WHERE phone = ?) "
          "ORDER BY position, task_id",
          std::string("13912345678"));
      while (st.step()) out.emplace_back(static_cast<int>(st.i64(0)), static_cast<int>(st.i64(1)));
      return out;
    });
  }

  std::string token_;
};

// The label list has exactly six entries, each with an integer id, a non-empty name and a
// six-character colour. Each label alone suggests between two and four tasks, all with integer ids
// and a text description.
TEST_F(HabitLabel, SixColouredLabelsEachSuggestingTwoToFourTasks) {
  auto reply = api("GET", "/rest/3.0/task/label/", {{"token", token_}});
  ASSERT_EQ(reply["status"], 0);
  ASSERT_EQ(reply["result"].size(), 6u);
  for (const auto& label : reply["result"]) {
    EXPECT_TRUE(label["lid"].is_number_integer());
    EXPECT_FALSE(label["lname"].get<std::string>().empty());
    EXPECT_EQ(label["lcolor"].get<std::string>().size(), 6u);
    auto tasks = api("GET", "/rest/3.0/task/label/tasks/",
                     {{"labels", std::to_string(label["lid"].get<int>())}, {"token", token_}});
    ASSERT_EQ(tasks["status"], 0);
    EXPECT_GE(tasks["result"].size(), 2u);
    EXPECT_LE(tasks["result"].size(), 4u);
    for (const auto& t : tasks["result"]) {
      for (const char* key : {"task_id", "target_id", "target_type_id"}) EXPECT_TRUE(t[key].is_number_integer()) << key;
      EXPECT_TRUE(t["target_desc"].is_string());
    }
  }
}

// Suggestions for "3,6" outnumber those for "3" alone, never repeat a task_id, and begin with
// label 3's own list in the same order, so results follow the order in which the labels were
// given.
TEST_F(HabitLabel, SuggestionsOfSeveralLabelsListEachTaskOnce) {
  auto one = api("GET", "/rest/3.0/task/label/tasks/", {{"labels", "3"}, {"token", token_}})["result"];
  auto two = api("GET", "/rest/3.0/task/label/tasks/", {{"labels", "3,6"}, {"token", token_}})["result"];
  std::set<int> tasks;
  for (const auto& t : two) EXPECT_TRUE(tasks.insert(t["task_id"].get<int>()).second) << t;
  ASSERT_GT(two.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(two[i], one[i]);  // label order
}

// Three targets are sent for labels 1 and 5, yet exactly two tasks are joined, in position order.
TEST_F(HabitLabel, GetJoinsTheChosenTargetsTasks) {
  auto reply = api("POST", "/rest/3.0/task/label/",
                   {{"labels", "1,5"}, {"target_ids", "300002,300501,300001"}, {"token", token_}});
  ASSERT_EQ(reply["status"], 0) << reply;
  // 300001 is another target of walking, which already has its first one.
  EXPECT_EQ(joined(), (std::vector<std::pair<int, int>>{{3000, 300002}, {3005, 300501}}));
  auto home = api("GET", "/rest/3.0/task/user/", {{"token", token_}});
  EXPECT_EQ(home["result"]["tasks"].size(), 2u);
  // Walking counts the phone's steps from the start; meals waits for a source of its own.
  EXPECT_EQ(server_->store().transact([](Db& db) {
    return db.scalar(0, "SELECT COUNT(*) FROM task_sources WHERE user_id = (SELECT id FROM users WHERE phone = ?) "
                        "AND task_id = 3000 AND did = 1000000", std::string("13912345678"));
  }), 1);
  EXPECT_EQ(server_->store().transact([](Db& db) {
    return db.scalar(0, "SELECT COUNT(*) FROM task_sources WHERE user_id = (SELECT id FROM users WHERE phone = ?)",
                     std::string("13912345678"));
  }), 1);
}

TEST_F(HabitLabel, BadListsJoinNothing) {
  struct Case {
    const char* labels;
    const char* targets;
    // Malformed or unknown label lists (empty, an empty item, an unknown id, not a number) answer
    // 450401. Bad target lists (empty, an unknown id, a trailing comma) answer 450202, each with a
    // non-empty msg.
    int status;
  } cases[] = {{"", "300002", 450401}, {"1,,2", "300002", 450401}, {"1,99", "300002", 450401}, {"x", "300002", 450401},
               {"1", "", 450202},      {"1", "300002,9", 450202},  {"1", "300002,", 450202}};
  for (const auto& c : cases) {
    auto reply =
        api("POST", "/rest/3.0/task/label/", {{"labels", c.labels}, {"target_ids", c.targets}, {"token", token_}});
    EXPECT_EQ(reply["status"], c.status) << c.labels << " / " << c.targets;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  // After every refusal there are no user_tasks and no user_labels rows, so a refused request
  // saves nothing, not even part of its lists.
  EXPECT_TRUE(joined().empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM user_labels"), 0);
  // Suggestions for label 7 are refused with the same status as an unknown label.
  EXPECT_EQ(api("GET", "/rest/3.0/task/label/tasks/", {{"labels", "7"}, {"token", token_}})["status"], 450401);
}

}  // namespace
}  // namespace bexo::server::testing
