// The health circle against the stand-in server's demo world, in China time: the feed and its
// paging, praise, the post page with its comments, publishing, trends and notices.
#include "E2ESupport.h"
#include "FaultProxy.h"

#include <future>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::textOf;
using screen::title;

const std::string kToCircle = kSignInDemoUser + kPastSignInMessage + kSettle + "tap 圈子\n" + kSettle;

class CircleE2ETest : public AppE2ETest {
 protected:
  CircleE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
  AppRun run(const std::string& script) { return app("home", script); }
};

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

// The texts of the views with that identifier that show one, top first.
std::vector<std::string> quotedTextsOf(const std::string& dump, const std::string& identifier) {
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

// A tap on the view that shows exactly this text, quoted so "#" or digits stay a text.
std::string tapOn(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "tap \"" + quoted + "\"\n";
}

// Each view of that class in a dump with everything drawn inside it, top first.
std::vector<std::string> blocksOf(const std::string& dump, const std::string& className) {
  std::vector<std::pair<double, std::string>> found;
  const std::regex head("^ *" + className + R"( (?:#\S+ )?\([-0-9.]+,([-0-9.]+),)");
  std::istringstream lines(dump);
  std::string line;
  std::size_t depth = std::string::npos;
  while (std::getline(lines, line)) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (depth != std::string::npos && indent > depth) {
      found.back().second += line + "\n";
      continue;
    }
    depth = std::string::npos;
    std::smatch m;
    if (std::regex_search(line, m, head)) {
      depth = indent;
      found.emplace_back(std::stod(m[1]), line + "\n");
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// The feed row or comment row that shows this text in its label with that identifier.
std::string blockShowing(const std::vector<std::string>& blocks, const std::string& identifier,
                         const std::string& text) {
  for (const auto& b : blocks)
    if (textOf(b, identifier) == text) return b;
  return "";
}

// How a post's text reads on screen: each emoticon code is a picture (U+FFFC).
std::string shownText(const std::string& stored) {
  return std::regex_replace(stored, std::regex(R"(\[[^\[\]]+\])"), "\xEF\xBF\xBC");
}

// Pixels of the praised icon's orange in a view's frame (window points, the shot at scale 2).
int orangeIn(const Picture& picture, const Frame& f) {
  return picture.count(int(2 * f.x), int(2 * f.y), int(2 * (f.x + f.w)), int(2 * (f.y + f.h)),
                       [](int r, int g, int b) { return r > 230 && g > 160 && g < 210 && b < 60; });
}

// Pixels of an emoticon face's yellow.
int yellowIn(const Picture& picture, const Frame& f) {
  return picture.count(int(2 * f.x), int(2 * f.y), int(2 * (f.x + f.w)), int(2 * (f.y + f.h)),
                       [](int r, int g, int b) { return r > 220 && g > 150 && g < 220 && b < 90; });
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
  AppRun r = run(kToCircle + "dump\nshot " + shot + "\n" + toEnd + kSettle1s + "dump\n" + toTop + kSettle1s + "dump\n" +
                 "tap #titleButton1\n" + kSettle1s + "dump\nswipe 300 400 40 400\n" + kSettle1s + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 5u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + i]; };

  // The first page: the circles on the title bar, the newest posts with names and times.
  const std::string& first = mine(0);
  EXPECT_TRUE(contains(first, title("健康圈"))) << first;
  for (const char* circle : {"健走圈", "健康饮食", "早睡早起", "护眼护脊"})
    EXPECT_TRUE(contains(first, "\"" + std::string(circle) + "\"")) << circle;
  const auto names = quotedTextsOf(first, "nameLabel");
  ASSERT_GE(names.size(), 2u) << first;
  EXPECT_EQ(names[0], posts[0].second);
  EXPECT_EQ(names[1], posts[1].second);
  for (const auto& t : quotedTextsOf(first, "publishTimeLabel")) EXPECT_TRUE(std::regex_match(t, kTimeText)) << t;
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
  EXPECT_GT(yellowIn(picture, line), 100) << "a yellow face in " << shot;

  // At the end: the oldest post of page three, then no more.
  const std::string& end = mine(1);
  EXPECT_TRUE(contains(end, "\"已经全部加载完毕\"")) << end;
  EXPECT_TRUE(contains(end, "\"" + posts.back().second + "\"")) << end;
  for (const auto& t : quotedTextsOf(end, "publishTimeLabel")) EXPECT_TRUE(std::regex_match(t, kTimeText)) << t;
  EXPECT_TRUE(std::regex_search(end, std::regex(R"("\d{4}-\d\d-\d\d \d\d:\d\d")"))) << "last year's post";

  // Pulled down from the top: page one again, the newest post first.
  const std::string& top = mine(2);
  const auto again = quotedTextsOf(top, "nameLabel");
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
    const auto visible = quotedTextsOf(shown, "nameLabel");
    ASSERT_FALSE(visible.empty()) << shown;
    EXPECT_EQ(visible.front(), newestIn(circle)) << shown;
  }
}

TEST_F(CircleE2ETest, NoticePushOpensTheNoticesAndALaunchPushPresentsPostOne) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string push = R"({"type":"10","cid":"1","mid":"1"})";
  AppRun r = run(kToCircle + "push " + push + "\n" + kSettle1s + "dump\ntap #notiView\n" + kSettle1s + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &tab = dumps[dumps.size() - 2], &notices = dumps.back();
  EXPECT_EQ(textOf(tab, "notiLabel"), "您有1条动态通知") << tab;
  EXPECT_TRUE(std::regex_search(tab, std::regex(R"(TabBarButton \(94,618,94,49\) "圈子"\n\s+Label #badge \([^)]*\) "1")")))
      << tab;
  EXPECT_TRUE(contains(notices, title("动态通知"))) << notices;
  // Rows newest first, each with who, what and the post.
  const auto who = quotedTextsOf(notices, "nameLabel");
  ASSERT_FALSE(who.empty()) << notices;
  EXPECT_EQ(who.front(), db.value("SELECT u.user_name FROM comments c JOIN users u ON u.id = c.user_id WHERE c.id = 1"))
      << "post 1's comment 1 is the newest notice";
  EXPECT_EQ(quotedTextsOf(notices, "notiLabel").front(), "评论了你的动态");
  EXPECT_TRUE(contains(notices, "#infoBtn"));

  // Launched by the push: post 1 presented with its close item, which leaves for the tab; a post
  // opened afterwards has the back button.
  childEnv["BEXO_LAUNCH_PUSH"] = push;
  r = run("wait-for 详情 30\n" + kSettle1s + "dump\ntap 22 42\n" + kSettle1s + "dump\n");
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
  r = run("wait-for 圈子 30\n" + kSettle + "tap 圈子\n" + kSettle + "tap #contentLabel\n" + kSettle1s + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  dumps = dumpsOf(r.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), title("详情"))) << dumps.back();
  EXPECT_TRUE(contains(dumps.back(), "Button #button")) << dumps.back();

}

