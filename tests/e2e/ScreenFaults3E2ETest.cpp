// Screens of the demo world against the stand-in server, looked at as a user sees them.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

// The sleep band's page on kToday: the strip's last nine days, oldest first, today last.
const char* const kStripDays[] = {"20260224", "20260225", "20260226", "20260227", "20260228",
                                  "20260301", "20260302", "20260303", "20260304"};

class ScreenFaults3E2ETest : public AppE2ETest {
 protected:
  ScreenFaults3E2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
};

// The band records a bedtime every night, also past 23:00: a day is ticked only when it was in bed
// by then, so yesterday's tick agrees with "昨日未达标" above it.
TEST_F(ScreenFaults3E2ETest, SleepStripTicksTheNightsInBedByTheHour) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string shot = (tmp / "sleep.png").string();
  AppRun run = app("home",
                   kSignInDemoUser + kHomeReady + "swipe 187 550 187 250\nwait 6\ntap 23点前睡觉\n" +
                       kPastCommonGuide + "dump\nshot " + shot + "\n",
                   {"--clock", kToday});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_FALSE(dumps.empty());
  ASSERT_TRUE(contains(dumps.back(), title("23点前睡觉"))) << dumps.back();

  Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  auto ticked = [&](int k) {
    const int cx = 2 * (20 + 40 * k) + 15, cy = 2 * 585;  // the mark's middle, in pixels
    return picture.count(cx - 20, cy - 20, cx + 20, cy + 20,
                         [](int r, int g, int b) { return r > 220 && g > 160 && g < 220 && b < 80; }) > 100;
  };
  int met = 0, notMet = 0;
  for (int k = 0; k < 8; ++k) {
    const std::string day = kStripDays[k];
    const std::string hhmm = db.value(
        "SELECT dv FROM device_days WHERE user_id = 10001 AND task_id = 3016 AND day = '" + day + "'");
    ASSERT_NE(hhmm, "<no row>") << day;
    const int t = std::stoi(hhmm);
    const bool inBed = t >= 1200 && t <= 2300;  // by 23:00, counted from noon
    (inBed ? met : notMet)++;
    EXPECT_EQ(ticked(k), inBed) << day << ", bedtime " << hhmm;
  }
  EXPECT_GT(met, 0);
  EXPECT_GT(notMet, 0);
  EXPECT_FALSE(ticked(8)) << "today";
  const bool yesterdayMet = ticked(7);
  EXPECT_EQ(textOf(dumps.back(), "commonRewardLabel").rfind(yesterdayMet ? "昨日已达标" : "昨日未达标", 0), 0u)
      << textOf(dumps.back(), "commonRewardLabel");
}

// Leaving the compose page while its text is edited asks first: the alert lies above the keyboard,
// whose keys are dimmed with the page and type nothing, and the text keeps its focus.
TEST_F(ScreenFaults3E2ETest, AnAlertLiesAboveTheKeyboard) {
  const std::string asked = (tmp / "asked.png").string();
  const std::string keyOne = "7 " + std::to_string(667 - 216 + 10);  // beside the glyph on the key "1"
  AppRun run = app("home", kSignInDemoUser + kHomeReady + "tap 圈子\n" + kSettle + "tap #publishBtn\n" + kSettle +
                               "tap #textView\ntype 早餐\n" + kSettle + "tap 16 42\n" + kSettle + "shot " + asked +
                               "\ntap " + keyOne + "\n" + kSettle + "dump\ntap 取消\n" + kSettle + "type 粥\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &underAlert = dumps[dumps.size() - 2], &after = dumps.back();
  EXPECT_TRUE(contains(underAlert, "\"确定要退出编辑吗？\"")) << underAlert;
  EXPECT_EQ(textOf(underAlert, "textView"), "早餐") << "a key under the alert typed";
  EXPECT_TRUE(contains(after, title("发动态")));
  EXPECT_EQ(textOf(after, "textView"), "早餐粥") << "the text lost its focus";

  // The key's white cap under black at 40 %.
  Picture picture(asked);
  ASSERT_TRUE(picture.ok());
  const uint32_t p = picture.at(2 * 7, 2 * (667 - 216 + 10));
  for (int shift : {16, 8, 0}) EXPECT_NEAR(int(p >> shift & 0xff), 153, 3) << std::hex << p;
}

}  // namespace
