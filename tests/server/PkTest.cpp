// The PK arena against the demo world: the daily quota down to its refusal, the opponents with
// their values per kind of task, refused reports leaving everything as it was, and the demo
// world the panels and the PK open on.
#include "Seed.h"
#include "ServerHarness.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace bexo::server::testing {
namespace {

class Pk : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  nlohmann::json quota(const std::string& task) {
    return api("GET", "/rest/3.0/task/pk/num/", {{"task_id", task}, {"token", token_}});
  }
  nlohmann::json opponents(const std::string& task) {
    return api("GET", "/rest/3.0/task/pk/user/", {{"task_id", task}, {"task_data", "7"}, {"token", token_}});
  }
  nlohmann::json report(const std::string& task, const std::string& user, const std::string& win) {
    return api("POST", "/rest/3.0/task/pk/",
               {{"task_id", task}, {"pk_user", user}, {"is_win", win}, {"token", token_}});
  }
  std::string results() {
    return server_->store().transact([](Db& db) {
      std::string out;
      auto st = db.query("SELECT task_id || day || opponent_id || is_win FROM pk_results ORDER BY id");
      while (st.step()) out += st.text(0) + "\n";
      return out;
    });
  }

  std::string token_;
};

TEST_F(Pk, ThreeADayThenRefusedWithItsMessage) {
  auto first = quota("3019");
  ASSERT_EQ(first["status"], 0) << first;
  EXPECT_EQ(first["result"], (nlohmann::json{{"limit", 3}, {"left", 3}}));
  auto list = opponents("3019");
  ASSERT_EQ(list["status"], 0) << list;
  ASSERT_GE(list["result"].size(), 4u);
  const std::string uid = std::to_string(list["result"][1]["uid"].get<std::int64_t>());

  for (int left : {2, 1, 0}) {
    auto reply = report("3019", uid, left % 2 ? "1" : "0");
    ASSERT_EQ(reply["status"], 0) << reply;
    EXPECT_EQ(reply["result"]["left"], left);
    EXPECT_EQ(quota("3019")["result"]["left"], left);
  }
  std::string recorded = results();
  auto none = report("3019", uid, "1");
  EXPECT_EQ(none["status"], 500101);
  EXPECT_FALSE(none["msg"].get<std::string>().empty());
  EXPECT_EQ(results(), recorded);
  EXPECT_EQ(quota("3019")["result"]["left"], 0);
  // Each task keeps its own quota; a new day brings three again.
  EXPECT_EQ(quota("3017")["result"]["left"], 3);
  now_ += 86400;
  EXPECT_EQ(quota("3019")["result"]["left"], 3);
}

TEST_F(Pk, OpponentsCarryMetDaysOnPanelTasksAndTodaysValueOnSportTasks) {
  const struct {
    const char* task;
    const char* valueSql;  // the opponent's value, "?" their id
  } cases[] = {
      {"3019", "SELECT target_days FROM user_tasks WHERE task_id = 3019 AND user_id = ?"},
      {"3005", "SELECT target_days FROM user_tasks WHERE task_id = 3005 AND user_id = ?"},
      {"3000", "SELECT dv FROM task_days WHERE task_id = 3000 AND day = '20160507' AND user_id = ?"},
      {"3001", "SELECT dv FROM task_days WHERE task_id = 3001 AND day = '20160507' AND user_id = ?"},
      {"3004", "SELECT dv FROM task_days WHERE task_id = 3004 AND day = '20160502' AND user_id = ?"},  // the week's
  };
  for (const auto& c : cases) {
    auto reply = opponents(c.task);
    ASSERT_EQ(reply["status"], 0) << c.task << " " << reply;
    const auto& list = reply["result"];
    ASSERT_GE(list.size(), 4u) << c.task;
    std::set<std::int64_t> ids;
    for (const auto& o : list) {
      ASSERT_TRUE(o["uid"].is_number_integer()) << o;
      std::int64_t id = o["uid"];
      ids.insert(id);
      EXPECT_NE(id, 10001) << "never the user";
      EXPECT_FALSE(o["name"].get<std::string>().empty());
      EXPECT_FALSE(o["portrait"].get<std::string>().empty());
      ASSERT_TRUE(o["data"].is_string()) << o;
      std::string sql = c.valueSql;
      sql.replace(sql.find('?'), 1, std::to_string(id));
      EXPECT_EQ(o["data"], std::to_string(scalar(sql))) << c.task << " " << o;
    }
    EXPECT_EQ(ids.size(), list.size()) << c.task;
  }
}