TEST_F(CircleE2ETest, WithoutANicknameComposeLeadsToTheProfilePage) {
  execute("UPDATE users SET user_name = '' WHERE id = " + std::to_string(kDemoUser));
  AppRun r = run(kToCircle + "tap #publishBtn\n" + kSettle1s + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), title("完善信息"))) << dumps.back();
  EXPECT_FALSE(contains(dumps.back(), title("发动态")));
}



// The same home, signed in: the app again, on the circle tab.
const std::string kReopen = "wait-for 圈子 30\n" + kSettle + "tap 圈子\n" + kSettle;

std::string counter(int n) { return n == 0 ? std::string("赞") : "(" + std::to_string(n) + ")"; }

TEST_F(CircleE2ETest, PraiseAndWithdrawOnSomeoneElsesPostAgreeWithTheServer) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The newest post by someone else with a text to tap (the first screen shows three).
  const auto posts = feedOrder(db);
  std::string mid, text;
  for (std::size_t i = 0; i < 3 && i < posts.size() && mid.empty(); ++i) {
    auto post = db.row("SELECT user_id, content FROM messages WHERE id = " + posts[i].first, 2);
    ASSERT_TRUE(post);
    if ((*post)[0] != std::to_string(kDemoUser) && !(*post)[1].empty() && !contains((*post)[1], "\\") &&
        !contains((*post)[1], "\n"))
      mid = posts[i].first, text = shownText((*post)[1]);
  }
  ASSERT_FALSE(mid.empty()) << "no such post on the first screen";
  const std::string mine =
      "SELECT COUNT(*) FROM praises WHERE message_id = " + mid + " AND user_id = " + std::to_string(kDemoUser);
  const std::string all = "SELECT COUNT(*) FROM praises WHERE message_id = " + mid;

  // Two runs, each a tap on the post page's praise button: one praises, the other withdraws,
  // whichever the demo world starts with. The feed row shows the same count on the way back.
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    const bool praised = db.value(mine) == "1";
    const int before = std::stoi(db.value(all));
    const int after = before + (praised ? -1 : 1);
    const std::string shot = (tmp / ("praise" + std::to_string(step) + ".png")).string();
    AppRun r = run((step == 0 ? kToCircle : kReopen) + tapOn(text) + kSettle1s + "dump\ntap #zanBtn\n" + kSettle1s +
                   "dump\nshot " + shot + "\ntap #button\n" + kSettle1s + "dump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto dumps = dumpsOf(r.out);
    ASSERT_GE(dumps.size(), 3u);
    const std::string &opened = dumps[dumps.size() - 3], &tapped = dumps[dumps.size() - 2], &feed = dumps.back();
    ASSERT_TRUE(contains(opened, title("详情"))) << opened;
    EXPECT_EQ(textOf(opened, "zanBtn"), counter(before)) << opened;
    EXPECT_EQ(textOf(tapped, "zanBtn"), counter(after)) << tapped;
    EXPECT_EQ(db.value(mine), praised ? "0" : "1");
    EXPECT_EQ(db.value(all), std::to_string(after));
    // The button's picture: the orange heart only while praised.
    Picture picture(shot);
    ASSERT_TRUE(picture.ok());
    const auto button = framesOf(tapped, "zanBtn");
    ASSERT_EQ(button.size(), 1u) << tapped;
    if (praised)
      EXPECT_EQ(orangeIn(picture, button[0]), 0) << shot;
    else
      EXPECT_GT(orangeIn(picture, button[0]), 40) << shot;
    const std::string row = blockShowing(blocksOf(feed, "QVHealthCircleCell"), "contentLabel", text);
    ASSERT_FALSE(row.empty()) << feed;
    EXPECT_EQ(textOf(row, "zanBtn"), counter(after)) << row;
  }
}

