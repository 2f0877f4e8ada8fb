/*
 * Checks how reminder notifications are scheduled and cancelled in the device's local zone. The
 * fixture switches TZ to Asia/Shanghai around the UI harness and moves a manual clock with setNow.
 * It reads back what LocalNotifications holds through withKey and fireTimes, which filter on the
 * creation key stored in userInfo. The cases cover the first fire time chosen from a
 * seven-character weekday mask and a stored time, the fields of one notification, delivery under
 * the running clock, and cancelling by key, which still holds after a reload.
 */
#include "Task/Home/QVRemindNotification.h"

#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/Date.h"
#include "services/LocalNotifications.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using svc::LocalNotification;
namespace LN = svc::LocalNotifications;

// Sets the environment's zone, then resets the foundation's device zone so that later date parsing
// and formatting follow the new TZ.
void setDeviceZone(const std::string& tz) {
  setenv("TZ", tz.c_str(), 1);
  fnd::resetDeviceTimeZone();
}

class QVRemindNotificationTest : public UiTest {
 protected:
  // The zone is switched before the harness's own SetUp and restored only after its TearDown, so
  // everything the harness builds runs under Shanghai time. An unset TZ is saved as "UTC", so
  // restoring it sets TZ instead of leaving it unset.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedZone_ = tz ? tz : "UTC";
    setDeviceZone("Asia/Shanghai");
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    setDeviceZone(savedZone_);
  }

  // Sets the manual clock to a wall time of the device's zone ("2026-01-07 10:00:00" is a Wednesday).
  void setNow(const std::string& local) {
    auto date = fnd::parseDate(local, "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(date) << local;
    clock->set(*date);
  }

  // Keeps only notifications whose userInfo is an object with a JSON value under the creation key
  // equal to key. A number such as 123 never equals the text "123", and null or non-object
  // userInfo is skipped.
  static std::vector<LocalNotification> withKey(const std::string& key) {
    std::vector<LocalNotification> out;
    for (auto& n : LN::scheduled())
      if (n.userInfo.is_object() && n.userInfo.value(kRemindCreateKey, nlohmann::json()) == key) out.push_back(n);
    return out;
  }

  // Local fire times of a key's notifications, earliest first.
  static std::vector<std::string> fireTimes(const std::string& key) {
    std::vector<std::string> out;
    for (auto& n : withKey(key)) out.push_back(fnd::formatDate(n.fireDate, "yyyy-MM-dd HH:mm:ss EEE"));
    return out;
  }

  TempHome home;

 private:
  std::string savedZone_;
};

TEST_F(QVRemindNotificationTest, FirstFireTimeIsTheNextChosenWeekdayStrictlyAfterNow) {
  struct Case {
    const char* name;
    const char* now;
    const char* mask;
    const char* time;
    std::vector<std::string> fires;
  };
  // Mask position 1 is Monday and position 7 is Sunday. From Wednesday 10:00, a Wednesday 10:00
  // reminder is not strictly later, so it moves to the next week. Fire times have zero seconds, so
  // at 10:00:45 a 10:01 reminder still fires today. There is one entry for each chosen day among
  // the first seven characters.
  const std::vector<Case> cases = {
      {"today, later", "2026-01-07 10:00:00", "0010000", "1100", {"2026-01-07 11:00:00 Wed"}},
      {"today, earlier: next week", "2026-01-07 10:00:00", "0010000", "0900", {"2026-01-14 09:00:00 Wed"}},
      {"today, this very minute: next week", "2026-01-07 10:00:00", "0010000", "1000",
       {"2026-01-14 10:00:00 Wed"}},
      {"seconds of now dropped", "2026-01-07 10:00:45", "0010000", "1001", {"2026-01-07 10:01:00 Wed"}},
      {"this minute, seconds in: next week", "2026-01-07 10:00:45", "0010000", "1000",
       {"2026-01-14 10:00:00 Wed"}},
      {"earlier weekday: next week", "2026-01-07 10:00:00", "1000000", "0900", {"2026-01-12 09:00:00 Mon"}},
      {"later weekday", "2026-01-07 10:00:00", "0000100", "2130", {"2026-01-09 21:30:00 Fri"}},
      {"three digits", "2026-01-07 10:00:00", "0001000", "930", {"2026-01-08 09:30:00 Thu"}},
      {"one character: minutes of hour 0", "2026-01-07 10:00:00", "0001000", "5", {"2026-01-08 00:05:00 Thu"}},
      {"two characters: minutes of hour 0", "2026-01-07 10:00:00", "0001000", "30", {"2026-01-08 00:30:00 Thu"}},
      {"empty time: midnight", "2026-01-07 10:00:00", "0001000", "", {"2026-01-08 00:00:00 Thu"}},
      {"Sunday night to Monday", "2026-01-11 23:59:30", "1000000", "0000", {"2026-01-12 00:00:00 Mon"}},
      {"Sunday, just passed", "2026-01-11 23:59:30", "0000001", "2359", {"2026-01-18 23:59:00 Sun"}},
      {"every day",
       "2026-01-07 10:00:00",
       "1111111",
       "0930",
       {"2026-01-08 09:30:00 Thu", "2026-01-09 09:30:00 Fri", "2026-01-10 09:30:00 Sat", "2026-01-11 09:30:00 Sun",
        "2026-01-12 09:30:00 Mon", "2026-01-13 09:30:00 Tue", "2026-01-14 09:30:00 Wed"}},
      {"no day", "2026-01-07 10:00:00", "0000000", "0930", {}},
      {"any character but 0 chooses", "2026-01-07 10:00:00", "a0000x0", "0930",
       {"2026-01-10 09:30:00 Sat", "2026-01-12 09:30:00 Mon"}},
      {"nothing past the seventh day", "2026-01-07 10:00:00", "00000001", "0930", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the key "key", so the store is emptied first; otherwise earlier cases would
    // add to fireTimes.
    LN::cancelAll();
    setNow(c.now);
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, c.mask, "key", "该走路了", c.time);
    EXPECT_EQ(fireTimes("key"), c.fires);
  }
}

