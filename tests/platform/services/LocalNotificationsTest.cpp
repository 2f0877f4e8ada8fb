/*
 * Tests the local-notification scheduler against the fixture's controllable clock and main run
 * loop, recording each delivery with the clock time it happened. The tests cover one-off and
 * weekly firing, and weekly repeats that keep local wall-clock time in a named zone. They also
 * cover past and missed dates delivered once, persistence across restart() and reload(),
 * cancelling by identifier, by predicate or all at once, rejection of non-finite dates and of a
 * corrupt store, rescheduling from inside the handler, and how often the store file is written.
 * After restart() the tests call listen() again before reload(), so the handler is in place for
 * any delivery the reload causes.
 */
#include "ServicesTestSupport.h"

#include "foundation/Date.h"
#include "foundation/FileUtil.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace svctest;
using namespace svc;

namespace {

// One recorded delivery: the alert body, the clock time at delivery and the userInfo.
struct Delivery {
  std::string body;
  double at;
  nlohmann::json userInfo;
};

// Builds a reminder that is weekly by default, with an empty-string zone unless one is given;
// nullopt means no zone at all. An empty key leaves userInfo null, which the cancel-by-key test
// relies on.
LocalNotification reminder(double fireDate, const std::string& key, bool weekly = true,
                           std::optional<std::string> zone = std::string()) {
  LocalNotification n;
  n.fireDate = fireDate;
  n.timeZone = std::move(zone);
  n.repeatInterval = weekly ? RepeatInterval::Week : RepeatInterval::None;
  n.alertBody = "Bexo提醒您:" + key;
  n.soundName = LocalNotifications::kDefaultSoundName;
  if (!key.empty()) n.userInfo = {{"CREATKEY", key}};
  return n;
}

// Counts the store's writes as the kernel sees them: every durable write ends by renaming a
// finished temporary file of its own onto LocalNotifications.json. (The temporary's name is
// unique, so the kernel never merges two renames into one event, as it may the target's.)
class StoreWrites {
 public:
  // The descriptor is non-blocking so take() can read until the queue is empty instead of waiting.
  // The System directory is created first because inotify cannot watch a path that does not exist.
  explicit StoreWrites(const fs::path& home) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    fs::create_directories(home / "System");
    // IN_MOVED_FROM reports the source of a rename, so each event carries the temporary file's
    // name.
    inotify_add_watch(fd_, (home / "System").c_str(), IN_MOVED_FROM);
  }
  ~StoreWrites() { close(fd_); }
  StoreWrites(const StoreWrites&) = delete;
  StoreWrites& operator=(const StoreWrites&) = delete;

  // Events whose name starts with this prefix count as store writes.
  static constexpr const char* kTemporary = ".LocalNotifications.json.tmp-";

  // Writes since the last call.
  int take() {
    int count = 0;
    // The buffer is aligned for inotify_event so the casts below can read events in place.
    alignas(inotify_event) char buf[4096];
    // Reading stops when read() returns 0 or −1, which happens once the non-blocking queue is
    // empty. Events are packed back to back, each a header followed by len bytes of name.
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        // Only named events with the temporary prefix count; other renames in the directory are
        // ignored.
        if (e->len && std::strncmp(e->name, kTemporary, std::strlen(kTemporary)) == 0) ++count;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count;
  }

 private:
  int fd_;
};

class LocalNotificationsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The handler is installed for every test, and tests that restart must install it again.
    listen();
  }
  void listen() {
    LocalNotifications::setDeliveryHandler([this](const LocalNotification& n) {
      // The time is read from the fixture's clock at the moment of delivery, and the `at` checks
      // compare against it.
      delivered.push_back({n.alertBody, fnd::Clock::current().now(), n.userInfo});
    });
  }
  std::vector<Delivery> delivered;
};

