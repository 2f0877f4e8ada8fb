// The task pages' day data against the stand-in server's demo world, on a Wednesday: riding's week
// read under its Monday, walking's yesterday as the home sent it again, running after a switch to
// a source with nothing today, and the sleep band's last night. China time from a chosen start,
// as the tasks-home walk runs.
#include "E2ESupport.h"

#include <cstdio>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const char* kWalkYesterday = "20260303";
const char* kWalkMonday = "20260302";  // of kToday's week
const std::string kSportPageOpened = "wait 1\nwait-idle 10\nwait 1\n";
// One drag brings the sleep band's task into view; a tap while the list still glides only stops it.
const std::string kDragToTheSleepBand = "swipe 187 550 187 250\nwait 6\n";

class TaskDataWalkE2ETest : public AppE2ETest {
 protected:
  TaskDataWalkE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
};

// A recorded bedtime HHMM as the sleep panel writes it.
std::string bedtime(const std::string& hhmm) {
  char text[8];
  const int value = std::stoi(hhmm);
  std::snprintf(text, sizeof text, "%02d:%02d", value / 100 % 100, value % 100);
  return text;
}

TEST_F(TaskDataWalkE2ETest, EachPageShowsTheDayItsCaptionNames) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string demoDay = "SELECT dv FROM task_days WHERE user_id = 10001 AND task_id = ";
  // Riding's minutes come from the partner app the demo user rides with.
  const std::string thisWeek =
      db.value("SELECT dv FROM device_days WHERE user_id = 10001 AND task_id = 3004 AND day = '" + std::string(kWalkMonday) + "'");
  ASSERT_GE(std::stoi(thisWeek), 60) << "the demo week must meet riding's 60 minutes";
  const std::string lastNight =
      db.value("SELECT dv FROM device_days WHERE user_id = 10001 AND task_id = 3016 AND day = '" + std::string(kWalkYesterday) + "'");
  ASSERT_NE(lastNight, "<no row>");

  AppRun run = app("home",
                   kSignInDemoUser + kHomeReady +
                       "tap 骑行\n" + kPastSportGuide + "dump\n" + kBack +
                       "tap 健走\n" + kSportPageOpened + "dump\n" + kBack +
                       "tap 跑步\n" + kSportPageOpened + "dump\n"
                       "tap 351 42\nwait 1\ntap 数据来源\nwait-for 选择数据来源 10\nwait-idle 10\nwait 1\n"
                       "tap 飞跑\nwait 1\ntap 确认开启\nwait 1\n" + kSettle + "dump\n" + kBack +
                       kDragToTheSleepBand + "tap 23点前睡觉\n" + kPastCommonGuide + "dump\n",
                   {"--clock", kToday});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u) << run.out;
  const std::string &riding = dumps[dumps.size() - 5], &walking = dumps[dumps.size() - 4],
                    &running = dumps[dumps.size() - 3], &switched = dumps[dumps.size() - 2],
                    &sleep = dumps[dumps.size() - 1];

  // A Wednesday: this week's minutes, kept under Monday.
  EXPECT_TRUE(contains(riding, title("骑行")));
  EXPECT_EQ(textOf(riding, "detailTitleString"), "本周骑行");
  EXPECT_EQ(textOf(riding, "stepsStr"), thisWeek + "分钟");
  EXPECT_EQ(textOf(riding, "bottomComOnLabel"), "已达标");

  // The home sent yesterday's count again; it is still judged by the 2000 steps the page names.
  const auto yesterday = db.row(demoDay + "3000 AND day = '" + kWalkYesterday + "'", 1);
  ASSERT_TRUE(yesterday);
  EXPECT_EQ(db.value("SELECT target_id FROM task_days WHERE user_id = 10001 AND task_id = 3000 AND day = '" +
                     std::string(kWalkYesterday) + "'"),
            "300005");
  EXPECT_EQ(textOf(walking, "targetLabel"), "每天走2000步");
  EXPECT_EQ(textOf(walking, "rewardLabel"), "昨日" + (*yesterday)[0] + "步 + 3金币");
  EXPECT_EQ(textOf(walking, "immediatelyReceiveBtn"), "立即领取");

  // Running met today on the app in use; after the switch to one with nothing today the page names
  // the new source and no longer says the target is met.
  EXPECT_EQ(textOf(running, "bottomComOnLabel"), "已达标");
  EXPECT_TRUE(std::regex_match(textOf(running, "dataSourceLabel"), std::regex("数据来源：乐跑圈 \\(更新时间：10:\\d\\d\\)")));
  EXPECT_TRUE(contains(switched, title("跑步")));
  EXPECT_EQ(textOf(switched, "stepsStr"), "0分钟");
  EXPECT_EQ(textOf(switched, "bottomComOnLabel"), "");
  EXPECT_TRUE(std::regex_match(textOf(switched, "dataSourceLabel"), std::regex("数据来源：飞跑 \\(更新时间：10:\\d\\d\\)")))
      << textOf(switched, "dataSourceLabel");

  // The sleep band's panel names last night's bedtime under "昨日入睡时间".
  EXPECT_TRUE(contains(sleep, title("23点前睡觉")));
  EXPECT_EQ(textOf(sleep, "sleepOnTimeLabel"), "昨日入睡时间");
  EXPECT_EQ(textOf(sleep, "targetSleepTimeLabel"), bedtime(lastNight));
}

}  // namespace
