/*
 * Tests the day-change watch, which posts kDayChangedNotification as the local date changes while
 * it is started. The fixture fixes the zone to Shanghai, binds and clears the main run loop,
 * installs a manual clock ten seconds before local midnight, and records the clock's time at each
 * post. Running the loop with runFor moves this clock forward. TearDown calls resetProcess, then
 * restores the loop, the real clock and UTC.
 */
#include "foundation/DayChange.h"

#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace fnd;

namespace {

// 2024-05-01 15:59:50 UTC: ten seconds before midnight in Shanghai.
constexpr Date kBeforeMidnight = 1714579190;

class DayChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Shanghai", 1);
    resetDeviceTimeZone();
    RunLoop::main().bindToCurrentThread();
    RunLoop::main().reset();
    clock = std::make_shared<ManualClock>(kBeforeMidnight);
    Clock::install(clock);
    // The observer records the clock's time at each post, so tests can check when a post happened
    // as well as how many there were.
    token = NotificationCenter::defaultCenter().addObserver(
        kDayChangedNotification, [this](const Notification&) { posted.push_back(clock->now()); });
  }
  void TearDown() override {
    resetProcess();
    RunLoop::main().reset();
    Clock::useRealClock();
    setenv("TZ", "UTC", 1);
    resetDeviceTimeZone();
  }
  std::shared_ptr<ManualClock> clock;
  NotificationCenter::Token token;
  std::vector<Date> posted;
};

TEST_F(DayChangeTest, PostsAtEachLocalMidnightWhileStarted) {
  startDayChanges();
  // A second start must not add a second watch, or each midnight would be posted twice.
  startDayChanges();  // a second start keeps the one watch
  RunLoop::main().runFor(9.9);
  EXPECT_TRUE(posted.empty());
  // 9.9 s leaves the clock just short of midnight. The next 0.2 s crosses it, so exactly one post
  // is seen.
  RunLoop::main().runFor(0.2);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NEAR(posted[0], kBeforeMidnight + 10, 0.01);
  RunLoop::main().runFor(86400);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NEAR(posted[1], kBeforeMidnight + 10 + 86400, 0.01);

  stopDayChanges();
  // After the stop, two more days pass with no post.
  RunLoop::main().runFor(2 * 86400);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(DayChangeTest, AClockSetAcrossDaysPostsAtItsNextCheckAndNothingWithinADay) {
  startDayChanges();
  // Moving three hours back stays on the same local date. The hour run next crosses no midnight,
  // so nothing is posted.
  clock->set(kBeforeMidnight - 3 * 3600);  // back within the same day
  RunLoop::main().runFor(3600);
  EXPECT_TRUE(posted.empty());
  clock->set(kBeforeMidnight + 5 * 86400 - 3600);  // days ahead, an hour before that day's midnight
  RunLoop::main().runFor(600);
  // A jump of five days posts once at the next check, not once per day skipped. The 600 s run
  // stays before that day's midnight, so no second post is due.
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(DayChangeTest, NothingIsPostedBeforeAStartNorAfterAProcessReset) {
  RunLoop::main().runFor(20);
  EXPECT_TRUE(posted.empty());
  startDayChanges();
  resetProcess();
  // The observer is added again after the reset. An empty list can then only mean the watch
  // stopped posting, not that nobody was listening.
  token = NotificationCenter::defaultCenter().addObserver(
      kDayChangedNotification, [this](const Notification&) { posted.push_back(clock->now()); });
  RunLoop::main().runFor(20);
  EXPECT_TRUE(posted.empty());
}

}  // namespace
