// The health circle against the stand-in server's demo world, in China time: the feed and its
// paging, praise, the post page with its comments, publishing, trends and notices.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

// A reply that shows nothing of its own, then what it changed.
const std::string kSettle = "wait 1\nwait-idle 10\nwait 1\n";
const std::string kToCircle = kSignInDemoUser + "wait 2\nwait-idle 10\ntap 圈子\n" + kSettle;
const int kDemoUser = 10001;

class CircleE2ETest : public AppE2ETest {
 protected:
  CircleE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
  AppRun run(const std::string& script) { return app("home", script); }
};

std::string repeat(const std::string& step, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += step;
  return out;
}

struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
};

// Every frame of the views with that identifier, top first.
std::vector<Frame> framesOf(const std::string& dump, const std::string& identifier) {
  std::vector<Frame> out;
  const std::regex line("#" + identifier + R"( \(([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)\))");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  std::sort(out.begin(), out.end(), [](const Frame& a, const Frame& b) { return a.y < b.y; });
  return out;
}

// The texts of the views with that identifier, top first.
std::vector<std::string> textsOf(const std::string& dump, const std::string& identifier) {
  std::vector<std::pair<double, std::string>> rows;
  const std::regex line("#" + identifier + R"re( \([-0-9.]+,([-0-9.]+),[-0-9.]+,[-0-9.]+\) "([^"]*)")re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    rows.emplace_back(std::stod((*it)[1]), (*it)[2]);
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

// Circle 1's posts newest first, as the feed orders them: id and poster.
std::vector<std::pair<std::string, std::string>> feedOrder(Database& db) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0;; ++i) {
    auto r = db.row("SELECT m.id, u.user_name FROM messages m JOIN users u ON u.id = m.user_id WHERE m.circle_id = 1 "
                    "ORDER BY m.time DESC, m.id DESC LIMIT 1 OFFSET " + std::to_string(i),
                    2);
    if (!r) return out;
    out.emplace_back((*r)[0], (*r)[1]);
  }
}

const std::regex kTimeText(R"(\d\d:\d\d|昨天 \d\d:\d\d|\d\d-\d\d \d\d:\d\d|\d{4}-\d\d-\d\d \d\d:\d\d)");

TEST_F(CircleE2ETest, FeedShowsPostsPagesToTheEndReloadsAndSwitchesCircles) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const auto posts = feedOrder(db);
  ASSERT_GT(posts.size(), 20u) << "three pages in circle 1";
  const std::string shot = (tmp / "feed.png").string();
  const std::string toEnd = repeat("swipe 187 600 187 80\nwait 1\nwait-idle 10\n", 16);
  const std::string toTop = repeat("swipe 187 140 187 660\nwait 1\n", 16);
  AppRun r = run(kToCircle + "dump\nshot " + shot + "\n" + toEnd + kSettle + "dump\n" + toTop + kSettle + "dump\n" +
                 "tap #titleButton1\n" + kSettle + "dump\nswipe 300 400 40 400\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 5u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };

  // The first page: the circles on the title bar, the newest posts with names and times.
  const std::string& first = mine(0);
  EXPECT_TRUE(contains(first, title("健康圈"))) << first;
  for (const char* circle : {"健走圈", "健康饮食", "早睡早起", "护眼护脊"})
    EXPECT_TRUE(contains(first, "\"" + std::string(circle) + "\"")) << circle;
  const auto names = textsOf(first, "nameLabel");
  ASSERT_GE(names.size(), 2u) << first;
  EXPECT_EQ(names[0], posts[0].second);
  EXPECT_EQ(names[1], posts[1].second);
  for (const auto& t : textsOf(first, "publishTimeLabel")) EXPECT_TRUE(std::regex_match(t, kTimeText)) << t;
  // Emoticon codes become pictures (U+FFFC in the text), tags and photo grids are there.
  EXPECT_TRUE(contains(first, "今天走了12000步￼\"")) << first;
  EXPECT_FALSE(contains(first, "[得意]"));
  EXPECT_TRUE(contains(first, "#taskTipsLabel")) << first;
  EXPECT_TRUE(contains(first, "#photoViewImage")) << first;

  // The emoticon after the first post's text is drawn: a face's yellow in the row's text line.
  const auto texts = framesOf(first, "contentLabel");
  ASSERT_FALSE(texts.empty());
  Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  const Frame& line = texts.front();
  EXPECT_GT(picture.count(int(2 * line.x), int(2 * line.y), int(2 * (line.x + line.w)), int(2 * (line.y + line.h)),
                          [](int r, int g, int b) { return r > 220 && g > 150 && g < 220 && b < 90; }),
            100)
      << "a yellow face in " << shot;

  // At the end: the oldest post of page three, then no more.
  const std::string& end = mine(1);
  EXPECT_TRUE(contains(end, "\"已经全部加载完毕\"")) << end;
  EXPECT_TRUE(contains(end, "\"" + posts.back().second + "\"")) << end;
  for (const auto& t : textsOf(end, "publishTimeLabel")) EXPECT_TRUE(std::regex_match(t, kTimeText)) << t;
  EXPECT_TRUE(std::regex_search(end, std::regex(R"("\d{4}-\d\d-\d\d \d\d:\d\d")"))) << "last year's post";

  // Pulled down from the top: page one again, the newest post first.
  const std::string& top = mine(2);
  const auto again = textsOf(top, "nameLabel");
  ASSERT_FALSE(again.empty()) << top;
  EXPECT_EQ(again[0], posts[0].second);
  EXPECT_FALSE(contains(top, "已经全部加载完毕"));

  // Another circle by its title, the next one by a swipe: each shows its own newest post.
  auto newestIn = [&](int circle) {
    return db.value("SELECT u.user_name FROM messages m JOIN users u ON u.id = m.user_id WHERE m.circle_id = " +
                    std::to_string(circle) + " ORDER BY m.time DESC, m.id DESC LIMIT 1");
  };
  for (int i : {3, 4}) {
    SCOPED_TRACE(i);
    const std::string& shown = mine(i);
    const int circle = i - 1;
    const auto visible = textsOf(shown, "nameLabel");
    ASSERT_FALSE(visible.empty()) << shown;
    EXPECT_EQ(visible.front(), newestIn(circle)) << shown;
  }
}

TEST_F(CircleE2ETest, NoticePushOpensTheNoticesAndALaunchPushPresentsPostOne) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string push = R"({"type":"10","cid":"1","mid":"1"})";
  AppRun r = run(kToCircle + "push " + push + "\n" + kSettle + "dump\ntap #notiView\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &tab = dumps[dumps.size() - 2], &notices = dumps.back();
  EXPECT_EQ(textOf(tab, "notiLabel"), "您有1条动态通知") << tab;
  EXPECT_TRUE(std::regex_search(tab, std::regex(R"(TabBarButton \(94,618,94,49\) "圈子"\n\s+Label #badge \([^)]*\) "1")")))
      << tab;
  EXPECT_TRUE(contains(notices, title("动态通知"))) << notices;
  // Rows newest first, each with who, what and the post.
  const auto who = textsOf(notices, "nameLabel");
  ASSERT_FALSE(who.empty()) << notices;
  EXPECT_EQ(who.front(), db.value("SELECT u.user_name FROM comments c JOIN users u ON u.id = c.user_id WHERE c.id = 1"))
      << "post 1's comment 1 is the newest notice";
  EXPECT_EQ(textsOf(notices, "notiLabel").front(), "评论了你的动态");
  EXPECT_TRUE(contains(notices, "#infoBtn"));

  // Launched by the push: post 1 presented with its close item, which leaves for the tab; a post
  // opened afterwards has the back button.
  childEnv["BEXO_LAUNCH_PUSH"] = push;
  r = run("wait-for 详情 30\n" + kSettle + "dump\ntap 22 42\n" + kSettle + "dump\n");
  childEnv.erase("BEXO_LAUNCH_PUSH");
  ASSERT_EQ(r.code, 0) << r.err;
  dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string& pushed = dumps[dumps.size() - 2];
  const std::string post1 = db.value("SELECT content FROM messages WHERE id = 1");
  ASSERT_NE(post1, "<no row>");
  EXPECT_TRUE(contains(pushed, title("详情"))) << pushed;
  EXPECT_TRUE(contains(pushed, post1.substr(0, post1.find('[')))) << pushed;
  EXPECT_TRUE(std::regex_search(pushed, std::regex(R"(NavigationTitle \(0,20,375,44\) "详情"\n\s+Button \()"))) << pushed;
  EXPECT_FALSE(contains(pushed, "Button #button")) << "a close item, not a back button";
  EXPECT_FALSE(contains(dumps.back(), title("详情"))) << dumps.back();
  r = run("wait-for 圈子 30\nwait 2\nwait-idle 10\ntap 圈子\n" + kSettle + "tap #contentLabel\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  dumps = dumpsOf(r.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), title("详情"))) << dumps.back();
  EXPECT_TRUE(contains(dumps.back(), "Button #button")) << dumps.back();

}

TEST_F(CircleE2ETest, WithoutANicknameComposeLeadsToTheProfilePage) {
  execute("UPDATE users SET user_name = '' WHERE id = " + std::to_string(kDemoUser));
  AppRun r = run(kToCircle + "tap #publishBtn\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), title("完善信息"))) << dumps.back();
  EXPECT_FALSE(contains(dumps.back(), title("发动态")));
}


}  // namespace