// The circle-1 post with the most comments, moved to the top of the feed (so a tap reaches it),
// with the demo user's comments on it taken away (so the only delete button is the new comment's).
std::string busiestPostOnTop(Database& db, const std::function<void(const std::string&)>& execute) {
  const std::string mid = db.value(
      "SELECT m.id FROM messages m JOIN comments c ON c.message_id = m.id WHERE m.circle_id = 1 "
      "GROUP BY m.id ORDER BY COUNT(*) DESC LIMIT 1");
  execute("UPDATE messages SET time = (SELECT MAX(time) FROM messages) + 60 WHERE id = " + mid);
  execute("DELETE FROM comments WHERE message_id = " + mid + " AND user_id = " + std::to_string(kDemoUser));
  return mid;
}

TEST_F(CircleE2ETest, PostPageCountsPagesCommentsAndDeletesTheOwnComment) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string mid = busiestPostOnTop(db, [&](const std::string& sql) { execute(sql); });
  const std::string comments = db.value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid);
  ASSERT_GT(std::stoi(comments), 20) << "three pages of comments";
  const std::string praisers = db.value("SELECT COUNT(*) FROM praises WHERE message_id = " + mid);
  const std::string post = shownText(db.value("SELECT content FROM messages WHERE id = " + mid));
  const std::string demoName = db.value("SELECT user_name FROM users WHERE id = " + std::to_string(kDemoUser));
  auto nthComment = [&](int k) {
    return db.value("SELECT content FROM comments WHERE message_id = " + mid + " ORDER BY time, id LIMIT 1 OFFSET " +
                    std::to_string(k));
  };
  // Upward drags on the list, above the keyboard; each waits for what the footer asked.
  const std::string toEnd = repeat("swipe 187 380 187 80\nwait 1\nwait-idle 10\n", 5);
  const std::string text = "加油&=#+";
  const std::string shot = (tmp / "comment.png").string();
  // The last comment, someone else's, stays at the end of the list once the new one is gone.
  const std::string last = shownText(nthComment(std::stoi(comments) - 1));
  const std::string lastAuthor = db.value("SELECT user_id FROM comments WHERE message_id = " + mid +
                                          " ORDER BY time DESC, id DESC LIMIT 1");

  // The new comment is deleted within the run: its stored form is read while the app runs.
  const std::string newComment = "SELECT id, content, reply_to FROM comments WHERE message_id = " + mid +
                                 " AND user_id = " + std::to_string(kDemoUser) + " ORDER BY id";
  auto stored = std::async(std::launch::async, [&] {
    Database live(tmp / "server.sqlite");
    std::optional<std::vector<std::string>> row;
    eventually([&] { return bool(row = live.row(newComment, 3)); }, 120s);
    return row;
  });
  AppRun r = run(kToCircle + tapOn(post) + kSettle1s + "dump\n" + toEnd + "dump\n" +
                 "tap #bottomTextView\ntype " + text + "\ntap #emoticonBtn\nwait-for #emotion_[微笑] 10\ntap #emotion_[微笑]\n" +
                 "tap #bottomSendBtn\n" + kSettle1s + toEnd + "dump\nshot " + shot +
                 "\ntap #deletBtn\n" + kSettle + "dump\ntap 确定\n" + kSettle1s + "dump\n" + tapOn(last) + kSettle +
                 "type 好的\ntap #bottomSendBtn\n" + kSettle1s);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 5u);
  auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + std::size_t(i)]; };
  const std::string &opened = mine(0), &paged = mine(1), &sent = mine(2), &asked = mine(3), &after = mine(4);
  ASSERT_TRUE(contains(opened, title("详情"))) << opened;
  EXPECT_EQ(textOf(opened, "praiseLabel"), praisers + "人赞了");
  EXPECT_EQ(textOf(opened, "commentCountLabel"), comments + "条评论");
  // The first page holds ten comments, oldest first; the later pages come at its end.
  EXPECT_TRUE(contains(opened, "\"" + shownText(nthComment(0)) + "\"")) << opened;
  EXPECT_FALSE(contains(opened, "\"" + last + "\"")) << opened;
  EXPECT_TRUE(contains(paged, "\"" + last + "\"")) << paged;
  // Others' comments carry no delete button.
  int others = 0;
  for (const std::string* dump : {&opened, &paged})
    for (const auto& cell : blocksOf(*dump, "QVCommentCell")) {
      EXPECT_FALSE(contains(cell, "#deletBtn")) << cell;
      ++others;
    }
  EXPECT_GT(others, 0) << opened;

  // Stored in code form with its characters intact; at the end of the list with its picture and
  // the delete button.
  const auto comment = stored.get();
  ASSERT_TRUE(comment) << "the comment never reached the server";
  EXPECT_EQ((*comment)[1], text + "[微笑]");
  EXPECT_EQ((*comment)[2], "-1");
  const std::string own = blockShowing(blocksOf(sent, "QVCommentCell"), "cmtContentLabel", text + "\xEF\xBF\xBC");
  ASSERT_FALSE(own.empty()) << sent;
  EXPECT_EQ(textOf(own, "cmtUserNameLabel"), demoName) << own;
  EXPECT_TRUE(contains(own, "#deletBtn")) << own;
  const auto line = framesOf(own, "cmtContentLabel");
  ASSERT_EQ(line.size(), 1u) << own;
  Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  EXPECT_GT(yellowIn(picture, line[0]), 100) << "a yellow face in " << shot;

  // Deleting it asks first, then it is gone in the app and on the server.
  EXPECT_TRUE(contains(asked, "\"确定要删除吗？\"")) << asked;
  EXPECT_FALSE(contains(after, text)) << after;
  EXPECT_FALSE(contains(after, "#deletBtn")) << after;
  // (by its text: the server may give its id to the next comment)
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid + " AND content = '" + text + "[微笑]'"),
            "0");

  // A tap on someone else's comment answers that person.
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid + " AND user_id = " +
                     std::to_string(kDemoUser)),
            "1");
  auto reply = db.row(newComment, 3);
  ASSERT_TRUE(reply) << "no reply stored";
  EXPECT_EQ((*reply)[1], "好的");
  EXPECT_EQ((*reply)[2], lastAuthor);
}

