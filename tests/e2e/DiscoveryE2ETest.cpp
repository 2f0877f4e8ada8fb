// The discovery tab against the stand-in server's demo world, in China time: the newest
// health-assistant notices, the tests and the service groups; services in the web page with share
// (shared through the window host's sheet); the health-assistant list to its end; the constitution
// questionnaire to the diet plan and the partner's lists, dishes and ingredients, and back again.
#include "E2ESupport.h"
#include "TestPaths.h"

#include <ctime>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::shownOf;
using screen::subtree;
using screen::textsOf;
using screen::title;

// A swipe's scrolling runs on after the finger leaves, for up to 3.5 s; a tap before it has
// stopped only stops it.
const std::string kAfterSwipe = kSettle;

std::tm inChina(const std::string& seconds) {
  std::time_t t = std::stoll(seconds) + 8 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

// A stored time as China's calendar date, "yyyy-MM-dd".
std::string chinaDate(const std::string& seconds) {
  const std::tm tm = inChina(seconds);
  char out[16];
  std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
  return out;
}

// A stored time as a notice card's weekday and time, "周四 14:30".
std::string chinaWeekdayTime(const std::string& seconds) {
  static const char* const days[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  const std::tm tm = inChina(seconds);
  char out[8];
  std::strftime(out, sizeof out, "%H:%M", &tm);
  return std::string(days[tm.tm_wday]) + " " + out;
}

class DiscoveryE2ETest : public AppE2ETest {
 protected:
  DiscoveryE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
  void SetUp() override {
    AppE2ETest::SetUp();
    // The diet partner's documents come from the stand-in too.
    childEnv["BEXO_PARTNER"] = serverAddress();
  }

  // The app with its window on a virtual display, where the share layer shows its sheet; none
  // when there is no virtual display to be had.
  std::optional<AppRun> windowRun(const std::string& home, const std::string& script) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return std::nullopt;
    std::ofstream(tmp / "window.script") << script;
    // SDL draws through its software renderer (Mesa's GL leaks under the sanitizers) and opens
    // D-Bus for input methods, which leaves an error unfreed without a session bus.
    std::ofstream(tmp / "window-lsan.supp") << readText(testpaths::lsanSuppressions()) << "leak:libdbus-1.so\n";
    std::map<std::string, std::string> env = childEnv;
    env["BEXO_SERVER"] = serverAddress();
    env["BEXO_IMAGE_HOST"] = serverAddress();
    env["SDL_RENDER_DRIVER"] = "software";
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
    env["LSAN_OPTIONS"] = "suppressions=" + (tmp / "window-lsan.supp").string();
    Child child({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24", testpaths::appBinary(), "--script",
                 (tmp / "window.script").string(), "--home", (tmp / home).string()},
                env, tmp / "window.out", tmp / "window.err");
    AppRun r;
    r.code = child.wait(120s).value_or(-1);
    r.out = readText(tmp / "window.out");
    r.err = readText(tmp / "window.err");
    return r;
  }

  // A partner scene document as the app's diet plan fetches it (unsigned).
  nlohmann::json scene(const std::string& pathAndQuery) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get(pathAndQuery);
    if (!res || res->status != 200) return nlohmann::json();
    return nlohmann::json::parse(res->body, nullptr, false);
  }
};

