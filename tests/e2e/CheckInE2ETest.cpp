// The tap check-in panels against the stand-in server's demo world: staying up, sleep on time
// with the phone as its source, snacks, eye and spine exercises, each opened from its task page on
// the app's manual clock, checked in by a tap and read back from the server's database and from
// the page opened again. China time; the server's day is the app's.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const char* kServerClock = "2026-03-04 09:00";  // on kTodayKey
// One drag shows the rows from 不熬夜 to 眼保健操, a second 护脊操 and 少吃零食; a tap while the
// list still glides only stops it.
const std::string kDrag = "swipe 187 550 187 250\nwait 6\n";
const std::string kTapIn = "tap #unPunchCardView\n";

// The page asks for its data once it has slid in on the app's clock: only then is there a reply
// to wait for.
std::string openPage(const std::string& task) { return "tap " + task + "\nwait 1\nwait-idle 10\nwait 1\n"; }

// A day value and a number of check-ins.
using Count = std::pair<std::string, std::string>;

class CheckInE2ETest : public AppE2ETest {
 protected:
  CheckInE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kServerClock};
  }
  AppRun appAt(const std::string& clock, const std::string& script) {
    return app("home", script, {"--clock", "2026-03-04 " + clock});
  }

  // Today's check-ins of the demo user's task as the server counted them: its day value and
  // the check-ins it holds.
  Count counted(Database& db, int task) {
    const std::string where = " WHERE user_id = 10001 AND task_id = " + std::to_string(task) + " AND day = '" + kTodayKey + "'";
    std::string dv = db.value("SELECT dv FROM task_days" + where);
    return {dv == "<no row>" ? "0" : dv, db.value("SELECT COUNT(*) FROM check_ins" + where)};
  }
};

