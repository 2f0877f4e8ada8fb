// The sport task pages against the stand-in server's demo world: the walking page with the
// phone's steps, its history strip, screenshot and share card; choosing, binding and switching a
// data source from the running and sleep pages; the no-data-source page, which the walking page
// opens when the stored "did" is empty. China time from a chosen start, as the tasks-home walk runs.
#include "E2ESupport.h"

#include <algorithm>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const std::string kMenu = "tap 351 42\nwait 1\n";

class SportPagesE2ETest : public AppE2ETest {
 protected:
  SportPagesE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
  AppRun appAt(const std::string& clock, const std::string& script) { return app("home", script, {"--clock", clock}); }

  // Sets one stored user default of the app's home, as a later launch reads it.
  void storeDefault(const std::string& key, const nlohmann::json& value) {
    const fs::path file = tmp / "home" / "defaults.json";
    auto defaults = nlohmann::json::parse(readText(file), nullptr, false);
    ASSERT_TRUE(defaults.is_object()) << readText(file);
    defaults[key] = value;
    std::ofstream(file) << defaults.dump();
  }
};

// The views of one dump with that identifier, as (left edge, text), left to right.
std::vector<std::pair<double, std::string>> placedLeftToRight(const std::string& dump, const std::string& identifier) {
  std::vector<std::pair<double, std::string>> found;
  std::regex line("#" + identifier + R"re( \(([-0-9.]+),[^)]*\) "([^"]*)")re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    found.emplace_back(std::stod((*it)[1]), (*it)[2]);
  std::sort(found.begin(), found.end());
  return found;
}

// The data-source rows of a dump: each name with its state label and button, in the rows' order
// on screen.
std::vector<std::string> sourceRows(const std::string& dump) {
  std::vector<std::pair<double, std::string>> rows;
  std::regex row(R"re(#deviceName \([-0-9.]+,([-0-9.]+),[^)]*\) "([^"]*)"\n.*#deviceDesc [^"]*"([^"]*)"\n.*#bindinglabel [^"]*"([^"]*)"\n.*#bindlingBtn [^"]*"([^"]*)")re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), row), end; it != end; ++it)
    rows.emplace_back(std::stod((*it)[1]), std::string((*it)[2]) + "|" + std::string((*it)[3]) + "|" +
                                                std::string((*it)[4]) + "|" + std::string((*it)[5]));
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& [y, text] : rows) out.push_back(text);
  return out;
}

// The ring's violet to blue, and the bars' yellow.
bool ringColour(int r, int g, int b) { return b > 150 && g < 130 && r > 50 && r < 200; }
bool barColour(int r, int g, int b) { return r > 230 && g > 160 && g < 215 && b < 80; }

TEST_F(SportPagesE2ETest, WalkingShowsThePhonesStepsItsHistoryAndSharesThem) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string stepsOn = "SELECT dv FROM task_days WHERE user_id = 10001 AND task_id = 3000 AND day = ";
  ASSERT_NE(db.value(stepsOn + "'20260304'"), "8000") << "the demo world must not hold the count already";

  const std::string shot = (tmp / "walking.png").string();
  AppRun run = appAt(kToday, kSignInDemoUser + kHomeReady +
                                 "steps 8000\ntap 健走\n" + kPastSportGuide + "dump\nshot " + shot + "\n"
                                 "# an older day to the strip's centre\n"
                                 "swipe 150 510 250 510\nwait 1\ndump\n"
                                 "tap 分享\nwait 1\ndump\ntap #shareButton1\nwait 1\nwait-idle 10\ndump\n"
                                 "tap 分享\nwait 1\ntap #shareButton0\nwait 1\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 5u) << run.out;
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };

  // Today: the count, its distance and energy as the server derived them from the upload.
  const std::string& page = mine(0);
  EXPECT_TRUE(contains(page, title("健走")));
  EXPECT_EQ(textOf(page, "detailTitleString"), "今日步数");
  EXPECT_EQ(textOf(page, "stepsStr"), "8000");
  EXPECT_EQ(textOf(page, "bottomComOnLabel"), "已达标");
  auto today = db.row("SELECT dv, printf('%.2f', d), printf('%.2f', c) FROM task_days WHERE user_id = 10001 AND "
                      "task_id = 3000 AND day = '20260304'", 3);
  ASSERT_TRUE(today);
  EXPECT_EQ((*today)[0], "8000") << "the upload carries today's date";
  EXPECT_EQ(textOf(page, "kmL"), (*today)[1] + "千米");
  EXPECT_EQ(textOf(page, "calL"), (*today)[2] + "千卡");
  EXPECT_NE((*today)[1], "0.00");
  EXPECT_EQ(textOf(page, "dataSourceLabel"), "数据来源：手机");
  EXPECT_FALSE(contains(page, "#goToSelectionBtn")) << "no stored \"did\": no no-data-source page";
  // Today closes the strip on the right; the target line is labelled with the target.
  auto days = placedLeftToRight(page, "distanceDateLabel");
  ASSERT_GE(days.size(), 2u) << page;
  EXPECT_EQ(days.back().second, "今日");
  EXPECT_EQ(days[days.size() - 2].second, "3/03");
  EXPECT_EQ(textOf(page, "averageLabel"), "2000步");

  // The screenshot shows the ring around a white middle, and yellow bars, today's among them.
  Picture picture(shot);
  ASSERT_TRUE(picture.ok()) << shot;
  ASSERT_EQ(picture.width(), 750);
  const int ring = picture.count(215, 218, 535, 538, ringColour);
  EXPECT_GT(ring, 15000) << "the ring's arc";
  EXPECT_EQ(picture.count(335, 300, 415, 320, ringColour), 0) << "the ring's hollow middle";
  EXPECT_GT(picture.count(40, 924, 710, 1090, barColour), 1000) << "bars";
  // Today's count is four times the target: its bar rises past the target line.
  std::smatch at;
  ASSERT_TRUE(std::regex_search(page, at, std::regex(R"(#averageLineImgView \([-0-9.]+,([-0-9.]+),)")));
  const int line = int(2 * std::stod(at[1]));
  EXPECT_GT(picture.count(355, line + 2, 395, line + 12, barColour), 100) << "today's bar at the line " << line;
  EXPECT_GT(picture.count(355, line - 14, 395, line - 4, barColour), 100) << "today's bar above the line " << line;

  // The swipe brings an older day under the strip's centre: its caption, steps as stored.
  const std::string& older = mine(1);
  std::string centred;
  for (auto& [x, text] : placedLeftToRight(older, "distanceDateLabel"))
    if (x <= 187.5 && 187.5 < x + 50) centred = text;
  std::smatch md;
  ASSERT_TRUE(std::regex_match(centred, md, std::regex(R"((\d{1,2})/(\d\d))"))) << centred << older;
  EXPECT_EQ(textOf(older, "detailTitleString"), std::string(md[1]) + "-" + std::string(md[2]) + "步数");
  const std::string day = "2026" + std::string(md[1].length() == 1 ? "0" : "") + std::string(md[1]) + std::string(md[2]);
  EXPECT_LT(day, "20260303") << "older than yesterday";
  EXPECT_EQ(textOf(older, "stepsStr"), db.value(stepsOn + "'" + day + "'"));

  // The share card; WeChat chat gets the picture and the card goes; the circle gets a compose
  // screen with one picture.
  EXPECT_TRUE(contains(mine(2), "#SharecoverView"));
  EXPECT_EQ(textOf(mine(2), "shareQuestionLabel"), "今天你完成步行任务了吗？");
  EXPECT_EQ(textOf(mine(2), "shareTargetLabel"), "每天走2000步");
  EXPECT_FALSE(contains(mine(3), "#SharecoverView"));
  EXPECT_TRUE(contains(mine(3), title("健走")));
  EXPECT_EQ(count(run.err, "分享成功！"), 1u);
  EXPECT_TRUE(contains(mine(4), "\"发布\"")) << mine(4);
  EXPECT_EQ(count(mine(4), "#photoCell"), 1u) << mine(4);
  EXPECT_FALSE(contains(mine(4), "#SharecoverView"));

  // Without WeChat on the phone its button shares nothing, while QQ's still does.
  childEnv["BEXO_APPS_NOT_INSTALLED"] = "wechat";
  AppRun without = appAt("2026-03-04 10:05", kHomeReady + "tap 健走\nwait-idle 10\nwait 1\n"
                                             "tap 分享\nwait 1\ntap #shareButton1\nwait 1\nwait-idle 10\ndump\n"
                                             "tap 分享\nwait 1\ntap #shareButton2\nwait 1\nwait-idle 10\n");
  ASSERT_EQ(without.code, 0) << without.err;
  const auto last = dumpsOf(without.out);
  ASSERT_FALSE(last.empty());
  EXPECT_FALSE(contains(last.back(), "#SharecoverView"));
  EXPECT_EQ(count(without.err, "分享成功！"), 1u);
}

TEST_F(SportPagesE2ETest, ShareToTheCircleAsksForAProfileFirstWithoutANickname) {
  execute("UPDATE users SET user_name = '' WHERE id = 10001");
  AppRun run = appAt(kToday, kSignInDemoUser + kHomeReady + "tap 健走\n" + kPastSportGuide +
                                 "tap 分享\nwait 1\ntap #shareButton0\nwait 1\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  const auto dumps = dumpsOf(run.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), title("完善信息"))) << dumps.back();
  EXPECT_FALSE(contains(dumps.back(), "#selectedPhoto"));
}

TEST_F(SportPagesE2ETest, DataSourcesAreChosenSwitchedAndBound) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string runningSource = "SELECT did FROM task_sources WHERE user_id = 10001 AND task_id = 3001";
  ASSERT_EQ(db.value(runningSource), "1101001");
  const std::string toSources = kMenu + "tap 数据来源\nwait-for 选择数据来源 10\nwait-idle 10\nwait 1\n";

  AppRun run = appAt(
      kToday, kSignInDemoUser + kHomeReady + "tap 跑步\n" + kPastSportGuide + toSources + "dump\n"
              "# a bound source while another is in use\n"
              "tap 飞跑\nwait 1\ndump\ntap 确认开启\nwait 1\nwait-idle 10\nwait 1\ndump\n" + toSources +
              "# an unbound partner: its page, the partner's consent page, back to the list\n"
              "tap 走走计步\nwait-idle 10\nwait 1\ndump\ntap 立即绑定\nwait-idle 10\nwait 1\ndump\n"
              "tap 同意授权\nwait-idle 10\nwait 3\nwait-idle 10\ndump\n"
              "tap 立即使用\nwait 1\nwait-idle 10\nwait 1\ndump\n" + kBack +
              "# the sleep task's sources, from its common page\n"
              "# a tap while the list still coasts only stops it\n"
              "swipe 187 550 187 250\nwait 6\ntap 按时睡觉\n" + kPastCommonGuide + toSources + "dump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_GE(dumps.size(), 8u) << run.out;
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 8 + i]; };

  // Running's sources: the phone, the app in use, the bound one and the unbound partner.
  EXPECT_TRUE(contains(mine(0), title("选择数据来源")));
  EXPECT_EQ(sourceRows(mine(0)), (std::vector<std::string>{"手机|使用手机自带的计步功能|已绑定|开启使用",
                                                           "乐跑圈|跑步记录应用，记录每次跑步的时长与距离|已绑定|已开启",
                                                           "飞跑|专业跑步训练应用|已绑定|开启使用",
                                                           "走走计步|计步达人，全天记录你的每一步|未绑定|去绑定"}));
  // Switching asks first, then goes back to the task, and the server holds the new source.
  EXPECT_TRUE(contains(mine(1), "\"开启后将从飞跑获取数据来源\""));
  EXPECT_TRUE(contains(mine(2), title("跑步")));
  EXPECT_FALSE(contains(mine(2), "#alert"));

  // Binding: the partner's page, its consent page served by the server, then the offer to use it.
  EXPECT_TRUE(contains(mine(3), title("走走计步")));
  EXPECT_TRUE(contains(mine(3), "\"立即绑定\""));
  EXPECT_TRUE(contains(mine(4), "#webView"));
  EXPECT_TRUE(contains(mine(4), "\"同意授权\""));
  EXPECT_TRUE(contains(mine(5), title("选择数据来源")));
  EXPECT_TRUE(contains(mine(5), "\"绑定成功是否立即开启使用\""));
  // Using it at once goes back to the task, which names the new source with the time it was read.
  EXPECT_TRUE(contains(mine(6), title("跑步")));
  EXPECT_TRUE(std::regex_match(textOf(mine(6), "dataSourceLabel"), std::regex("数据来源：走走计步 \\(更新时间：10:\\d\\d\\)")))
      << textOf(mine(6), "dataSourceLabel");
  EXPECT_EQ(db.value(runningSource), "1102001");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM user_devices WHERE user_id = 10001 AND did = 1102001"), "1");

  // The sleep task's list writes the phone as manual records.
  EXPECT_TRUE(contains(mine(7), title("选择数据来源")));
  const auto sleepRows = sourceRows(mine(7));
  ASSERT_FALSE(sleepRows.empty()) << mine(7);
  EXPECT_EQ(sleepRows[0], "手动记录|手动记录睡眠情况|已绑定|手动记录");
}

TEST_F(SportPagesE2ETest, NoDataSourcePageOpensOnAnEmptyDidAndLeavesNothingBehind) {
  AppRun signIn = appAt(kToday, kSignInDemoUser + kHomeReady + "tap 健走\n" + kPastSportGuide + kBack);
  ASSERT_EQ(signIn.code, 0) << signIn.err;
  storeDefault("did", "");

  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The data-source page asks for its list on load and on appearing: both refusals are in
  // before the clock moves past the message, or a late one's mask takes the back tap.
  AppRun run = appAt("2026-03-04 10:05",
                     "wait-for 健走 30\nwait-idle 10\ntap 健走\nwait-idle 10\nwait 1\ndump\n" + kMenu +
                         "dump\ntap 终止任务\nwait 1\ntap 确定\nwait 1\nwait-idle 10\ndump\nwait 3\n" + kMenu +
                         "tap 数据来源\nwait-for 选择数据来源 10\nwait-for 任务不存在 10\nwait-idle 10\nwait 1\ndump\nwait 3\n" + kBack + kBack +
                         "dump\n" + kBack + "wait-idle 10\nwait 1\ndump\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto dumps = dumpsOf(run.out);
  ASSERT_EQ(dumps.size(), 6u) << run.out;

  // Pushed over the walking page, without a task.
  EXPECT_TRUE(contains(dumps[0], "#goToSelectionBtn"));
  EXPECT_TRUE(contains(dumps[0], "NavigationTitle (0,20,375,44)\n"));
  EXPECT_TRUE(contains(dumps[1], "#noDataMenu"));
  // Without a task there is nothing to quit: a failure, the page stays, the task stays joined.
  EXPECT_TRUE(contains(dumps[2], "\"操作失败\"")) << dumps[2];
  EXPECT_FALSE(contains(run.out, "任务已终止"));
  EXPECT_TRUE(contains(dumps[2], "#goToSelectionBtn"));
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM user_tasks WHERE user_id = 10001 AND task_id = 3000"), "1");
  // Its data-source page has no task to list sources for: the server's refusal, no rows.
  EXPECT_TRUE(contains(dumps[3], title("选择数据来源")));
  EXPECT_TRUE(contains(dumps[3], "\"任务不存在\""));
  EXPECT_FALSE(contains(dumps[3], "#deviceName"));
  EXPECT_FALSE(contains(dumps[3], "#goToSelectionBtn")) << "the data-source page shows above the one it came from";
  // Back down the stack: the walking page, then the home, with no menu, cover or bar left over.
  EXPECT_TRUE(contains(dumps[4], title("健走")));
  EXPECT_FALSE(contains(dumps[4], "#goToSelectionBtn"));
  EXPECT_TRUE(contains(dumps[5], title("任务")));
  for (const char* leftover : {"#noDataMenu", "#goToSelectionBtn", "#setRemindBtn", "#coverView", "ProgressHUD"})
    EXPECT_FALSE(contains(dumps[5], leftover)) << leftover;
}

}  // namespace
