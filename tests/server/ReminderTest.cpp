// Reminders of joined tasks: the record the app reads, the five-a-task limit, every refusal
// leaving the store as it was, and keys of other users.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

// Every verb for a reminder except the on/off switch goes to this one path: POST creates, PUT
// changes, DELETE removes. The switch has its own ".../status/" path.
constexpr const char* kPath = "/rest/3.0/task/user/remind/";
// Task 3000 takes reminders on different targets of its own. The seeded rows use 300005, created
// ones use this target, and a change moves one to 300003.
constexpr const char* kWalkTarget = "300002";  // the demo user's walking target

// Each test starts with the demo user signed in, holding two seeded reminders on task 3000 and
// none on task 3001.
class Reminder : public ServerHarness {
 protected:
  void SetUp() override {
    // The server must be running, with the demo data, before tokenFor can sign in through it.
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // Builds a valid create request for task 3000. Entries in `extra` replace or add keys, so a case
  // names only the field it breaks; an empty value is still sent as an empty parameter. For
  // example, create({{"days", "111111"}}) keeps the other five fields and sends six days.
  Params create(Params extra = {}) {
    Params p = {{"task_id", "3000"}, {"target_id", kWalkTarget}, {"voice_id", "-1"},
                {"token", token_},   {"days", "1010100"},        {"remind_time", "730"}};
    for (auto& [k, v] : extra) p[k] = v;
    return p;
  }
  // Lists the task's reminders as `token` sees them, or as token_ sees them when `token` is empty.
  // Rows come back oldest first, so one created after the two seeded rows is rows[2].
  nlohmann::json list(const std::string& task = "3000", const std::string& token = "") {
    return api("GET", kPath, {{"task_id", task}, {"token", token.empty() ? token_ : token}});
  }
  // Every column of every reminder, to show that a refusal changed nothing.
  std::string snapshot() {
    // Reads the table in a store transaction, apart from the API, so a refusal that still wrote a
    // row would show. Ordering by ct makes two snapshots of the same rows compare equal.
    return server_->store().transact([](Db& db) {
      std::string out;
      auto st = db.query("SELECT ct, task_id, target_id, voice_id, days, time, status FROM reminders ORDER BY ct");
      while (st.step()) {
        // Columns 1 to 3 are read as integers and the rest as text, one row per line.
        out += st.text(0) + "|" + std::to_string(st.i64(1)) + "|" + std::to_string(st.i64(2)) + "|" +
               std::to_string(st.i64(3)) + "|" + st.text(4) + "|" + st.text(5) + "|" + st.text(6) + "\n";
      }
      return out;
    });
  }

  std::string token_;
};

// Times come back as text with any leading zero the seed holds ("0930"), days and status as
// strings, and the ids as numbers. The message is the task's text.
TEST_F(Reminder, DemoWalkingRemindersAsTheAppReadsThem) {
  auto reply = list();
  ASSERT_EQ(reply["status"], 0);
  const auto& rows = reply["result"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["days"], "1111111");
  EXPECT_EQ(rows[0]["time"], "2100");
  EXPECT_EQ(rows[0]["status"], "1");
  EXPECT_EQ(rows[1]["days"], "0000011");
  EXPECT_EQ(rows[1]["time"], "0930");
  EXPECT_EQ(rows[1]["status"], "0");
  for (const auto& r : rows) {
    EXPECT_EQ(r["task_id"], 3000);
    EXPECT_EQ(r["target_id"], 300005);
    EXPECT_EQ(r["voice_id"], -1);
    EXPECT_EQ(r["msg"], "该去走走了，今天的步数达标了吗？");
    EXPECT_TRUE(r["ct"].is_string() && !r["ct"].get<std::string>().empty());
    EXPECT_TRUE(r["path"].is_string());
  }
  EXPECT_TRUE(list("3001")["result"].empty());
}

// Takes one reminder through create, change, switch off, switch on and delete, checking each step
// through list().
TEST_F(Reminder, CreateChangeSwitchDelete) {
  auto made = api("POST", kPath, create());
  ASSERT_EQ(made["status"], 0) << made;
  std::string ct = made["result"]["ct"];
  ASSERT_FALSE(ct.empty());
  EXPECT_EQ(made["result"]["msg"], "该去走走了，今天的步数达标了吗？");  // the task's text, not the client's
  EXPECT_EQ(made["result"]["status"], "1");
  auto rows = list()["result"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]["ct"], ct);
  // The time is kept as sent: "730" is not padded to "0730".
  EXPECT_EQ(rows[2]["time"], "730");
  EXPECT_EQ(rows[2]["days"], "1010100");

  // A change is a full create request plus the reminder's ct, and it replaces the days, the time
  // and the target alike.
  auto changed =
      api("PUT", kPath, create({{"ct", ct}, {"days", "0000001"}, {"remind_time", "2359"}, {"target_id", "300003"}}));
  ASSERT_EQ(changed["status"], 0) << changed;
  rows = list()["result"];
  EXPECT_EQ(rows[2]["days"], "0000001");
  EXPECT_EQ(rows[2]["time"], "2359");
  EXPECT_EQ(rows[2]["target_id"], 300003);

  auto off = api("PUT", "/rest/3.0/task/user/remind/status/",
                 {{"task_id", "3000"}, {"ct", ct}, {"status", "0"}, {"token", token_}});
  ASSERT_EQ(off["status"], 0) << off;
  EXPECT_EQ(list()["result"][2]["status"], "0");
  api("PUT", "/rest/3.0/task/user/remind/status/",
      {{"task_id", "3000"}, {"ct", ct}, {"status", "1"}, {"token", token_}});
  EXPECT_EQ(list()["result"][2]["status"], "1");