TEST_F(DiscoveryE2ETest, TabShowsNoticesTestsAndGroupsWhosePagesOpenAndShare) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // What the demo world holds, newest notices first.
  std::vector<std::vector<std::string>> notices;
  for (int i = 0;; ++i) {
    auto r = db.row("SELECT id, title, content, time, url FROM notices WHERE type = 12 AND user_id IN (0, " +
                        std::to_string(kDemoUser) + ") ORDER BY time DESC, id DESC LIMIT 1 OFFSET " + std::to_string(i),
                    5);
    if (!r) break;
    notices.push_back(*r);
  }
  ASSERT_GT(notices.size(), 20u) << "three pages of health-assistant notices";
  std::vector<std::string> tests, groups;
  for (int i = 0;; ++i) {
    auto r = db.row("SELECT name FROM discovery_entries WHERE group_id = 0 ORDER BY position, id LIMIT 1 OFFSET " +
                        std::to_string(i),
                    1);
    if (!r) break;
    tests.push_back((*r)[0]);
  }
  for (int i = 0;; ++i) {
    auto r = db.row("SELECT name FROM discovery_groups ORDER BY position, id LIMIT 1 OFFSET " + std::to_string(i), 1);
    if (!r) break;
    groups.push_back((*r)[0]);
  }
  ASSERT_EQ(tests.size(), 3u);
  ASSERT_GE(groups.size(), 4u);
  const std::string phoneService = db.value("SELECT name FROM discovery_entries WHERE mp = 'phone' LIMIT 1");
  const std::string phoneServiceBody = db.value("SELECT body FROM discovery_entries WHERE mp = 'phone' LIMIT 1");
  // The oldest notice with a link: the card the list's end shows.
  std::vector<std::string> linked;
  for (auto it = notices.rbegin(); it != notices.rend() && linked.empty(); ++it)
    if (!(*it)[4].empty()) linked = *it;
  ASSERT_FALSE(linked.empty());

  const std::string toEnd = repeat("swipe 187 640 187 60\nwait 0.3\nwait-idle 15\n", 14);
  AppRun r = app("home", kToDiscovery + "dump\nshot " + (tmp / "tab.png").string() + "\n" +
                             "swipe 187 600 187 250\n" + kAfterSwipe + "dump\nshot " + (tmp / "groups.png").string() + "\n" +
                             // The single-service row, then the right half of the two-service row.
                             "tap 减脂餐单\nwait-for 七天早中晚三餐搭配，每天约1500千卡。 30\n" + kSettle + "dump\n" +
                             "tap #backBtn\n" + kSettle + "tap 睡眠报告\nwait-for 入睡时间、深睡比例和夜醒次数一目了然。 30\n" +
                             kSettle + "dump\ntap #backBtn\n" + kSettle +
                             // The left half, whatever its link: the blood-pressure page.
                             "tap 血压管理\n" + kSettle + "dump\ntap #button\n" + kSettle +
                             // The phone-marked tile opens for the demo user, whose phone is bound.
                             "tap " + phoneService + "\nwait-for " + phoneServiceBody + " 30\n" + kSettle + "dump\n" +
                             "tap #backBtn\n" + kSettle + "dump\n" +
                             // The notice list down to its end, and a card's page.
                             "swipe 187 200 187 650\n" + kAfterSwipe + "tap 更多\nwait-for #healthListTitleLabel 30\n" +
                             kSettle + "dump\nshot " + (tmp / "notices.png").string() + "\n" + toEnd + kAfterSwipe +
                             "dump\nshot " + (tmp / "notices-end.png").string() + "\n" + "tap " + linked[2] +
                             "\nwait-for " + linked[1] + " 30\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 10u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 10 + std::size_t(i)]; };

  // The header: the two newest notices with their dates, the three tests.
  const std::string& tab = mine(0);
  EXPECT_TRUE(contains(tab, title("发现"))) << tab;
  for (const char* text : {"\"健康小助手\"", "\"更多\"", "\"测评\""}) EXPECT_TRUE(contains(tab, text)) << text;
  EXPECT_EQ(textOf(tab, "firstTitleLabel"), notices[0][2]);
  EXPECT_EQ(textOf(tab, "firstTimeLabel"), chinaDate(notices[0][3]));
  EXPECT_EQ(textOf(tab, "twoTitleLabel"), notices[1][2]);
  EXPECT_EQ(textOf(tab, "twoTimeLabel"), chinaDate(notices[1][3]));
  EXPECT_NE(chinaDate(notices[0][3]), chinaDate(notices[1][3])) << "the two rows show dates of their own";
  const std::string header = subtree(tab, "discoveryHeader");
  EXPECT_EQ(textOf(header, "leftTitleLabel"), tests[0]);
  EXPECT_EQ(textOf(header, "rightTitleLabel"), tests[1]);
  EXPECT_EQ(textOf(header, "bottomTitleLabel"), tests[2]);
  // The right tile runs the constitution check, whatever its entry links to: its name says so.
  EXPECT_EQ(textOf(header, "rightTitleLabel"), "体质测评") << "the right tile opens 体质测评";

  // The groups under their names, each in the cell its size asks for.
  std::vector<std::string> headers = textsOf(tab, "headerTitleLabel");
  for (const auto& h : textsOf(mine(1), "headerTitleLabel"))
    if (std::find(headers.begin(), headers.end(), h) == headers.end()) headers.push_back(h);
  EXPECT_EQ(headers, groups) << mine(1);
  const std::string& lower = mine(1);
  EXPECT_TRUE(contains(lower, "QVLentivirusManagerCell")) << lower;
  EXPECT_TRUE(contains(lower, "QVDiscoverySingleCell")) << lower;
  EXPECT_TRUE(contains(lower, "QVDisTreatmentServerCell")) << lower;
  EXPECT_EQ(textOf(lower, "titleLabel"), "减脂餐单");
  const auto tiles = shownOf(lower, "nameLabel");
  ASSERT_GE(tiles.size(), 4u) << lower;
  EXPECT_EQ(tiles[0].text, phoneService);
  // Four tiles share the row's width.
  EXPECT_NEAR(tiles[0].frame.y, tiles[3].frame.y, 0.5);

  // The services open under their pages' titles; a page with share fields offers "分享".
  const std::string& diet = mine(2);
  EXPECT_TRUE(contains(diet, title("减脂餐单"))) << diet;
  EXPECT_TRUE(std::regex_search(diet, std::regex(R"(#shareButton \([^)]*\) "分享")"))) << diet;
  const std::string& sleep = mine(3);
  EXPECT_TRUE(contains(sleep, title("睡眠报告"))) << sleep;
  EXPECT_FALSE(contains(sleep, "#shareButton")) << "no share fields, no share button";
  EXPECT_TRUE(contains(mine(4), title("血压管理"))) << mine(4);

  // The service that asks for a phone opens without a prompt, and back leads to the tab.
  EXPECT_TRUE(contains(mine(5), title(phoneService))) << mine(5);
  EXPECT_FALSE(contains(mine(5), "请您到我的账号绑定手机号")) << mine(5);
  EXPECT_TRUE(contains(mine(6), title("发现"))) << mine(6);

  // The list: newest first with date, weekday and time; at its end the oldest and no more.
  const std::string& list = mine(7);
  EXPECT_TRUE(contains(list, title("健康小助手"))) << list;
  const auto cards = textsOf(list, "healthListTitleLabel");
  ASSERT_FALSE(cards.empty()) << list;
  EXPECT_EQ(cards[0], notices[0][2]);
  EXPECT_EQ(textsOf(list, "healthListDateLabel").front(), chinaDate(notices[0][3]));
  EXPECT_EQ(textsOf(list, "healthListTimeLabel").front(), chinaWeekdayTime(notices[0][3]));
  const std::string& end = mine(8);
  EXPECT_TRUE(contains(end, "\"已经全部加载完毕\"")) << end;
  EXPECT_TRUE(contains(end, "\"" + notices.back()[2] + "\"")) << end;
  EXPECT_TRUE(contains(mine(9), title(linked[1]))) << mine(9);

  // Shared through the window host, whose sheet shows what the share layer was given.
  auto window = windowRun("home", "wait-for 发现 30\nwait-still\ntap 发现\nwait-for 健康小助手 30\nwait-still 15\n"
                                  "swipe 187 600 187 250\nwait-still 15\ntap 减脂餐单\nwait-for #shareButton 30\n"
                                  "wait-still\ntap #shareButton\nwait-still\ndump\ntap #share_wxsession\n"
                                  "wait-for 分享到微信好友 10\ndump\ntap 分享\nwait-still\ndump\n");
  if (!window) GTEST_SKIP() << "xvfb-run is not installed";
  ASSERT_EQ(window->code, 0) << window->err;
  const std::string& out = window->out;
  // The panel of four platforms, then the sheet with the share's title, text and link.
  const auto panelAt = out.find("#shareBackdrop");
  ASSERT_NE(panelAt, std::string::npos) << out;
  for (const char* p : {"#share_wxsession", "#share_qq", "#share_wxtimeline", "#share_qzone"})
    EXPECT_TRUE(contains(out, p)) << p;
  const auto sheetAt = out.find("#hostShareSheet");
  ASSERT_NE(sheetAt, std::string::npos) << out;
  const std::string sheet = out.substr(sheetAt, out.find("\nWindow (0,0,375,667)\n", sheetAt) - sheetAt);
  EXPECT_TRUE(contains(sheet, "Quovia健康-减脂餐单\\n一周减脂餐单，吃饱也能瘦\\n")) << sheet;
  EXPECT_TRUE(contains(sheet, serverAddress() + "/rest/3.0/page/discovery/service/203/?token=share")) << sheet;
  EXPECT_FALSE(contains(sheet, "from=found")) << "the page's own query stays out";
  // Shared: the sheet and the panel are gone, the page is still there.
  const auto last = out.rfind(title("减脂餐单"));
  ASSERT_NE(last, std::string::npos);
  EXPECT_FALSE(contains(out.substr(last), "#hostShareSheet")) << out.substr(last);
  EXPECT_FALSE(contains(out.substr(last), "#shareBackdrop")) << out.substr(last);
}