// The day label at the strip's right end.
std::string lastDay(const std::string& dump) {
  std::regex label(R"re(#bottomTimeLabel \(([-0-9.]+),[^)]*\) "([^"]*)")re");
  double right = -1e9;
  std::string text = "<none>";
  for (std::sregex_iterator it(dump.begin(), dump.end(), label), end; it != end; ++it)
    if (std::stod((*it)[1]) > right) right = std::stod((*it)[1]), text = (*it)[2];
  return text;
}

bool showsHud(const std::string& dump, const std::string& text) {
  const auto hud = dump.find("ProgressHUD");
  return hud != std::string::npos && dump.find("\"" + text + "\"", hud) != std::string::npos;
}

// The tap target still shown, or the done view instead of it.
bool waiting(const std::string& dump) { return contains(dump, "#unPunchCardView") && !contains(dump, "#punchCardView"); }
bool done(const std::string& dump) { return contains(dump, "#punchCardView") && !contains(dump, "#unPunchCardView"); }

TEST_F(CheckInE2ETest, StayingUpAndSnacksCheckInOnceAndStayDone) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  ASSERT_EQ(counted(db, 3017), Count("0", "0"));
  ASSERT_EQ(counted(db, 3018), Count("0", "0"));

  // Half an hour before the hour before midnight: the tap is refused on the phone.
  AppRun early = appAt("22:30", kSignInDemoUser + kHomeReady + kDrag + openPage("不熬夜") + "dump\n" + kTapIn +
                                    "wait-for 不在打卡时间 10\ndump\n");
  ASSERT_EQ(early.code, 0) << early.err;
  auto dumps = dumpsOf(early.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &page = dumps[dumps.size() - 2], &refused = dumps.back();
  EXPECT_TRUE(contains(page, title("不熬夜")));
  EXPECT_EQ(lastDay(page), "今日");
  EXPECT_EQ(textOf(page, "punchCardTimeLabel"), "打卡时间:23:00-0:00");
  EXPECT_TRUE(waiting(page)) << page;
  EXPECT_TRUE(waiting(refused)) << refused;
  EXPECT_EQ(counted(db, 3017), Count("0", "0"));

  // Inside the hour, and snacks at any time: one tap each, then the page opened again.
  AppRun late = appAt("23:30", kHomeReady + kDrag + openPage("不熬夜") + kTapIn + "wait-for 成功打卡 10\ndump\n" +
                                   "wait-idle 10\nwait 3\n" + kBack + openPage("不熬夜") + "dump\n" + kBack + kDrag +
                                   openPage("少吃零食") + "dump\n" + kTapIn + "wait-for 成功打卡 10\ndump\n" +
                                   "wait-idle 10\nwait 3\n" + kBack + openPage("少吃零食") + "dump\n");
  ASSERT_EQ(late.code, 0) << late.err;
  dumps = dumpsOf(late.out);
  ASSERT_GE(dumps.size(), 5u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };
  EXPECT_TRUE(showsHud(mine(0), "成功打卡")) << mine(0);
  EXPECT_TRUE(done(mine(0))) << mine(0);
  EXPECT_TRUE(contains(mine(1), title("不熬夜")));
  EXPECT_TRUE(done(mine(1))) << "reopened: " << mine(1);
  EXPECT_TRUE(contains(mine(2), title("少吃零食")));
  EXPECT_EQ(lastDay(mine(2)), "今日");
  EXPECT_TRUE(waiting(mine(2))) << mine(2);
  EXPECT_TRUE(showsHud(mine(3), "成功打卡")) << mine(3);
  EXPECT_TRUE(done(mine(3))) << mine(3);
  EXPECT_TRUE(done(mine(4))) << "reopened: " << mine(4);
  for (int task : {3017, 3018}) EXPECT_EQ(counted(db, task), Count("1", "1")) << task;
}

TEST_F(CheckInE2ETest, SleepOnThePhoneChecksInOnlyInTheHourBeforeItsTarget) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string source = "SELECT did FROM task_sources WHERE user_id = 10001 AND task_id = 3010";
  ASSERT_EQ(db.value(source), "<no row>");

  // The phone chosen as the source through the data-source page; the page, opened again at 22:50
  // with a tap target, is left until 23:05 before the tap.
  AppRun run = appAt("22:50", kSignInDemoUser + kHomeReady + kDrag + openPage("按时睡觉") +
                                  "wait-for #mealsCoverView 10\ntap 187 600\nwait 1\n"
                                  "tap 351 42\nwait 1\ntap 数据来源\nwait-for 选择数据来源 10\nwait-idle 10\nwait 1\n"
                                  "tap 手动记录\nwait 1\nwait-idle 10\nwait 1\n" + kBack +
                                  "# the home asks for the sources again as it shows\nwait-idle 10\nwait 1\n" +
                                  openPage("按时睡觉") + "dump\n"
                                  "wait 900\n" + kTapIn + "wait-for 不在打卡时间 10\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &page = dumps[dumps.size() - 2], &refused = dumps.back();
  EXPECT_EQ(db.value(source), "1000000") << "the phone";
  EXPECT_TRUE(contains(page, title("按时睡觉")));
  EXPECT_EQ(lastDay(page), "今日");
  EXPECT_EQ(textOf(page, "punchCardTimeLabel"), "打卡时间:22:00-23:00");
  EXPECT_EQ(textOf(page, "clickPunck"), "点击打卡");
  EXPECT_TRUE(waiting(page)) << page;
  EXPECT_TRUE(waiting(refused)) << refused;
  EXPECT_EQ(counted(db, 3010), Count("0", "0"));

  AppRun inTime = appAt("22:40", kHomeReady + kDrag + openPage("按时睡觉") + kTapIn + "wait-for 成功打卡 10\ndump\n" +
                                     "wait-idle 10\nwait 3\n" + kBack + openPage("按时睡觉") + "dump\n");
  ASSERT_EQ(inTime.code, 0) << inTime.err;
  dumps = dumpsOf(inTime.out);
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_TRUE(showsHud(dumps[dumps.size() - 2], "成功打卡")) << dumps[dumps.size() - 2];
  EXPECT_TRUE(done(dumps[dumps.size() - 2])) << dumps[dumps.size() - 2];
  EXPECT_TRUE(done(dumps.back())) << "reopened: " << dumps.back();
  EXPECT_EQ(counted(db, 3010), Count("1", "1"));
}

TEST_F(CheckInE2ETest, SpineTapsAreTenMinutesApart) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // Taps at 9:00, 9:05 and 9:11 (the sign-in takes a few seconds of the clock).
  AppRun run = appAt("09:00", kSignInDemoUser + kHomeReady + kDrag + kDrag + openPage("护脊操") + "dump\n" + kTapIn +
                                  "wait-for 成功打卡 10\nwait-idle 10\nwait 1\ndump\nwait 299\n" + kTapIn +
                                  "wait-for 两次打卡至少间隔10分钟哦～ 10\ndump\nwait-idle 10\nwait 360\n" + kTapIn +
                                  "wait-for 成功打卡 10\nwait-idle 10\nwait 1\ndump\nwait 3\n" + kBack +
                                  openPage("护脊操") + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };
  EXPECT_TRUE(contains(mine(0), title("护脊操")));
  EXPECT_EQ(lastDay(mine(0)), "今日");
  EXPECT_EQ(textOf(mine(0), "punchcardTimesLabel"), "0/3");
  EXPECT_EQ(textOf(mine(1), "punchcardTimesLabel"), "1/3");
  EXPECT_EQ(textOf(mine(1), "nextTimePunchCardLabel"), "下次打卡时间 09:10 后");
  EXPECT_EQ(textOf(mine(2), "punchcardTimesLabel"), "1/3") << "the early tap counts nothing";
  EXPECT_EQ(textOf(mine(3), "punchcardTimesLabel"), "2/3");
  EXPECT_EQ(textOf(mine(3), "nextTimePunchCardLabel"), "下次打卡时间 09:21 后");
  EXPECT_TRUE(waiting(mine(3)));
  // Opened again within the ten minutes: the server's count and the same lock.
  EXPECT_EQ(textOf(mine(4), "punchcardTimesLabel"), "2/3");
  EXPECT_EQ(textOf(mine(4), "nextTimePunchCardLabel"), "下次打卡时间 09:21 后");
  EXPECT_EQ(counted(db, 3019), Count("2", "2"));
}

TEST_F(CheckInE2ETest, EyeTwiceADayClosesTheMorningAfterOneTap) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  AppRun run = appAt("10:00", kSignInDemoUser + kHomeReady + kDrag + openPage("眼保健操") + "dump\n" + kTapIn +
                                  "wait-for 成功打卡 10\nwait-idle 10\nwait 3\ndump\n"
                                  "# a second tap on the closed morning sends nothing\n" + kTapIn +
                                  "wait-idle 10\nwait 1\n" + kBack + openPage("眼保健操") + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 3u);
  const std::string &page = dumps[dumps.size() - 3], &tapped = dumps[dumps.size() - 2], &again = dumps.back();
  EXPECT_TRUE(contains(page, title("眼保健操")));
  EXPECT_EQ(lastDay(page), "今日");
  EXPECT_EQ(textOf(page, "bottomLabelInfo"), "点击打卡");
  for (const std::string* closed : {&tapped, &again}) {
    EXPECT_EQ(textOf(*closed, "midLabelInfo"), "上午已打卡") << *closed;
    EXPECT_EQ(textOf(*closed, "bottomLabelInfo"), "下午再来");
  }
  EXPECT_EQ(counted(db, 3008), Count("1", "1"));
}

TEST_F(CheckInE2ETest, ACheckInTheServerRefusesShowsItsMessage) {
  // Three a day: the panel keeps taking taps, the server takes three and refuses the fourth.
  execute("UPDATE user_tasks SET target_id = 300802 WHERE user_id = 10001 AND task_id = 3008");
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string tapAndSettle = kTapIn + "wait-for 成功打卡 10\nwait-idle 10\nwait 3\n";
  AppRun run = appAt("10:00", kSignInDemoUser + kHomeReady + kDrag + openPage("眼保健操") + tapAndSettle + tapAndSettle +
                                  tapAndSettle + kTapIn + "wait-for 今日已完成打卡 10\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(showsHud(dumps.back(), "今日已完成打卡")) << dumps.back();
  EXPECT_FALSE(showsHud(dumps.back(), "成功打卡"));
  EXPECT_EQ(counted(db, 3008), Count("3", "3"));
}

}  // namespace