  // After the delete, only the two seeded rows remain.
  auto gone = api("DELETE", kPath, {{"task_id", "3000"}, {"target_id", kWalkTarget}, {"ct", ct}, {"token", token_}});
  ASSERT_EQ(gone["status"], 0) << gone;
  EXPECT_EQ(list()["result"].size(), 2u);
}

TEST_F(Reminder, SixthReminderOfATaskIsRefused) {
  // The two seeded rows plus these three make five, so the next POST is the sixth.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(api("POST", kPath, create())["status"], 0);  // 2 seeded + 3
  std::string before = snapshot();
  auto sixth = api("POST", kPath, create());
  EXPECT_EQ(sixth["status"], 450301);
  EXPECT_EQ(sixth["msg"], "提醒个数超出限制");
  EXPECT_EQ(snapshot(), before);
  // The limit is per task: another joined task still takes one.
  EXPECT_EQ(api("POST", kPath, create({{"task_id", "3001"}, {"target_id", "300101"}}))["status"], 0);
}

TEST_F(Reminder, BadInputIsRefusedAndChangesNothing) {
  // The ct of a real reminder, so the change cases fail on their bad field rather than on the key.
  std::string ct = list()["result"][0]["ct"];
  struct Case {
    const char* name;
    std::string method;
    Params extra;
    int status;
  };
  // The codes as these cases pair them: 4502xx for the task or target, 450302 for a key not found,
  // 450304 for days (seven characters of 0 or 1, at least one 1), and 450305 for times (three or
  // four digits, hour 0–23, minute 0–59).
  const Case cases[] = {
      {"unknown task", "POST", {{"task_id", "9999"}}, 450201},
      {"malformed task", "POST", {{"task_id", "30x0"}}, 450201},
      {"task not joined", "POST", {{"task_id", "3002"}, {"target_id", "300201"}}, 450204},
      {"target of another task", "POST", {{"target_id", "300101"}}, 450202},
      {"no target", "POST", {{"target_id", ""}}, 450202},
      {"six days", "POST", {{"days", "111111"}}, 450304},
      {"no day", "POST", {{"days", "0000000"}}, 450304},
      {"not 0/1", "POST", {{"days", "1111112"}}, 450304},
      {"two digits", "POST", {{"remind_time", "59"}}, 450305},
      {"five digits", "POST", {{"remind_time", "12000"}}, 450305},
      {"hour 24", "POST", {{"remind_time", "2400"}}, 450305},
      {"minute 60", "POST", {{"remind_time", "960"}}, 450305},
      {"colon", "POST", {{"remind_time", "9:30"}}, 450305},
      {"change: unknown key", "PUT", {{"ct", "nope"}}, 450302},
      {"change: no key", "PUT", {}, 450302},
      {"change: key of another task", "PUT", {{"ct", ct}, {"task_id", "3001"}, {"target_id", "300101"}}, 450302},
      {"change: bad time", "PUT", {{"ct", ct}, {"remind_time", "2460"}}, 450305},
      {"change: bad days", "PUT", {{"ct", ct}, {"days", "0000000"}}, 450304},
  };
  // A single snapshot covers every case: no refusal, not even a PUT on a real key, may change a
  // row.
  std::string before = snapshot();
  for (const Case& c : cases) {
    auto reply = api(c.method, kPath, create(c.extra));
    EXPECT_EQ(reply["status"], c.status) << c.name << ": " << reply;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty()) << c.name;
  }
  // Only 0 and 1 are statuses; 2 is refused with 450306.
  auto badStatus = api("PUT", "/rest/3.0/task/user/remind/status/",
                       {{"task_id", "3000"}, {"ct", ct}, {"status", "2"}, {"token", token_}});
  EXPECT_EQ(badStatus["status"], 450306);
  EXPECT_EQ(api("DELETE", kPath, {{"task_id", "3000"}, {"ct", "nope"}, {"token", token_}})["status"], 450302);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Reminder, GoodTimesAreTakenAsSent) {
  // "000" and "959" show that three digits are accepted and echoed without padding.
  for (const char* time : {"000", "0000", "2359", "959", "0930"}) {
    auto reply = api("POST", kPath, create({{"task_id", "3001"}, {"target_id", "300101"}, {"remind_time", time}}));
    ASSERT_EQ(reply["status"], 0) << time << reply;
    EXPECT_EQ(reply["result"]["time"], time);
    // Each reminder is deleted in the same round, so the loop never reaches task 3001's limit of
    // five.
    api("DELETE", kPath, {{"task_id", "3001"}, {"ct", reply["result"]["ct"]}, {"token", token_}});
  }
}

TEST_F(Reminder, AnotherUsersKeyIsRefused) {
  std::string ct = list()["result"][0]["ct"];
  std::string other = tokenFor("13912345678");
  std::string before = snapshot();
  // A real key of the demo user sent with another user's token gets 450303 for a change, a switch
  // and a delete alike.
  EXPECT_EQ(api("PUT", kPath, create({{"ct", ct}, {"token", other}}))["status"], 450303);
  EXPECT_EQ(api("PUT", "/rest/3.0/task/user/remind/status/",
                {{"task_id", "3000"}, {"ct", ct}, {"status", "0"}, {"token", other}})["status"],
            450303);
  EXPECT_EQ(api("DELETE", kPath, {{"task_id", "3000"}, {"ct", ct}, {"token", other}})["status"], 450303);
  EXPECT_EQ(snapshot(), before);
  // Nor does the other user see them.
  EXPECT_TRUE(list("3000", other)["result"].empty());
}

}  // namespace
}  // namespace bexo::server::testing
