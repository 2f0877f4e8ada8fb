// Writes whose reply is lost after the server stored them, through the fault proxy, on the real
// programs: the app says it failed, the user sends again, and the server holds one copy while the
// screen shows the write done.
#include "E2ESupport.h"

#include <atomic>
#include <memory>

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::shownOf;
using screen::textOf;

class LostReplyE2ETest : public ProxiedAppE2ETest {
 protected:
  // Drops the reply of the first write whose path contains `part`; everything else passes.
  void dropFirstWrite(const std::string& part) {
    proxy->setRule(FaultProxy::writes({FaultProxy::Action::Drop}, 1, part));
  }
};

class LostCommentE2ETest : public LostReplyE2ETest {
 protected:
  struct Post {
    std::string mid;
    std::string text;  // as its cell shows it: each emoticon one object character
    int comments = 0;
  };
  // The post with the most comments (its page then shows their count), made first in circle 1's feed.
  Post commentedPostFirst() {
    Post p;
    p.mid = db->value(
        "SELECT m.id FROM messages m JOIN comments c ON c.message_id = m.id WHERE m.circle_id = 1 "
        "GROUP BY m.id ORDER BY COUNT(*) DESC LIMIT 1");
    execute("UPDATE messages SET time = (SELECT MAX(time) FROM messages) + 60 WHERE id = " + p.mid);
    p.text = std::regex_replace(db->value("SELECT content FROM messages WHERE id = " + p.mid),
                                std::regex(R"(\[[^\[\]]+\])"), "\xEF\xBF\xBC");
    p.comments = std::stoi(db->value("SELECT COUNT(*) FROM comments WHERE message_id = " + p.mid));
    return p;
  }
};

// 999 characters of Chinese (the server takes 1,000): about 27 KB once escaped in the request line.
std::string longComment() {
  const std::string words = "晚霞真美明天一起走好";  // ten characters
  std::string text;
  for (int i = 0; i < 99; ++i) text += words;
  return text + "吗";
}

TEST_F(LostCommentE2ETest, ALongCommentWhoseReplyIsLostIsStoredOnceAndShownSentAfterTheRetry) {
  dropFirstWrite("/message/comment/");

  const auto [mid, post, before] = commentedPostFirst();
  const std::string text = longComment();

  // The failure message holds the screen (its mask takes taps) for its fixed time: nothing to
  // wait for but that time.
  AppRun r = app("home", kSignInDemoUser + "wait 2\nwait-idle 15\ntap 圈子\nwait-for #contentLabel 15\n" + kSettle1s +
                             "tap \"" + post + "\"\nwait-for 详情 15\nwait-idle 15\nwait-for #commentCountLabel 15\n" +
                             "tap #bottomTextView\ntype " + text + "\ntap #bottomSendBtn\nwait-for 网络不给力 20\n" +
                             "wait-idle 15\ndump\nwait 3\nwait-still 15\ntap #bottomSendBtn\nwait-idle 15\n" +
                             "wait-for #commentCountLabel 15\nwait 1\nwait-still 15\ndump\n");
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 3000));
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &failed = dumps[dumps.size() - 2], &sent = dumps.back();

  EXPECT_EQ(proxy->count("POST", "/message/comment/"), 2u) << "the send and the user's retry, nothing more";
  EXPECT_EQ(db->value("SELECT COUNT(*) FROM comments WHERE user_id = " + std::to_string(kDemoUser) +
                     " AND content = '" + text + "'"),
            "1");
  EXPECT_EQ(std::stoi(db->value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid)), before + 1);
  // Failed first: the draft is kept. Then sent: counted, the draft gone, no failure shown.
  EXPECT_EQ(textOf(failed, "commentCountLabel"), std::to_string(before) + "条评论") << failed;
  EXPECT_EQ(textOf(sent, "commentCountLabel"), std::to_string(before + 1) + "条评论") << sent;
  EXPECT_FALSE(contains(sent, "网络不给力")) << sent;
  EXPECT_FALSE(contains(textOf(sent, "bottomTextView"), "晚霞")) << sent;
}