// A blind pick: each list draws anew from the task's other users, so the four cards change from
// one opening to the next, and every one of them can come up. With more users than a list holds
// (eight), the draw takes any of them, not the first by id. The harness seeds the server's
// randomness, so the draws are the same on every run.
TEST_F(Pk, OpponentsAreDrawnAtRandomFromTheTasksOtherUsers) {
  for (int extra : {0, 5}) {
    SCOPED_TRACE(extra);
    for (int i = 0; i < extra; ++i) {
      const std::string phone = "1390000000" + std::to_string(i);
      ASSERT_FALSE(tokenFor(phone).empty());
      server_->store().transact([&](Db& db) {
        db.query("INSERT INTO user_tasks (user_id, task_id, target_id, joined_day, position) "
                 "SELECT u.id, 3005, ut.target_id, '20160501', 0 FROM users u, user_tasks ut "
                 "WHERE u.phone = ? AND ut.user_id = 10001 AND ut.task_id = 3005",
                 phone)
            .run();
        return 0;
      });
    }
    const std::set<std::int64_t> eligible = server_->store().transact([](Db& db) {
      std::set<std::int64_t> ids;
      auto st = db.query("SELECT user_id FROM user_tasks WHERE task_id = 3005 AND user_id <> 10001");
      while (st.step()) ids.insert(st.i64(0));
      return ids;
    });
    ASSERT_GE(eligible.size(), 6u);
    const std::size_t listed = std::min<std::size_t>(eligible.size(), 8);

    std::set<std::vector<std::int64_t>> cardSets;
    std::set<std::int64_t> carded, offered;
    for (int draw = 0; draw < 40; ++draw) {
      auto reply = opponents("3005");
      ASSERT_EQ(reply["status"], 0) << reply;
      const auto& list = reply["result"];
      ASSERT_EQ(list.size(), listed);
      std::vector<std::int64_t> ids;
      for (const auto& o : list) ids.push_back(o["uid"].get<std::int64_t>());
      for (std::int64_t id : ids) EXPECT_TRUE(eligible.count(id)) << id << " is not another user of the task";
      EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size()) << "no one twice";
      cardSets.insert({ids.begin(), ids.begin() + 4});
      carded.insert(ids.begin(), ids.begin() + 4);
      offered.insert(ids.begin(), ids.end());
    }
    EXPECT_GT(cardSets.size(), 10u) << "the four cards change between openings";
    EXPECT_EQ(carded, eligible) << "every other user comes up on a card";
    EXPECT_EQ(offered, eligible);
    // Any of them can be played today: every one offered was remembered.
    const std::string last = std::to_string(*carded.rbegin());
    EXPECT_EQ(report("3005", last, "1")["status"], 0);
    now_ += 86400;
  }
}

