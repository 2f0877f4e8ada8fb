// The task pages against the stand-in server's demo world: the common page of the sleep and meals
// tasks, claiming yesterday's coins, quitting a task. China time from a chosen start, as the
// tasks-home walk runs.
#include "E2ESupport.h"

namespace {

using namespace e2e;

const char* kToday = "2026-03-04 10:00";
// A page covers the window with its first-run guide once its data is in; a tap removes it.
const std::string kPastGuide = "wait-idle 10\nwait 1\ntap 187 600\nwait 1\n";

class TaskPagesE2ETest : public AppE2ETest {
 protected:
  TaskPagesE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
  AppRun appAt(const std::string& clock, const std::string& script) { return app("home", script, {"--clock", clock}); }
};

TEST_F(TaskPagesE2ETest, CommonPageClaimAndQuit) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string coinsBefore = db.value("SELECT coin FROM users WHERE phone = '13800000000'");

  // The sleep task's page: its title line, target and yesterday's row; the panel over "去选择".
  AppRun sleep = appAt(kToday, kSignInDemoUser + "wait-for 健走 30\nwait 2\nwait-idle 10\nswipe 187 550 187 250\nwait 3\n"
                                                 "tap 按时睡觉\n" + kPastGuide + "dump\n");
  ASSERT_EQ(sleep.code, 0) << sleep.err;
  EXPECT_TRUE(contains(sleep.out, "NavigationTitle (0,20,375,44) \"按时睡觉\""));
  EXPECT_TRUE(std::regex_search(sleep.out, std::regex(R"re(#commonSourceLabel [^"]*"按时睡觉\(已执行\d+天，累计奖励\d+金币\)")re")))
      << sleep.out;
  EXPECT_TRUE(contains(sleep.out, "\"您还未选择睡眠数据来源\""));
  EXPECT_TRUE(contains(sleep.out, "\"去选择\""));

  // The meals task: yesterday's coins claimed once; then the task quit.
  AppRun meals = appAt("2026-03-04 10:05",
                       "wait-for 健走 30\nwait-idle 10\nswipe 187 550 187 250\nwait 3\ntap 吃好三餐\n" + kPastGuide +
                           "wait-for \"昨日3次 + 6金币\" 10\ntap 领取奖励\nwait-idle 10\nwait 1\ndump\nwait 3\n"
                           "tap 351 42\nwait 1\ntap 终止任务\nwait 1\ntap 确定\nwait 1\nwait-for 任务已终止 10\n"
                           "wait 2\nwait-idle 10\nwait 1\ndump\n");
  ASSERT_EQ(meals.code, 0) << meals.err;
  EXPECT_TRUE(contains(meals.out, "\"昨日任务已达标+6金币\""));
  EXPECT_TRUE(std::regex_search(meals.out, std::regex(R"re(#commonRewardBtn [^"]*"已领取")re")));
  EXPECT_EQ(db.value("SELECT coin FROM users WHERE phone = '13800000000'"), std::to_string(std::stoll(coinsBefore) + 6));
  // Back on the home, the quit task is gone, and so is it on the server.
  const std::string home = meals.out.substr(meals.out.rfind("Window (0,0,375,667)"));
  EXPECT_TRUE(contains(home, "NavigationTitle (0,20,375,44) \"任务\""));
  EXPECT_FALSE(contains(home, "\"吃好三餐\""));
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM user_tasks WHERE user_id = 10001 AND task_id = 3005"), "0");
}

}  // namespace