// The same comment sent again after the app restarted is the same submission: its request id was
// kept in the home.
TEST_F(LostCommentE2ETest, ACommentWhoseReplyIsLostIsStoredOnceWhenSentAgainAfterARestart) {
  dropFirstWrite("/message/comment/");
  const auto [mid, post, before] = commentedPostFirst();
  const std::string text = "重启之后再发一次";
  const std::string toThePost = "tap 圈子\nwait-for #contentLabel 15\n" + kSettle1s + "tap \"" + post +
                                "\"\nwait-for 详情 15\nwait-idle 15\nwait-for #commentCountLabel 15\n" +
                                "tap #bottomTextView\ntype " + text + "\ntap #bottomSendBtn\n";

  AppRun first = app("home", kSignInDemoUser + "wait 2\nwait-idle 15\n" + toThePost + "wait-for 网络不给力 20\nwait-idle 15\n");
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string stored = "SELECT COUNT(*) FROM comments WHERE message_id = " + mid + " AND content = '" + text + "'";
  EXPECT_EQ(db->value(stored), "1") << "the server had it; its reply was lost";

  AppRun again = app("home", "wait-for 健走 30\nwait 2\nwait-idle 15\n" + toThePost +
                                 "wait-idle 15\nwait-for #commentCountLabel 15\nwait 1\nwait-still 15\ndump\n");
  ASSERT_EQ(again.code, 0) << again.err;
  const std::string sent = dumpsOf(again.out).back();
  EXPECT_EQ(proxy->count("POST", "/message/comment/"), 2u);
  EXPECT_EQ(db->value(stored), "1");
  EXPECT_EQ(std::stoi(db->value("SELECT COUNT(*) FROM comments WHERE message_id = " + mid)), before + 1);
  EXPECT_FALSE(contains(sent, "网络不给力")) << sent;
  EXPECT_FALSE(contains(textOf(sent, "bottomTextView"), "重启")) << "sent: the draft is gone";
}

const char* kLostServerClock = "2026-03-04 09:00";
const std::string kLostDrag = "swipe 187 550 187 250\nwait 6\n";
const std::string kLostTapIn = "tap #unPunchCardView\n";

class LostCheckInE2ETest : public LostReplyE2ETest {
 protected:
  LostCheckInE2ETest() { serverArgs = {"--clock", kLostServerClock}; }
};

TEST_F(LostCheckInE2ETest, ACheckInWhoseReplyIsLostIsStoredOnceAndShownDoneAfterTheRetry) {
  dropFirstWrite("/task/bool/data/");

  // Snacks: one check-in a day. The failure message shows for its time on the app's clock.
  AppRun r = app("home",
                 kSignInDemoUser + kHomeReady + kLostDrag + kLostDrag + "tap 少吃零食\nwait 1\nwait-idle 10\nwait 1\n" + kLostTapIn +
                     "wait-for 打卡失败 20\nwait-idle 10\ndump\nwait 3\nwait-still 10\n" + kLostTapIn +
                     "wait-for 成功打卡 20\nwait-idle 10\nwait 1\ndump\n",
                 {"--clock", "2026-03-04 09:00"});
  ASSERT_EQ(r.code, 0) << r.err << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 3000));
  const auto dumps = dumpsOf(r.out);
  ASSERT_GE(dumps.size(), 2u);
  const std::string &failed = dumps[dumps.size() - 2], &done = dumps.back();
  EXPECT_TRUE(contains(failed, "#unPunchCardView")) << failed;
  EXPECT_TRUE(contains(done, "#punchCardView") && !contains(done, "#unPunchCardView")) << done;

  EXPECT_EQ(proxy->count("POST", "/task/bool/data/"), 2u);
  const std::string where = " WHERE user_id = 10001 AND task_id = 3018 AND day = '20260304'";
  EXPECT_EQ(db->value("SELECT COUNT(*) FROM check_ins" + where), "1");
  EXPECT_EQ(db->value("SELECT dv FROM task_days" + where), "1");
}

}  // namespace