TEST_F(CircleE2ETest, PublishWithTextEmoticonAndTwoPhotosThenDeleteIt) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // Once it shows what the reply says, the page goes back to the feed: the first post's reward
  // covers it for 1.5 s first; a later post's message takes every touch for 1.5 s (on the app's
  // clock) over the feed.
  const std::string rewardGoes = "wait-for #publishBtn 10\n", messageGoes = "wait 1.5\n";
  // The picker lists the bundle's sample photos: the first two.
  auto compose = [&](const std::string& words, const std::string& expected, const std::string& goes) {
    return "tap #publishBtn\n" + kSettle1s + "tap #textView\ntype " + words +
           "\ntap #emoticonBtn\nwait-for #emotion_[微笑] 10\ntap #emotion_[微笑]\ntap #addPhotoCell\n" + kSettle +
           "tap 手机相册选择\n" + kSettle1s +
           "tap #photoPickerCell0\ntap #photoPickerCell1\ntap #photoPickerDone\n" + kSettle1s + "dump\n" +
           "tap 发布\nwait-for \"" + expected + "\" 30\ndump\n" + goes + kSettle + "dump\n";
  };
  const std::string mine = "SELECT id, content, images FROM messages WHERE user_id = " + std::to_string(kDemoUser) +
                           " AND content = ";
  // The second post is deleted within the run: its id is read while the app runs.
  auto second = std::async(std::launch::async, [&] {
    Database live(tmp / "server.sqlite");
    std::optional<std::vector<std::string>> row;
    eventually([&] { return bool(row = live.row(mine + "'再来一条[微笑]'", 3)); }, 120s);
    return row;
  });
  AppRun r = run(kToCircle + compose("今天走了八千步", "每日首次发布动态 +5 金币", rewardGoes) +
                 compose("再来一条", "发布成功", messageGoes) +
                 tapOn("再来一条\xEF\xBF\xBC") + kSettle1s + "tap #deletBtn\n" + kSettle + "dump\ntap 确定\n" + kSettle1s +
                 "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 8u);
  auto step = [&](int i) -> const std::string& { return dumps[dumps.size() - 8 + std::size_t(i)]; };
  const std::string &composed = step(0), &coin = step(1), &feed = step(2), &success = step(4), &again = step(5),
                    &asked = step(6), &after = step(7);
  EXPECT_TRUE(contains(composed, title("发动态"))) << composed;
  EXPECT_TRUE(contains(composed, "#photoCell0")) << composed;
  EXPECT_TRUE(contains(composed, "#photoCell1")) << composed;
  EXPECT_TRUE(contains(feed, title("健康圈"))) << feed;
  // The coin pop-up for the day's first post only; the second has the success text.
  EXPECT_TRUE(contains(coin, "\"每日首次发布动态 +5 金币\"")) << coin;
  EXPECT_FALSE(contains(success, "每日首次发布动态")) << success;
  EXPECT_FALSE(contains(feed, "每日首次发布动态")) << feed;

  // Stored in code form with both photos on the image host.
  auto post = db.row(mine + "'今天走了八千步[微笑]'", 3);
  ASSERT_TRUE(post);
  const std::string images = (*post)[2];
  ASSERT_EQ(count(images, ","), 1u) << images;
  for (const auto& path : {images.substr(0, images.find(',')), images.substr(images.find(',') + 1)}) {
    auto got = httplib::Client("127.0.0.1", port).Get(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(got->status, 200) << path;
  }
  // On top of the feed with a 190 x 90 grid of the two.
  const auto rows = blocksOf(feed, "QVHealthCircleCell");
  ASSERT_FALSE(rows.empty()) << feed;
  EXPECT_EQ(textOf(rows[0], "nameLabel"), db.value("SELECT user_name FROM users WHERE id = " + std::to_string(kDemoUser)));
  EXPECT_EQ(textOf(rows[0], "contentLabel"), "今天走了八千步\xEF\xBF\xBC");
  const auto grid = framesOf(rows[0], "CollectionView");
  ASSERT_EQ(grid.size(), 1u) << rows[0];
  EXPECT_EQ(grid[0].w, 190);
  EXPECT_EQ(grid[0].h, 90);
  EXPECT_EQ(count(rows[0], "#photoViewImage"), 2u) << rows[0];
  const auto top = blocksOf(again, "QVHealthCircleCell");
  ASSERT_FALSE(top.empty()) << again;
  EXPECT_EQ(textOf(top[0], "contentLabel"), "再来一条\xEF\xBF\xBC");

  // Deleted from its page after "确定要删除吗？": gone from the feed and the server, the first kept.
  const auto deleted = second.get();
  ASSERT_TRUE(deleted) << "the second post never reached the server";
  EXPECT_TRUE(contains(asked, "\"确定要删除吗？\"")) << asked;
  EXPECT_TRUE(contains(after, title("健康圈"))) << after;
  EXPECT_FALSE(contains(after, "再来一条")) << after;
  EXPECT_TRUE(contains(after, "\"今天走了八千步\xEF\xBF\xBC\"")) << after;
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM messages WHERE id = " + (*deleted)[0]), "0");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM messages WHERE id = " + (*post)[0]), "1");
}

