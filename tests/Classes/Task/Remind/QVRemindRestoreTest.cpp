// A sign-in on a phone that holds no notifications yet: the reminders that are on at the server
// get theirs, once, whatever this phone held under their keys.
#include "Task/Home/QVRemindRestore.h"

#include "RemindScreenTestSupport.h"

#include <map>
#include <set>

namespace {

using nlohmann::json;
using Fault = FixtureServer::Fault;

// The joined-tasks route: a restore asks it first, then asks the reminder route for each listed
// task.
constexpr const char* kTasksPath = "/rest/3.0/task/user/";

class QVRemindRestoreTest : public RemindScreenTest {
 protected:
  // Task 3000 gets a daily reminder that is on and a weekend one that is off, and task 3007 a
  // weekend one that is on; cancelAll makes later counts start from zero.
  void SetUp() override {
    RemindScreenTest::SetUp();
    svc::LocalNotifications::cancelAll();
    tasksAre({3000, 3007});
    remindersOf[3000] = envelope(json::array({record("kWalk", "1111111", "2100", "1"),
                                              record("kOff", "0000011", "0930", "0")}));
    // The time "930" lacks its leading zero, yet the expected fires at 09:30 show it is still read
    // as half past nine.
    remindersOf[3007] = envelope(json::array({eyes("kEyes", "0000011", "930", "1")}));
    server.on("GET", kRemindPath, [this](const FixtureServer::Request& r) {
      // The reply is picked by the request's task_id; a task with no entry gets an empty but
      // well-formed list.
      auto found = remindersOf.find(std::stoi(r.param("task_id")));
      const json body = found == remindersOf.end() ? envelope(json::array()) : found->second;
      return FixtureServer::Reply{200, "application/json", body.dump()};
    });
  }

  void tasksAre(const std::vector<int>& ids) {
    json tasks = json::array();
    for (int id : ids) tasks.push_back({{"task_id", id}, {"target_id", id * 10 + 1}, {"task_name", "任务"}});
    server.on("GET", kTasksPath, envelope({{"banners", json::array()}, {"tasks", tasks}, {"sign", json::object()}}));
  }
  // record() fills task_id 3000, so the eyes record is moved to task 3007 to be served under that
  // task.
  static json eyes(const std::string& ct, const std::string& days, const std::string& time, const std::string& status) {
    json r = record(ct, days, time, status, "做眼保健操");
    r["task_id"] = 3007;
    return r;
  }

  // What a sign-in starts, and every reply it leads to.
  void restore(std::size_t reminderRequests) {
    // Counts taken first let the waits see only this call's requests, so restore can run twice in
    // one test.
    const std::size_t before = server.count("GET", kRemindPath);
    const std::size_t tasksBefore = server.count("GET", kTasksPath);
    QVRemindRestore::scheduleRemindsOfSignedInUser();
    // The tasks reply comes before any reminder request, so the waits go in that order; with
    // reminderRequests zero the second wait passes at once.
    ASSERT_TRUE(pumpUntil([&] { return server.count("GET", kTasksPath) > tasksBefore; }));
    ASSERT_TRUE(pumpUntil([&] { return server.count("GET", kRemindPath) >= before + reminderRequests; }));
    settleScreens();
  }

  std::map<int, json> remindersOf;
};

TEST_F(QVRemindRestoreTest, EveryReminderThatIsOnGetsItsWeeklyNotificationsOnce) {
  // This phone still holds a notification of an older version of the walk reminder.
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "0010000", "kWalk", "该走路了", "0700");
  restore(2);

  auto tasks = server.lastRequest("GET", kTasksPath);
  ASSERT_TRUE(tasks);
  EXPECT_EQ(tasks->param("token"), "tokR");
  std::set<std::string> asked;
  for (const auto& r : server.requests("GET", kRemindPath)) asked.insert(r.param("task_id") + "/" + r.param("token"));
  EXPECT_EQ(asked, (std::set<std::string>{"3000/tokR", "3007/tokR"}));

  // The clock reads 10:00 on Wednesday, so "1111111" at 21:00 fires first tonight and then on each
  // of the next six days.
  const std::vector<std::string> walk = {"2026-01-07 21:00 Wed", "2026-01-08 21:00 Thu", "2026-01-09 21:00 Fri",
                                         "2026-01-10 21:00 Sat", "2026-01-11 21:00 Sun", "2026-01-12 21:00 Mon",
                                         "2026-01-13 21:00 Tue"};
  // "0000011" marks the last two weekdays, which come out as Saturday and Sunday.
  const std::vector<std::string> eyesAt = {"2026-01-10 09:30 Sat", "2026-01-11 09:30 Sun"};
  EXPECT_EQ(fires("kWalk"), walk);
  EXPECT_EQ(fires("kEyes"), eyesAt);
  EXPECT_TRUE(fires("kOff").empty()) << "switched off at the server";
  for (const auto& n : scheduledOf("kEyes")) {
    EXPECT_EQ(n.alertBody, "Bexo提醒您:做眼保健操");
    EXPECT_EQ(n.repeatInterval, svc::RepeatInterval::Week);
  }

  // Again: the same notifications, not a second set.
  restore(2);
  EXPECT_EQ(fires("kWalk"), walk);
  EXPECT_EQ(fires("kEyes"), eyesAt);
  // Nine in all, 7 plus 2: no second set, no stale 07:00 one and nothing for kOff.
  EXPECT_EQ(svc::LocalNotifications::scheduled().size(), walk.size() + eyesAt.size());
}

TEST_F(QVRemindRestoreTest, ARefusedOrFailedReplyBringsNothingOfItsOwn) {
  // A task's reminders refused: the other task's still come.
  remindersOf[3000] = envelope(json::array({record("kWalk", "1111111", "2100", "1")}), 450204, "未领取该任务");
  restore(2);
  EXPECT_TRUE(fires("kWalk").empty());
  EXPECT_EQ(fires("kEyes").size(), 2u);

  // The joined tasks refused or lost: no reminder is asked for.
  svc::LocalNotifications::cancelAll();
  for (const Fault fault : {Fault::None, Fault::Drop}) {
    SCOPED_TRACE(fault == Fault::None ? "refused" : "lost");
    // Status 400002 with no task list; under Fault::Drop the request gets no reply at all.
    server.on("GET", kTasksPath, envelope(json::object(), 400002, "参数错误"));
    server.setFault("GET", kTasksPath, fault);
    const std::size_t asked = server.count("GET", kRemindPath);
    restore(0);
    EXPECT_EQ(server.count("GET", kRemindPath), asked);
    EXPECT_TRUE(svc::LocalNotifications::scheduled().empty());
  }
}

TEST_F(QVRemindRestoreTest, RepliesThatComeAfterASignOutScheduleNothing) {
  server.hold("GET", kRemindPath);
  QVRemindRestore::scheduleRemindsOfSignedInUser();
  // Both reminder requests, one per task, have reached the server, so the sign-out lands between
  // request and reply.
  ASSERT_TRUE(pumpUntil([&] { return server.heldCount("GET", kRemindPath) == 2; }));
  QVAccount::Loginout();
  server.unhold("GET", kRemindPath);
  settleScreens();
  EXPECT_TRUE(svc::LocalNotifications::scheduled().empty());
}

}  // namespace