TEST_F(Pk, RefusedReportsChangeNothing) {
  ASSERT_EQ(opponents("3019")["status"], 0);
  const std::string offered = std::to_string(opponents("3019")["result"][0]["uid"].get<std::int64_t>());
  const struct {
    const char *task, *user, *win;
    int status;
  } cases[] = {
      {"3019", offered.c_str(), "2", 500103},   {"3019", offered.c_str(), "", 500103},
      {"3019", offered.c_str(), "yes", 500103}, {"3019", "10001", "1", 500102},  // the user, never offered
      {"3019", "99999", "1", 500102},           {"3019", "", "1", 500102},
      {"3017", offered.c_str(), "1", 500102},  // offered for another task
      {"3012", offered.c_str(), "1", 450204},  // not joined
      {"9999", offered.c_str(), "1", 450201},
  };
  for (const auto& c : cases) {
    auto reply = report(c.task, c.user, c.win);
    EXPECT_EQ(reply["status"], c.status) << c.task << "/" << c.user << "/" << c.win;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(results(), "");
  EXPECT_EQ(quota("3019")["result"]["left"], 3);
  // An offer holds for its day only.
  now_ += 86400;
  EXPECT_EQ(report("3019", offered, "1")["status"], 500102);
  for (const char* path : {"/rest/3.0/task/pk/num/", "/rest/3.0/task/pk/user/"}) {
    EXPECT_EQ(api("GET", path, {{"task_id", "3012"}, {"token", token_}})["status"], 450204) << path;
  }
}

TEST_F(Pk, DemoWorldHasEveryPanelKindWithHistoryAndOpponents) {
  auto home = api("GET", "/rest/3.0/task/user/", {{"token", token_}})["result"]["tasks"];
  std::set<int> types;
  for (const auto& t : home) {
    int type = t["target_type_id"];
    types.insert(type);
    std::string task = std::to_string(t["task_id"].get<int>());
    auto list = opponents(task)["result"];
    EXPECT_GE(list.size(), 6u) << task;
    if (type < 1003) continue;
    EXPECT_GE(t["target_days"].get<int>(), 3) << task;
    auto data =
        api("GET", "/rest/3.0/task/data/", {{"task_id", task}, {"target_id", "1"}, {"days", "28"}, {"token", token_}});
    ASSERT_EQ(data["status"], 0) << task;
    const auto& days = data["result"];
    EXPECT_FALSE(days.contains("20160507")) << task << " is not done today";
    EXPECT_GE(days.size(), 10u) << task;
    int met = 0;
    for (const auto& [key, record] : days.items()) met += record["a"] == "1";
    EXPECT_GT(met, 0) << task;
    EXPECT_LT(met, 27) << task << " missed some days";
  }
  EXPECT_EQ(types, (std::set<int>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
  // Twice a day, 23:00, midnight, three a day: what the panels' rules read.
  std::map<int, std::string> values;
  for (const auto& t : home) values[t["task_id"]] = t["target_value"];
  EXPECT_EQ(values[3008], "2");
  EXPECT_EQ(values[3015], "2");
  EXPECT_EQ(values[3016].substr(0, 2), "23");
  EXPECT_EQ(values[3017].substr(0, 2), "00");
  EXPECT_EQ(values[3019], "3");

  // The 23:00 sleep task reads the band's bedtimes; one at 22:45 is met, 23:30 and 00:45 are not.
  auto sleep =
      api("GET", "/rest/3.0/task/data/", {{"task_id", "3016"}, {"target_id", "1"}, {"days", "28"}, {"token", token_}});
  std::map<int, std::string> metByTime;
  for (const auto& [key, record] : sleep["result"].items()) metByTime[record["dv"].get<int>()] = record["a"];
  EXPECT_EQ(metByTime[2245], "1");
  EXPECT_EQ(metByTime[2330], "0");
  EXPECT_EQ(metByTime[45], "0");
  auto sources = api("GET", "/rest/3.0/device/list/", {{"task_id", "3016"}, {"token", token_}})["result"][0]["device"];
  std::map<std::int64_t, int> status;
  for (const auto& d : sources) status[d["device_id"]] = d["status"];
  EXPECT_EQ(status, (std::map<std::int64_t, int>{{1000000, 1}, {seed::kSleepBand, 2}}));
  // The first sleep task keeps no source in use.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM task_sources WHERE user_id = 10001 AND task_id = 3010"), 0);

  // Opponents' portraits are on the image host.
  auto offered = opponents("3005")["result"];
  for (const auto& o : offered) {
    auto picture = raw("GET", o["portrait"].get<std::string>() + "!portrait");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200) << o["portrait"];
  }
}

}  // namespace
}  // namespace bexo::server::testing