TEST_F(LocalNotificationsTest, OneOffFiresAtItsDateOnTheClockAndIsGone) {
  // With no repeat and no zone the notification must fire once, exactly at kWednesday10 + 3600,
  // and then leave the scheduled list.
  auto n = reminder(kWednesday10 + 3600, "k1", /*weekly=*/false, std::nullopt);
  std::string id = LocalNotifications::schedule(n);
  EXPECT_FALSE(id.empty());
  ASSERT_EQ(LocalNotifications::scheduled().size(), 1u);
  EXPECT_EQ(LocalNotifications::scheduled()[0].identifier, id);

  // 3599 seconds is one short of the fire date, so nothing is delivered yet; the next second
  // delivers it.
  fnd::RunLoop::main().runFor(3599);
  EXPECT_TRUE(delivered.empty());
  fnd::RunLoop::main().runFor(1);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].body, "Bexo提醒您:k1");
  EXPECT_DOUBLE_EQ(delivered[0].at, kWednesday10 + 3600);
  EXPECT_EQ(delivered[0].userInfo["CREATKEY"], "k1");
  EXPECT_TRUE(LocalNotifications::scheduled().empty());
  // Thirty more days show that a one-off never comes back.
  fnd::RunLoop::main().runFor(30 * 86400);
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(LocalNotificationsTest, WeeklyRepeatMovesToTheNextWeekAndFiresAgain) {
  double fire = kWednesday10 + 2 * 86400 + 11.5 * 3600;  // Friday 21:30
  LocalNotifications::schedule(reminder(fire, "weekly", true, std::nullopt));
  // Runs up to the fire date. The delivered weekly notification stays scheduled, moved on by
  // exactly 7 × 86400 seconds.
  fnd::RunLoop::main().runFor(fire - kWednesday10);
  ASSERT_EQ(delivered.size(), 1u);
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0].fireDate, fire + 7 * 86400);
  EXPECT_EQ(list[0].repeatInterval, RepeatInterval::Week);

  // Two more weeks give two more deliveries, at +7 and +14 days.
  fnd::RunLoop::main().runFor(14 * 86400);
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_DOUBLE_EQ(delivered[1].at, fire + 7 * 86400);
  EXPECT_DOUBLE_EQ(delivered[2].at, fire + 14 * 86400);
}

TEST_F(LocalNotificationsTest, WeeklyRepeatInAZoneKeepsTheWallClockAcrossDaylightSaving) {
  // Monday 23 March 2026, 09:00 in Berlin; clocks go forward on Sunday 29 March.
  auto monday = fnd::makeDate(2026, 3, 23, 9, 0, 0, "Europe/Berlin");
  ASSERT_TRUE(monday);
  // The clock starts a minute before both fire dates, so the 60-second run delivers exactly both.
  clock->set(*monday - 60);
  LocalNotifications::schedule(reminder(*monday, "berlin", true, std::string("Europe/Berlin")));
  LocalNotifications::schedule(reminder(*monday, "absolute", true, std::nullopt));
  fnd::RunLoop::main().runFor(60);
  ASSERT_EQ(delivered.size(), 2u);

  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].userInfo["CREATKEY"], "berlin");
  // The list is in fire-date order, which puts the zoned reminder first. It keeps 09:00 local
  // time, and across the daylight-saving change that week is an hour short, so its date is monday
  // + 604800 − 3600. The zoneless reminder moves by a plain 604800 seconds.
  EXPECT_DOUBLE_EQ(list[0].fireDate, *fnd::makeDate(2026, 3, 30, 9, 0, 0, "Europe/Berlin"));
  EXPECT_DOUBLE_EQ(list[0].fireDate, *monday + 7 * 86400 - 3600);
  EXPECT_DOUBLE_EQ(list[1].fireDate, *monday + 7 * 86400);
}

