// A comment sent from far down a post page, walked on the real clock of both programs: the page
// then shows the comment above the input bar and the post above its comments, counted with it.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::shownOf;
using screen::textOf;
using screen::title;

class CommentWalkE2ETest : public AppE2ETest {
 protected:
  CommentWalkE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
};

// A tap on the view showing exactly this text, quoted so digits or "#" stay a text.
std::string tapOnShown(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "tap \"" + quoted + "\"\n";
}

TEST_F(CommentWalkE2ETest, ACommentSentFarDownThePostShowsAboveTheInputBarAndCounts) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  // The post with the most comments (three pages), first in circle 1's feed.
  const std::string mid = db.value(
      "SELECT m.id FROM messages m JOIN comments c ON c.message_id = m.id WHERE m.circle_id = 1 "
      "GROUP BY m.id ORDER BY COUNT(*) DESC LIMIT 1");
  execute("UPDATE messages SET time = (SELECT MAX(time) FROM messages) + 60 WHERE id = " + mid);
  const int before = std::stoi(db.value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid));
  ASSERT_GT(before, 20);
  // How the post's text reads on screen: each emoticon is a picture (U+FFFC).
  const std::string post = std::regex_replace(db.value("SELECT content FROM messages WHERE id = " + mid),
                                              std::regex(R"(\[[^\[\]]+\])"), "\xEF\xBF\xBC");
  const std::string demoName = db.value("SELECT user_name FROM users WHERE id = " + std::to_string(kDemoUser));
  const std::string text = "晚霞真美，明天一起走";

  // Down the comments page by page until the footer says there are no more; the swipes' glide
  // and the list's slide after sending have no condition to wait for, hence the short waits.
  const std::string toTheEnd =
      repeat("swipe 187 500 187 120\nwait 0.5\nwait-idle 10\n", 12) + "wait-for 已经全部加载完毕 15\n";
  const std::string toTheTop = repeat("swipe 187 150 187 600\nwait 0.5\n", 12) + "wait-for #contentLabel 15\nwait 1\n";
  // "登录成功" holds the screen for its fixed time, and a tap on the feed while its refresh
  // header still slides away only stops the slide: nothing to wait for but those times.
  AppRun r = app("home", kSignInDemoUser + "wait 2\nwait-idle 15\ntap 圈子\nwait-for #contentLabel 15\n" +
                             kSettle1s +
                             tapOnShown(post) + "wait-for 详情 15\nwait-idle 15\nwait-for #commentCountLabel 15\n" +
                             toTheEnd + "dump\ntap #bottomTextView\ntype " + text + "\ntap #bottomSendBtn\n" +
                             "wait-idle 15\nwait-for " + text + " 15\nwait-idle 15\nwait 1\ndump\nshot " +
                             (tmp / "sent.png").string() + "\n" + toTheTop + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 3000));
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 3u);
  const std::string &scrolled = dumps[dumps.size() - 3], &sent = dumps[dumps.size() - 2], &top = dumps.back();
  ASSERT_TRUE(contains(scrolled, title("详情"))) << scrolled;
  ASSERT_FALSE(contains(scrolled, "\"" + post + "\"")) << "the post is scrolled away: " << scrolled;

  // Stored once, as a plain comment by the demo user.
  auto stored = db.row("SELECT content, reply_to FROM comments WHERE message_id = " + mid + " AND user_id = " +
                           std::to_string(kDemoUser) + " ORDER BY id DESC LIMIT 1",
                       2);
  ASSERT_TRUE(stored) << "the comment never reached the server";
  EXPECT_EQ((*stored)[0], text);
  EXPECT_EQ((*stored)[1], "-1");
  EXPECT_EQ(std::stoi(db.value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid)), before + 1);
  const std::string counted = std::to_string(before + 1);

  // After sending: the new comment, name and text, between the count under the navigation bar
  // and the input bar.
  const auto table = shownOf(sent, "tableview");
  const auto bar = shownOf(sent, "navigationBar");
  ASSERT_EQ(table.size(), 1u) << sent;
  ASSERT_EQ(bar.size(), 1u) << sent;
  const double barBottom = table[0].frame.y + table[0].frame.h;
  const double listTop = bar[0].frame.y + bar[0].frame.h + 30;  // below the count view
  EXPECT_EQ(textOf(sent, "commentCountLabel"), counted + "条评论") << sent;
  const auto texts = shownOf(sent, "cmtContentLabel");
  const auto names = shownOf(sent, "cmtUserNameLabel");
  ASSERT_FALSE(texts.empty()) << "an empty list: " << sent;
  const auto mine = std::find_if(texts.begin(), texts.end(), [&](const auto& v) { return v.text == text; });
  ASSERT_NE(mine, texts.end()) << sent;
  EXPECT_EQ(mine->frame.y, texts.back().frame.y) << "the last comment";
  EXPECT_GE(mine->frame.y, listTop) << sent;
  EXPECT_LE(mine->frame.y + mine->frame.h, barBottom) << "above the input bar: " << sent;
  // Its row's name sits just above its text.
  const auto name =
      std::find_if(names.rbegin(), names.rend(), [&](const auto& v) { return v.frame.y < mine->frame.y; });
  ASSERT_NE(name, names.rend()) << sent;
  EXPECT_EQ(name->text, demoName);
  EXPECT_GE(name->frame.y, listTop) << sent;
  Picture picture(tmp / "sent.png");
  ASSERT_TRUE(picture.ok());
  // Dark text pixels where the comment's text is drawn (the shot at scale 2).
  const auto& f = mine->frame;
  EXPECT_GT(picture.count(int(2 * f.x), int(2 * f.y), int(2 * (f.x + f.w)), int(2 * (f.y + f.h)),
                          [](int red, int green, int blue) { return red < 100 && green < 100 && blue < 100; }),
            200)
      << "the text drawn in " << (tmp / "sent.png");

  // Back at the top, the post heads the page, its comment button counting the new comment too.
  EXPECT_TRUE(contains(top, "\"" + post + "\"")) << top;
  EXPECT_EQ(textOf(top, "commentBtn"), "(" + counted + ")") << top;
}

}  // namespace