TEST_F(QVRemindNotificationTest, NotificationRepeatsWeeklyOnTheWallClockWithTheKey) {
  setNow("2026-01-07 10:00:00");
  // Mask 0000100 chooses only Friday, so from Wednesday 10:00 the first fire is that Friday at
  // 21:30.
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "0000100", "ct-1", "该走路了", "2130");
  auto list = withKey("ct-1");
  ASSERT_EQ(list.size(), 1u);
  const auto& n = list[0];
  // 21:30 in Shanghai is 13:30 UTC: the date is the device's wall time.
  EXPECT_EQ(fnd::formatDate(n.fireDate, "yyyy-MM-dd HH:mm", "UTC"), "2026-01-09 13:30");
  // The expected zone is an engaged empty string, which this comparison tells apart from
  // std::nullopt.
  EXPECT_EQ(n.timeZone, std::optional<std::string>(""));
  EXPECT_EQ(n.repeatInterval, svc::RepeatInterval::Week);
  EXPECT_EQ(n.alertBody, "Bexo提醒您:该走路了");
  EXPECT_EQ(n.soundName, LN::kDefaultSoundName);
  EXPECT_EQ(n.userInfo, nlohmann::json({{"CREATKEY", "ct-1"}}));
}

TEST_F(QVRemindNotificationTest, ATimeAlreadyPastTodayNeverFiresAtOnce) {
  std::vector<std::string> shown;
  LN::setDeliveryHandler([&](const LocalNotification& n) {
    shown.push_back(fnd::formatDate(fnd::now(), "yyyy-MM-dd HH:mm:ss") + " " + n.alertBody);
  });
  setNow("2026-01-07 10:00:20");
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "0010000", "ct-1", "该走路了", "1000");
  // The reminder is due at 10:00:00 a week later, which is 7 * 86400 - 20 seconds after 10:00:20.
  // Stopping one second short shows nothing fired early. The next second delivers it, and a
  // further week delivers the weekly repeat.
  runFor(7 * 86400 - 21);
  EXPECT_TRUE(shown.empty());
  runFor(1);
  runFor(7 * 86400);
  EXPECT_EQ(shown, (std::vector<std::string>{"2026-01-14 10:00:00 Bexo提醒您:该走路了",
                                             "2026-01-21 10:00:00 Bexo提醒您:该走路了"}));
}

TEST_F(QVRemindNotificationTest, WithoutAKeyNothingIsScheduled) {
  setNow("2026-01-07 10:00:00");
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "", "该走路了", "0930");
  EXPECT_TRUE(LN::scheduled().empty());
}

TEST_F(QVRemindNotificationTest, CancellingAKeyLeavesEveryOtherNotification) {
  setNow("2026-01-07 10:00:00");
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1010100", "k1", "走路", "2100");
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "k12", "跑步", "0930");
  // Adds notifications that no reminder made: one with null userInfo, one with the key under
  // another field, and one whose creation key holds a number.
  auto foreign = [](nlohmann::json info) {
    LocalNotification n;
    n.fireDate = fnd::now() + 3600;
    n.alertBody = "other";
    n.userInfo = std::move(info);
    LN::schedule(n);
  };
  foreign(nullptr);
  foreign({{"other", "k1"}});
  foreign({{"CREATKEY", 123}});
  // 13 = 3 for k1 (Monday, Wednesday, Friday) + 7 for k12 + 3 foreign ones. Removing k1 then
  // leaves 10.
  ASSERT_EQ(LN::scheduled().size(), 13u);

  QVRemindNotification::removeLocalNotification("k1");
  EXPECT_TRUE(withKey("k1").empty());
  EXPECT_EQ(withKey("k12").size(), 7u);
  EXPECT_EQ(LN::scheduled().size(), 10u);

  QVRemindNotification::removeLocalNotification("k");  // a prefix is another key
  EXPECT_EQ(LN::scheduled().size(), 10u);

  // The numeric creation key 123 is matched through its text, so this removes one foreign
  // notification and the count goes from 10 to 9.
  QVRemindNotification::removeLocalNotification("123");  // the key's text form
  EXPECT_EQ(LN::scheduled().size(), 9u);

  // Cancelling is what the store keeps: a restart sees the same.
  LN::reload();
  EXPECT_EQ(LN::scheduled().size(), 9u);
  EXPECT_EQ(withKey("k12").size(), 7u);
}

}  // namespace