TEST_F(LocalNotificationsTest, PastDateIsDeliveredOnTheNextTurnThenWeekly) {
  // Wednesday 09:00 scheduled at 10:00 the same day.
  double past = kWednesday10 - 3600;
  // Scheduling an hour in the past delivers nothing inside schedule(). Draining the run loop once
  // delivers it stamped with the current time, and the repeat then moves it to past + 7 days, not
  // now + 7 days.
  LocalNotifications::schedule(reminder(past, "late"));
  EXPECT_TRUE(delivered.empty());
  fnd::RunLoop::main().drain();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_DOUBLE_EQ(delivered[0].at, kWednesday10);
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0].fireDate, past + 7 * 86400);
}

TEST_F(LocalNotificationsTest, ScheduledNotificationsSurviveARestart) {
  auto a = reminder(kWednesday10 + 600, "a");
  // Nested userInfo and a named zone check that the store round-trips more than the simple fields.
  a.userInfo["extra"] = {1, 2, 3};
  a.timeZone = "Asia/Shanghai";
  std::string idA = LocalNotifications::schedule(a);
  LocalNotifications::schedule(reminder(kWednesday10 + 1200, "b", false, std::nullopt));

  restart();
  listen();
  LocalNotifications::reload();
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 2u);
  // Order and identifiers survive, so `a` still carries the identifier that schedule() returned.
  EXPECT_EQ(list[0].identifier, idA);
  EXPECT_DOUBLE_EQ(list[0].fireDate, kWednesday10 + 600);
  EXPECT_EQ(list[0].timeZone, std::optional<std::string>("Asia/Shanghai"));
  EXPECT_EQ(list[0].repeatInterval, RepeatInterval::Week);
  EXPECT_EQ(list[0].alertBody, "Bexo提醒您:a");
  EXPECT_EQ(list[0].soundName, "default");
  EXPECT_EQ(list[0].userInfo["extra"], nlohmann::json({1, 2, 3}));
  EXPECT_EQ(list[1].timeZone, std::nullopt);
  EXPECT_EQ(list[1].repeatInterval, RepeatInterval::None);

  // New identifiers never repeat old ones.
  EXPECT_NE(LocalNotifications::schedule(reminder(kWednesday10 + 1800, "c")), idA);

  // By +1200 s both a (+600) and b (+1200) have fired, and c (+1800) has not.
  fnd::RunLoop::main().runFor(1200);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].body, "Bexo提醒您:a");
  EXPECT_EQ(delivered[1].body, "Bexo提醒您:b");
}

TEST_F(LocalNotificationsTest, NotificationsMissedWhileNotRunningAreDeliveredOnceAtLaunch) {
  LocalNotifications::schedule(reminder(kWednesday10 + 60, "weekly"));
  LocalNotifications::schedule(reminder(kWednesday10 + 120, "once", false));
  restart();
  // Fifteen days pass while stopped. The weekly reminder missed its dates at +0, +7 and +14 days
  // but is delivered once, then moves to its first date after now, +21 days. The one-off is
  // delivered and removed.
  clock->advance(15 * 86400);  // two weeks and a day pass with the app closed
  listen();
  LocalNotifications::reload();
  fnd::RunLoop::main().drain();
  ASSERT_EQ(delivered.size(), 2u);
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0].fireDate, kWednesday10 + 60 + 21 * 86400);
}