// Friend's answer in the demo world: the option each question gets, 1-based, and its text.
struct Answer {
  int option;
  const char* text;
};
const Answer kAnswers[7] = {{4, "皮肉松软"}, {3, "阴雨连绵"}, {3, "时常感到情绪低沉或者精神不振"}, {1, "干稀正常"},
                            {1, "正常"},     {1, "肤色润泽"}, {1, "稍微一活动就容易感觉疲乏或者出虚汗"}};

TEST_F(DiscoveryE2ETest, QuestionnaireToDietPlanPartnerPagesAndRetestWithStoredAnswers) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  ASSERT_EQ(db.value("SELECT COUNT(*) FROM constitution_answers WHERE user_id = " + std::to_string(kDemoUser)), "0");
  // The partner's documents for the constitution these answers give, as the tiles will show them.
  const auto recipes = scene("/open/scene/recipe?tizhi=B,E");
  const auto fruit = scene("/open/scene/shuiguo");
  ASSERT_TRUE(recipes.is_object() && fruit.is_object()) << recipes.dump() << fruit.dump();
  const auto& dish = recipes["lists"][0]["items"][0];
  const auto& ingredient = dish["itemContent"]["foodItems"][0];
  const auto& fruitItem = fruit["lists"][0]["items"][0];
  const std::string dishTitle = dish["itemTitle"], fruitTitle = fruitItem["itemTitle"];
  // What the pages are checked by: a note, a tag each.
  ASSERT_FALSE(dish["itemContent"]["foodDescs"].empty()) << dish.dump();
  ASSERT_FALSE(ingredient["foodTags"].empty()) << ingredient.dump();
  ASSERT_FALSE(fruitItem["itemContent"]["foodTags"].empty()) << fruitItem.dump();

  std::string answer;
  for (int q = 0; q < 7; ++q)
    answer += "tap " + std::string(kAnswers[q].text) + "\ntap " + (q < 6 ? "下一题" : "查看测试结果") + "\n";
  AppRun r = app("home", kToDiscovery + "tap #rightView\nwait-for 体质测评 30\n" + kSettle + "dump\n" + answer +
                             "wait-for 测试结果 30\n" + kSettle + "dump\nshot " + (tmp / "plan.png").string() + "\n" +
                             // Recipes for the constitution, a dish, its first ingredient.
                             "tap 应季食单\nwait-for " + recipes["sceneTitle"].get<std::string>() + " 30\n" + kSettle +
                             "dump\ntap " + dishTitle + "\nwait-for 制作方法 30\n" + kSettle + "dump\nshot " +
                             (tmp / "dish.png").string() + "\ntap " + ingredient["foodName"].get<std::string>() +
                             "\nwait-for 食材详情 30\n" + kSettle + "dump\ntap #button\n" + kSettle +
                             "swipe 187 600 187 100\n" + kAfterSwipe + "dump\ntap #button\n" + kSettle + "tap #button\n" +
                             kSettle +
                             // Fruit: a food's page.
                             "tap 水果超人\nwait-for " + fruit["sceneTitle"].get<std::string>() + " 30\n" + kSettle +
                             "tap " + fruitTitle + "\nwait-for 食材详情 30\n" + kSettle + "dump\ntap #button\n" +
                             kSettle + "tap #button\n" + kSettle +
                             // Retest: the stored answers are chosen.
                             "tap 重测\nwait-for 体质测评 30\n" + kSettle + "dump\ntap 下一题\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 9u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 9 + std::size_t(i)]; };

  // The seven answers reached the server, which derived the constitution the plan shows.
  auto stored = db.row("SELECT answer, physical FROM constitution_answers WHERE user_id = " + std::to_string(kDemoUser), 2);
  ASSERT_TRUE(stored) << "no answer stored";
  const auto storedAnswer = nlohmann::json::parse((*stored)[0], nullptr, false);
  nlohmann::json expected = nlohmann::json::object();
  for (int q = 0; q < 7; ++q) expected[std::to_string(q + 1)] = kAnswers[q].option;
  EXPECT_EQ(storedAnswer, expected) << (*stored)[0];
  EXPECT_EQ((*stored)[1], "B,E");

  const std::string& first = mine(0);
  EXPECT_TRUE(contains(first, title("体质测评"))) << first;
  EXPECT_EQ(textOf(first, "topicLable"), "1题");
  EXPECT_EQ(textOf(first, "titleLabel"), "1、您的形体是？");
  const std::string& plan = mine(1);
  EXPECT_TRUE(contains(plan, title("测试结果"))) << plan;
  EXPECT_EQ(textOf(plan, "physiqueLabel"), "您的体质属于B,E") << plan;
  EXPECT_TRUE(contains(plan, "\"重测\"")) << plan;
  for (const char* tile : {"应季食单", "汤粥补水", "水果超人", "无肉不欢"})
    EXPECT_TRUE(contains(plan, "\"" + std::string(tile) + "\"")) << tile;

  // The constitution's own recipes, a dish with its ingredients, notes and steps.
  const std::string& list = mine(2);
  EXPECT_TRUE(contains(list, title(recipes["sceneTitle"]))) << list;
  EXPECT_TRUE(contains(list, "\"" + recipes["lists"][0]["listTitle"].get<std::string>() + "\"")) << list;
  EXPECT_TRUE(contains(list, "\"" + dishTitle + "\"")) << list;
  const std::string& dishPage = mine(3);
  EXPECT_TRUE(contains(dishPage, title(dishTitle))) << dishPage;
  EXPECT_EQ(textOf(dishPage, "dishContent"), dish["itemContent"]["introduction"].get<std::string>());
  EXPECT_TRUE(contains(dishPage, "\"准备\"")) << dishPage;
  EXPECT_TRUE(contains(dishPage, "\"" + ingredient["foodName"].get<std::string>() + "\"")) << dishPage;
  const auto& notes = dish["itemContent"]["foodDescs"];
  EXPECT_TRUE(contains(dishPage, notes[0]["title"].get<std::string>() + ":" + notes[0]["content"].get<std::string>()))
      << dishPage;

  // The ingredient's page and the fruit's: picture, tags, then properties with their icons.
  auto showsFood = [&](const std::string& page, const nlohmann::json& food) {
    EXPECT_TRUE(contains(page, title("食材详情"))) << page;
    const auto& tag = food["foodTags"][0];
    EXPECT_TRUE(contains(page, "\"" + tag["tagName"].get<std::string>() + " " + tag["tagTitle"].get<std::string>() + "\""))
        << page;
    EXPECT_TRUE(contains(page, "\"" + food["choose"].get<std::string>() + "\"")) << page;
  };
  showsFood(mine(4), ingredient);
  // The steps, below: each on a line of its own, without numbers.
  std::string steps;
  for (const auto& step : dish["itemContent"]["steps"]) steps += step.get<std::string>() + "\\n";
  EXPECT_EQ(textOf(mine(5), "detailContent"), steps) << mine(5);
  showsFood(mine(6), fruitItem["itemContent"]);

  // Retest: question 1 and 2 open with the stored options chosen, and only those.
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE(q + 1);
    const std::string& page = mine(7 + q);
    EXPECT_TRUE(contains(page, title("体质测评"))) << page;
    const auto marks = shownOf(page, "chiceImage");
    ASSERT_EQ(marks.size(), 1u) << page;
    bool onTheStoredOption = false;
    for (const auto& option : shownOf(page, "questionTitle"))
      if (option.text == kAnswers[q].text)
        onTheStoredOption = marks[0].frame.y >= option.frame.y - 30 && marks[0].frame.y <= option.frame.y + 30;
    EXPECT_TRUE(onTheStoredOption) << page;
  }
}

}  // namespace