TEST_F(CircleE2ETest, PosterTrendsTabsTitleEmptyTextAndPraisers) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string mid = busiestPostOnTop(db, [&](const std::string& sql) { execute(sql); });
  const std::string post = shownText(db.value("SELECT content FROM messages WHERE id = " + mid));
  const std::string poster = db.value("SELECT user_id FROM messages WHERE id = " + mid);
  // Older copies of the post, so the poster's list is long enough to scroll the header away.
  for (int k = 1; k <= 4; ++k)
    execute("INSERT INTO messages (circle_id, user_id, content, images, task_info, time) SELECT circle_id, user_id, "
            "content, images, task_info, time - " + std::to_string(k * 86400) + " FROM messages WHERE id = " + mid);
  const std::string posterName = db.value("SELECT user_name FROM users WHERE id = " + poster);
  // Someone who praised the post but never posted.
  const std::string silent = db.value(
      "SELECT u.user_name FROM praises p JOIN users u ON u.id = p.user_id WHERE p.message_id = " + mid +
      " AND NOT EXISTS (SELECT 1 FROM messages m WHERE m.user_id = u.id) LIMIT 1");
  ASSERT_NE(silent, "<no row>");

  AppRun r = run(kToCircle + tapOn(posterName) + kSettle1s + "dump\n" + "swipe 187 600 187 150\n" + kSettle +
                 "dump\ntap #button\n" + kSettle1s + tapOn(post) + kSettle1s + "tap #praiseLabel\n" + kSettle1s +
                 "dump\n" + tapOn(silent) + kSettle1s + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 4u);
  const std::string &trends = dumps[dumps.size() - 4], &scrolled = dumps[dumps.size() - 3],
                    &praisers = dumps[dumps.size() - 2], &empty = dumps.back();

  // One tab for each circle the poster wrote in (as many as the bar shows), the first selected;
  // the header names the poster and the title stays empty until the list is scrolled.
  std::vector<std::string> circles;
  for (int i = 0;; ++i) {
    auto c = db.row("SELECT DISTINCT c.name FROM messages m JOIN circles c ON c.id = m.circle_id WHERE m.user_id = " +
                        poster + " ORDER BY c.name LIMIT 1 OFFSET " + std::to_string(i),
                    1);
    if (!c) break;
    circles.push_back((*c)[0]);
  }
  ASSERT_GE(circles.size(), 2u);
  const auto bars = blocksOf(trends, "ScrollView #titlesScrollView");
  ASSERT_EQ(bars.size(), 1u) << trends;
  std::vector<std::string> tabs;
  const std::regex tab(R"re(Button \([-0-9.]+,[-0-9.]+,100,40\) "([^"]*)")re");
  for (std::sregex_iterator it(bars[0].begin(), bars[0].end(), tab), end; it != end; ++it) tabs.push_back((*it)[1]);
  std::sort(tabs.begin(), tabs.end());
  EXPECT_EQ(tabs, circles) << bars[0];
  EXPECT_EQ(textOf(trends, "userNameLabel"), posterName);
  EXPECT_FALSE(contains(trends, title("TA的动态"))) << trends;
  EXPECT_TRUE(contains(scrolled, title("TA的动态"))) << scrolled;

  // The praisers strip opens "赞" with the praisers; one who never posted has the empty text.
  EXPECT_TRUE(contains(praisers, title("赞"))) << praisers;
  EXPECT_TRUE(contains(praisers, "\"" + silent + "\"")) << praisers;
  EXPECT_EQ(textOf(empty, "userNameLabel"), silent) << empty;
  EXPECT_TRUE(contains(empty, "\"TA还没有发布过健康动态 ~\"")) << empty;
}

// Failed loads say so and are tried again in place: the circle list and a post's first page by a
// tap on "点击重试" under what failed, a feed by a pull.
TEST_F(CircleE2ETest, FailedLoadsSaySoAndAreTriedAgainInPlace) {
  const std::string circles = "/rest/3.0/message/circle/", feed = "/rest/3.0/message/",
                    less = "/rest/3.0/message/detail/less/";
  // The first circle list, the feed's second page request (the pull) and the first post page fail
  // as behind a gateway whose server is gone.
  FaultProxy proxy("127.0.0.1", port);
  ASSERT_TRUE(proxy.listening());
  const FaultProxy::Fault gone{FaultProxy::Action::Fail};
  proxy.setRule(FaultProxy::numbered({{"GET", circles, {1}, gone}, {"GET", feed, {2}, gone}, {"GET", less, {1}, gone}}));
  appServer = proxy.baseUrl();
  const std::string retry = "点击重试";
  // The failure message blocks taps while it shows; nothing is in flight meanwhile.
  const std::string pastMessage = "wait 3\n" + kSettle;
  AppRun r = run(kSignInDemoUser + kPastSignInMessage + kSettle + "tap 圈子\nwait-for " + retry + " 15\n" +
                 pastMessage + "dump\n" + tapOn(retry) + "wait-for #contentLabel 15\n" + kSettle + "dump\n" +
                 "swipe 187 300 187 600\nwait-for 您的网络不给力 15\ndump\n" + pastMessage +
                 "tap #contentLabel\nwait-for " + retry + " 15\n" + pastMessage + "dump\n" + tapOn(retry) +
                 kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 5u);
  const auto mine = [&](int i) -> const std::string& { return dumps[dumps.size() - 5 + std::size_t(i)]; };
  const std::string &failed = mine(0), &loaded = mine(1), &pulled = mine(2), &postFailed = mine(3),
                    &postLoaded = mine(4);
  EXPECT_TRUE(contains(failed, "\"" + retry + "\"")) << failed;
  EXPECT_TRUE(contains(failed, "\"您的网络不给力\"")) << "the screen keeps saying what failed";
  EXPECT_FALSE(contains(failed, "#titleButton0")) << failed;
  EXPECT_TRUE(contains(loaded, "#titleButton0")) << loaded;
  EXPECT_TRUE(contains(loaded, "#contentLabel")) << loaded;
  EXPECT_FALSE(contains(loaded, "\"" + retry + "\"")) << loaded;
  EXPECT_EQ(proxy.calls("GET", circles).size(), 2u);
  // A failed pull keeps the rows and says so.
  EXPECT_TRUE(contains(pulled, "#contentLabel")) << pulled;
  EXPECT_GE(proxy.calls("GET", feed).size(), 2u);
  EXPECT_TRUE(contains(postFailed, title("详情"))) << postFailed;
  EXPECT_TRUE(contains(postFailed, "\"" + retry + "\"")) << postFailed;
  EXPECT_TRUE(contains(postFailed, "\"网络不给力...\"")) << postFailed;
  EXPECT_FALSE(contains(postLoaded, "\"" + retry + "\"")) << postLoaded;
  EXPECT_TRUE(contains(postLoaded, "人赞了") || contains(postLoaded, "条评论")) << postLoaded;
  EXPECT_EQ(proxy.calls("GET", less).size(), 2u);
}

}  // namespace