TEST_F(LocalNotificationsTest, CancelByUserInfoLeavesOtherReminders) {
  // Three reminders with key 111 on three days, plus one each for 222, for no key, and for a
  // numeric 111.
  for (int day = 0; day < 3; ++day) LocalNotifications::schedule(reminder(kWednesday10 + day * 86400 + 60, "111"));
  LocalNotifications::schedule(reminder(kWednesday10 + 90, "222"));
  auto bare = reminder(kWednesday10 + 120, "");
  LocalNotifications::schedule(bare);
  auto numeric = reminder(kWednesday10 + 150, "");
  numeric.userInfo = {{"CREATKEY", 111}};  // text form "111" matches as well
  LocalNotifications::schedule(numeric);

  // The predicate first checks that userInfo is an object with the key, so the bare reminder's
  // null userInfo is skipped. textValue makes the number 111 compare equal to the text "111", so
  // four are removed.
  int removed = LocalNotifications::cancelIf([](const LocalNotification& n) {
    return n.userInfo.is_object() && n.userInfo.contains("CREATKEY") &&
           fnd::textValue(n.userInfo, "CREATKEY") == "111";
  });
  EXPECT_EQ(removed, 4);
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].userInfo["CREATKEY"], "222");
  // The null-userInfo reminder survives in second place, after 222 by fire date.
  EXPECT_TRUE(list[1].userInfo.is_null());

  fnd::RunLoop::main().runFor(3 * 86400);
  std::vector<std::string> bodies;
  for (auto& d : delivered) bodies.push_back(d.body);
  // Only the survivors fire, in fire-date order: 222 at +90, then the bare one at +120, whose body
  // ends right after the prefix.
  EXPECT_EQ(bodies, (std::vector<std::string>{"Bexo提醒您:222", "Bexo提醒您:"}));
}

TEST_F(LocalNotificationsTest, CancelOneAndCancelAll) {
  std::string a = LocalNotifications::schedule(reminder(kWednesday10 + 60, "a"));
  LocalNotifications::schedule(reminder(kWednesday10 + 60, "b"));
  // cancel() reports whether it removed anything: true the first time, false for an identifier
  // that is already gone.
  EXPECT_TRUE(LocalNotifications::cancel(a));
  EXPECT_FALSE(LocalNotifications::cancel(a));
  ASSERT_EQ(LocalNotifications::scheduled().size(), 1u);

  LocalNotifications::schedule(reminder(kWednesday10 + 30, "c"));
  LocalNotifications::cancelAll();
  EXPECT_TRUE(LocalNotifications::scheduled().empty());
  fnd::RunLoop::main().runFor(86400);
  EXPECT_TRUE(delivered.empty());
  // cancelAll must reach the store, so nothing comes back after restart and reload.
  restart();
  LocalNotifications::reload();
  EXPECT_TRUE(LocalNotifications::scheduled().empty());
}

TEST_F(LocalNotificationsTest, BadInputAndABrokenFileDoNotHurt) {
  // Non-finite fire dates are refused with an empty identifier, and nothing is stored.
  EXPECT_EQ(LocalNotifications::schedule(reminder(std::nan(""), "x")), "");
  EXPECT_EQ(LocalNotifications::schedule(reminder(INFINITY, "x")), "");
  EXPECT_TRUE(LocalNotifications::scheduled().empty());

  LocalNotifications::schedule(reminder(kWednesday10 + 60, "x"));
  restart();
  // The store is overwritten with truncated JSON after the restart. Reload then treats it as
  // empty, and scheduling still succeeds afterward.
  ASSERT_TRUE(fnd::writeFileAtomically(home / "System" / "LocalNotifications.json", "{\"notifications\": [tor"));
  LocalNotifications::reload();
  EXPECT_TRUE(LocalNotifications::scheduled().empty());
  EXPECT_FALSE(LocalNotifications::schedule(reminder(kWednesday10 + 60, "y")).empty());
  EXPECT_EQ(LocalNotifications::scheduled().size(), 1u);
}

TEST_F(LocalNotificationsTest, AHandlerMayScheduleAgainWhileBeingCalled) {
  LocalNotifications::setDeliveryHandler([this](const LocalNotification& n) {
    delivered.push_back({n.alertBody, fnd::Clock::current().now(), n.userInfo});
    // Each delivery schedules a new reminder 10 s after the current time, so deliveries land at
    // +10, +20 and +30, and the size check ends the chain after the third.
    if (delivered.size() < 3) LocalNotifications::schedule(reminder(fnd::Clock::current().now() + 10, "next", false));
  });
  LocalNotifications::schedule(reminder(kWednesday10 + 10, "first", false));
  fnd::RunLoop::main().runFor(100);
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_DOUBLE_EQ(delivered[2].at, kWednesday10 + 30);
}

// A seven-day reminder is seven notifications; each durable write costs milliseconds, so a
// batch and a cancel by key write the store once, however many notifications they touch.
TEST_F(LocalNotificationsTest, ABatchAndACancelEachWriteTheStoreOnce) {
  // Created before any scheduling, so only this test's writes are counted.
  StoreWrites writes(home);
  std::vector<LocalNotification> week;
  for (int day = 0; day < 7; ++day) week.push_back(reminder(kWednesday10 + day * 86400 + 60, "week"));
  // The eighth entry has a NaN date. It gets an empty identifier in its place rather than
  // shortening the result.
  week.push_back(reminder(std::nan(""), "bad"));

  auto ids = LocalNotifications::scheduleAll(week);
  // Seven valid notifications cost one write.
  EXPECT_EQ(writes.take(), 1);
  ASSERT_EQ(ids.size(), 8u);
  EXPECT_EQ(ids[7], "") << "an invalid fire date keeps its place";
  ids.pop_back();
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 7u);
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].identifier, ids[i]);

  // One by one, as before the batch existed: a write each.
  for (int day = 0; day < 7; ++day) LocalNotifications::schedule(reminder(kWednesday10 + day * 86400 + 90, "other"));
  // schedule() writes once per call, so seven calls give seven writes.
  EXPECT_EQ(writes.take(), 7);

  auto byKey = [](const std::string& key) {
    return [key](const LocalNotification& n) { return fnd::textValue(n.userInfo, "CREATKEY") == key; };
  };
  EXPECT_EQ(LocalNotifications::cancelIf(byKey("week")), 7);
  EXPECT_EQ(writes.take(), 1);
  // A predicate that matches nothing and an empty batch change nothing and must write nothing.
  EXPECT_EQ(LocalNotifications::cancelIf(byKey("none")), 0);
  EXPECT_TRUE(LocalNotifications::scheduleAll({}).empty());
  EXPECT_EQ(writes.take(), 0) << "nothing changed, nothing written";

  // The batch is stored as one: after a restart it fires as scheduled.
  LocalNotifications::scheduleAll({reminder(kWednesday10 + 30, "again", false), reminder(kWednesday10 + 40, "more")});
  // Restarting right after a batch: both entries must already be stored, so they fire at +30 and
  // +40 within 45 s.
  restart();
  listen();
  LocalNotifications::reload();
  fnd::RunLoop::main().runFor(45);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].body, "Bexo提醒您:again");
  EXPECT_EQ(delivered[1].body, "Bexo提醒您:more");
}

// Only what changed is written anew: a weekly notification that fired is stored at its next
// date, and the others as they were.
TEST_F(LocalNotificationsTest, TheStoreFollowsAWeeklyNotificationThatMovedOn) {
  // "moves" fires at +60 and rolls forward a week, while "stays" at +86400 is untouched.
  LocalNotifications::scheduleAll({reminder(kWednesday10 + 60, "moves"), reminder(kWednesday10 + 86400, "stays")});
  fnd::RunLoop::main().runFor(60);
  ASSERT_EQ(delivered.size(), 1u);
  restart();
  listen();
  LocalNotifications::reload();
  // After reload the list is ordered by fire date, so "stays", one day away, comes before "moves"
  // at +60 s + 7 days.
  auto list = LocalNotifications::scheduled();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].alertBody, "Bexo提醒您:stays");
  EXPECT_DOUBLE_EQ(list[0].fireDate, kWednesday10 + 86400);
  EXPECT_EQ(list[1].alertBody, "Bexo提醒您:moves");
  EXPECT_DOUBLE_EQ(list[1].fireDate, kWednesday10 + 60 + 7 * 86400);
}

}  // namespace
