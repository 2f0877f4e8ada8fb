// The health circle over a small world of two circles and a few users: feeds and their cursor,
// counts, the detail and its pages, praises, comments, deleting, publishing and its daily coin,
// notices, a user's circles, the share page and stored text.
#include <functional>
#include <set>

#include "Accounts.h"
#include "ServerHarness.h"
#include "Text.h"

namespace bexo::server::testing {
namespace {

// A signed-in test user: the token sent with calls and the id the server stores for them.
struct User {
  std::string token;
  std::int64_t id = 0;
};

// `n` times `character`. Texts travel in the query, escaped: the longest ones the server takes
// (2,000 four-byte characters) make a request line of about 24 KB, which must reach it.
std::string repeat(std::size_t n, std::string_view character) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += character;
  return text;
}

// Fixture that starts the server without the demo data and inserts its own small world before each
// test.
class Circle : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(false);
    // Circle 2 gets position 0 and so comes first in the circle list; only circle 1 has tasks,
    // each with one target.
    server_->store().transact([](Db& db) {
      db.exec(
          "INSERT INTO circles (id, name, icon, initial, position) VALUES "
          "(1, '健走圈', '/u/c/1.png', 'J', 1), (2, '健康饮食', '/u/c/2.png', 'Y', 0);"
          "INSERT INTO tasks (id, type_id, name, circle_id, position, default_target) VALUES "
          "(3000, 101, '健走', 1, 0, 300001), (3002, 101, '爬楼梯', 1, 1, 300201);"
          "INSERT INTO targets (id, task_id, group_id, type_id, description, value, unit, coin, remind_time, days, "
          "position) VALUES (300001, 3000, 30001, 1001, '每天走6000步', '6000', '步', 5, '21:00', '1111111', 0),"
          "(300201, 3002, 30021, 1002, '每天爬10层楼', '10', '层', 5, '18:00', '1111100', 0);");
      // Ten image rows, /u/p/1.png to /u/p/10.png, so posts can cite existing pictures; a path
      // without a row is refused on publishing.
      for (int n = 1; n <= 10; ++n) {
        db.query("INSERT INTO images (path, content_type, data, time) VALUES (?, 'image/png', 'x', 0)",
                 "/u/p/" + std::to_string(n) + ".png")
            .run();
      }
    });
    alice = user("13900000001", "爱丽丝");
    bob = user("13900000002", "鲍勃");
    carol = user("13900000003", "卡罗尔");
  }

  // Braces evaluate left to right, so the token is fetched before the id is looked up by phone;
  // the name, sex and portrait set here are what feed, detail and notice replies are compared
  // with.
  User user(const std::string& phone, const std::string& name) {
    User u{tokenFor(phone), scalar("SELECT id FROM users WHERE phone = ?", phone)};
    server_->store().transact([&](Db& db) {
      db.query("UPDATE users SET user_name = ?, sex = '1', portrait = ? WHERE id = ?", name,
               "/u/head/" + phone + ".png", u.id)
          .run();
    });
    return u;
  }

  nlohmann::json call(const std::string& method, const std::string& path, const User& u, Params params) {
    params["token"] = u.token;
    return api(method, "/rest/3.0/message/" + path, params);
  }
  nlohmann::json publish(const User& u, const std::string& circle, const std::string& text,
                         const std::string& images = "", const std::string& taskInfo = "[]") {
    // The default `task_info` of "[]" means no task tags; a post's text and images may each be
    // empty.
    return call("POST", "", u, {{"circle_id", circle}, {"message", text}, {"images", images}, {"task_info", taskInfo}});
  }
  std::int64_t publishOk(const User& u, const std::string& circle, const std::string& text,
                         const std::string& images = "") {
    auto reply = publish(u, circle, text, images);
    EXPECT_EQ(reply["status"], 0) << reply;
    // Returns 0 when the reply has no `mid`, so a failed publish is not also an exception.
    return reply["result"].value("mid", std::int64_t{0});
  }
  nlohmann::json post(const User& viewer, std::int64_t mid, const std::string& circle = "1") {
    return call("GET", "detail/", viewer, {{"circle_id", circle}, {"message_id", std::to_string(mid)}});
  }
  // A replier of "-1" makes a plain comment; any other value names the user being answered.
  nlohmann::json comment(const User& u, std::int64_t mid, const std::string& text, const std::string& replier = "-1") {
    return call("POST", "comment/", u,
                {{"circle_id", "1"}, {"message_id", std::to_string(mid)}, {"comment", text}, {"replier_id", replier}});
  }
  nlohmann::json praise(const std::string& method, const User& u, std::int64_t mid) {
    return call(method, "praise/", u, {{"circle_id", "1"}, {"message_id", std::to_string(mid)}});
  }
  std::vector<std::int64_t> mids(const nlohmann::json& reply) {
    EXPECT_EQ(reply["status"], 0) << reply;
    std::vector<std::int64_t> ids;
    for (const auto& p : reply["result"]) ids.push_back(p["mid"]);
    return ids;
  }
  // Every page of a feed ("" user: the circle's), following the cursor of each page's last post;
  // `beforeNext` runs before each next page is asked for.
  std::vector<std::vector<std::int64_t>> pages(const User& viewer, const std::string& circle, std::int64_t ofUser = 0,
                                               const std::function<void(const nlohmann::json& last)>& beforeNext = {}) {
    // Same cursor walk as the demo fixture, also ending with the empty page; the hook runs after a
    // page arrives and before its cursor is used, so a test can change data between pages.
    std::vector<std::vector<std::int64_t>> all;
    Params params = {{"circle_id", circle}};
    if (ofUser) params["user_id"] = std::to_string(ofUser);
    for (int guard = 0; guard < 10; ++guard) {
      // With a user id the walk uses that user's own feed within the circle instead of the whole
      // circle's.
      auto reply = call("GET", ofUser ? "mine/" : "", viewer, params);
      all.push_back(mids(reply));
      if (reply["result"].empty()) break;
      const auto& last = reply["result"].back();
      if (beforeNext) beforeNext(last);
      params["message_sequence"] = std::to_string(last["mseq"].get<std::int64_t>());
      params["message_id"] = std::to_string(last["mid"].get<std::int64_t>());
    }
    return all;
  }
  std::int64_t count(const std::string& sql) { return scalar(sql); }
  std::int64_t coins(const User& u) { return scalar("SELECT coin FROM users WHERE id = " + std::to_string(u.id)); }

  User alice, bob, carol;
};

TEST_F(Circle, FeedsPageNewestFirstAndACursorWhosePostIsGoneStillPages) {
  std::vector<std::int64_t> posted;  // oldest first
  for (int n = 0; n < 24; ++n) {
    // Posts 4, 9, 14 and 19 get the same time as the one before, so the expected order must hold
    // even where times tie.
    if (n % 5 != 4) now_ += 60;  // every fifth post shares its second with the one before
    // Bob writes posts 0, 3, …, 21 (eight in all); the rest are alice's.
    posted.push_back(publishOk(n % 3 == 0 ? bob : alice, "1", "第" + std::to_string(n) + "条"));
  }
  // The circle 2 post must appear in neither circle 1 feed below.
  publishOk(alice, "2", "另一个圈子");
  std::vector<std::int64_t> newestFirst(posted.rbegin(), posted.rend());

  // The first page's last post is deleted before the second page is asked for.
  bool deleted = false;
  // Only the first call deletes: it removes the first page's last post (the tenth newest), whose
  // cursor must still lead to the second page.
  auto feed = pages(carol, "1", 0, [&](const nlohmann::json& last) {
    if (deleted) return;
    deleted = true;
    // The deleter is the post's author, taken from its `pid`.
    const User& author = last["pid"] == bob.id ? bob : alice;
    ASSERT_EQ(call("DELETE", "", author,
                   {{"circle_id", "1"},
                    {"publisher_id", std::to_string(author.id)},
                    {"message_sequence", std::to_string(last["mseq"].get<std::int64_t>())},
                    {"message_id", std::to_string(last["mid"].get<std::int64_t>())}})["status"],
              0);
  });
  // 24 posts make pages of 10, 10 and 4, then an empty page; the deleted post stays in the first
  // page, which was fetched before it went.
  ASSERT_EQ(feed.size(), 4u);
  EXPECT_EQ(feed[0], std::vector<std::int64_t>(newestFirst.begin(), newestFirst.begin() + 10));
  EXPECT_EQ(feed[1], std::vector<std::int64_t>(newestFirst.begin() + 10, newestFirst.begin() + 20));
  EXPECT_EQ(feed[2], std::vector<std::int64_t>(newestFirst.begin() + 20, newestFirst.end()));
  EXPECT_TRUE(feed[3].empty());

  // One user's posts in the circle page the same way.
  std::vector<std::int64_t> bobs;
  // Inserting at the front turns bob's posts, oldest first, into newest first; all eight fit on
  // one page.
  for (std::size_t n = 0; n < posted.size(); n += 3) bobs.insert(bobs.begin(), posted[n]);
  auto mine = pages(alice, "1", bob.id);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], bobs);
  EXPECT_TRUE(mine[1].empty());
  EXPECT_TRUE(pages(alice, "2", bob.id)[0].empty());
}

TEST_F(Circle, BadIdsUnknownRecordsAndHalfCursorsAreRefused) {
  std::int64_t mid = publishOk(alice, "1", "你好");
  std::string m = std::to_string(mid);
  std::int64_t cid = comment(bob, mid, "评论")["result"]["cid"];
  // Row counts before the refused calls, e.g. "1/0/1" for one comment, no praises and one message;
  // none of the cases may change them.
  std::string before = std::to_string(count("SELECT COUNT(*) FROM comments")) + "/" +
                       std::to_string(count("SELECT COUNT(*) FROM praises")) + "/" +
                       std::to_string(count("SELECT COUNT(*) FROM messages"));
  // Each case is sent as alice and must be refused with its status and a non-empty message: a
  // sequence without an id, or an id without a sequence, counts as a bad cursor.
  const struct {
    const char *method, *path;
    Params params;
    int status;
  } cases[] = {
      {"GET", "", {{"circle_id", "x1"}}, 470101},
      {"GET", "", {{"circle_id", "9"}}, 470101},
      {"GET", "", {{"circle_id", "1"}, {"message_id", m}}, 470113},
      {"GET", "", {{"circle_id", "1"}, {"message_sequence", "1"}, {"message_id", "-3"}}, 470113},
      {"GET", "mine/", {{"circle_id", "1"}, {"user_id", "abc"}}, 470104},
      {"GET", "mine/", {{"circle_id", "1"}, {"user_id", "99999"}}, 470104},
      {"GET", "circle/mine/", {{"user_id", ""}}, 470104},
      {"GET", "detail/", {{"circle_id", "2"}, {"message_id", m}}, 470102},
      {"GET", "detail/less/", {{"circle_id", "1"}, {"message_id", "1e3"}}, 470102},
      {"GET", "comment/", {{"circle_id", "1"}, {"message_id", m}, {"pn", "one"}}, 470113},
      {"GET", "praise/", {{"message_id", "77"}, {"pn", "0"}}, 470102},
      {"GET", "praise/", {{"message_id", m}, {"pn", ""}}, 470113},
      {"POST", "praise/", {{"circle_id", "2"}, {"message_id", m}}, 470102},
      {"DELETE", "praise/", {{"circle_id", "x"}, {"message_id", m}}, 470101},
      {"POST", "comment/", {{"circle_id", "1"}, {"message_id", "77"}, {"comment", "a"}, {"replier_id", "-1"}}, 470102},
      {"DELETE", "comment/", {{"message_id", m}, {"commenter_id", "1"}, {"comment_id", "x"}}, 470103},
      {"DELETE",
       "comment/",
       {{"message_id", "77"}, {"commenter_id", "1"}, {"comment_id", std::to_string(cid)}},
       470102},
      {"DELETE", "", {{"circle_id", "1"}, {"message_id", "77"}}, 470102},
      {"DELETE", "", {{"circle_id", "2"}, {"message_id", m}}, 470102},
  };
  for (const auto& c : cases) {
    auto reply = call(c.method, c.path, alice, c.params);
    EXPECT_EQ(reply["status"], c.status) << c.method << " " << c.path << " " << reply;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty()) << c.path;
  }
  EXPECT_EQ(std::to_string(count("SELECT COUNT(*) FROM comments")) + "/" +
                std::to_string(count("SELECT COUNT(*) FROM praises")) + "/" +
                std::to_string(count("SELECT COUNT(*) FROM messages")),
            before);
}

TEST_F(Circle, PostRecordsCountTheirCommentsAndPraisesAndShowTheAskersPraise) {
  std::int64_t mid = publishOk(alice, "1", "晚饭后走一走[微笑]", "/u/p/1.png,/u/p/2.png");
  // A photo-only post tagged with a task, published second, so it is first in the newest-first
  // feed and the text post is second.
  auto tagged =
      publish(alice, "1", "", "/u/p/3.png", R"([{"tid":3000,"tn":"健走","tgid":300001,"tgd":"每天走6000步"}])");
  ASSERT_EQ(tagged["status"], 0) << tagged;
  ASSERT_EQ(praise("POST", bob, mid)["status"], 0);
  ASSERT_EQ(praise("POST", carol, mid)["status"], 0);
  ASSERT_EQ(comment(bob, mid, "一")["status"], 0);
  ASSERT_EQ(comment(carol, mid, "二")["status"], 0);
  // A reply is also a comment, so the post ends with three.
  ASSERT_EQ(comment(bob, mid, "三", std::to_string(carol.id))["status"], 0);

  // Bob has praised the post, so `hp` is 1 for him; `de` is 1 only for alice, its author.
  const struct {
    const User* viewer;
    int hp, de;
  } views[] = {{&bob, 1, 0}, {&alice, 0, 1}};
  for (const auto& v : views) {
    auto feed = call("GET", "", *v.viewer, {{"circle_id", "1"}});
    ASSERT_EQ(feed["result"].size(), 2u);
    const auto& p = feed["result"][1];
    EXPECT_EQ(p["mid"], mid);
    EXPECT_EQ(p["pc"], 2);
    EXPECT_EQ(p["cc"], 3);
    EXPECT_EQ(p["hp"], v.hp);
    EXPECT_EQ(p["de"], v.de);
    EXPECT_EQ(p["pt"], "201605070800");  // Beijing time of the harness's clock
    EXPECT_EQ(p["pid"], alice.id);
    EXPECT_EQ(p["pn"], "爱丽丝");
    EXPECT_EQ(p["pp"], "/u/head/13900000001.png");
    EXPECT_EQ(p["psex"], 1);
    EXPECT_EQ(p["cid"], 1);
    EXPECT_EQ(p["m"], "晚饭后走一走[微笑]");
    EXPECT_EQ(p["i"], "/u/p/1.png,/u/p/2.png");
    // A post published with "[]" as its task info comes back with an empty array.
    EXPECT_EQ(p["ti"], nlohmann::json::array());
    EXPECT_TRUE(p["mseq"].is_number_integer());
    const auto& photoOnly = feed["result"][0];
    EXPECT_EQ(photoOnly["m"], "");
    EXPECT_EQ(photoOnly["ti"][0]["tgd"], "每天走6000步");
    EXPECT_EQ(photoOnly["pc"], 0);
    EXPECT_EQ(photoOnly["cc"], 0);
  }
}

TEST_F(Circle, DetailCarriesTheFirstTenCommentsAndEveryPraiserAndPagesGiveTheRest) {
  std::int64_t mid = publishOk(alice, "1", "一起走");
  std::vector<User> praisers = {bob, carol};
  // Nine more users, phones 13900000014 to 13900000022, make eleven praisers with bob and carol.
  for (int n = 4; n <= 12; ++n)
    praisers.push_back(user("139000000" + std::to_string(10 + n), "用户" + std::to_string(n)));
  for (std::size_t n = 0; n < praisers.size(); ++n) {
    // Each praise and comment is a minute after the last, so their orders are fixed by time.
    now_ += 60;
    ASSERT_EQ(praise("POST", praisers[n], mid)["status"], 0);
  }
  for (int n = 0; n < 25; ++n) {
    now_ += 60;
    // Even-numbered comments are carol's and odd ones bob's, so the first comment is carol's.
    ASSERT_EQ(comment(n % 2 ? bob : carol, mid, "评论" + std::to_string(n))["status"], 0);
  }
  auto texts = [](const nlohmann::json& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c["com"]);
    return out;
  };
  auto expected = [](int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n < to; ++n) out.push_back("评论" + std::to_string(n));
    return out;
  };

  auto detail = post(bob, mid);
  ASSERT_EQ(detail["status"], 0) << detail;
  EXPECT_EQ(detail["result"]["message"]["pc"], 11);
  EXPECT_EQ(detail["result"]["message"]["hp"], 1);
  EXPECT_EQ(detail["result"]["message"]["cc"], 25);
  // Comments are oldest first and praisers newest first: the detail shows 评论0–评论9, and praiser 0
  // is the last to praise while praiser 10 is bob.
  EXPECT_EQ(texts(detail["result"]["comments"]), expected(0, 10));
  ASSERT_EQ(detail["result"]["praisers"].size(), 11u);
  EXPECT_EQ(detail["result"]["praisers"][0]["perid"], praisers.back().id) << "newest first";
  EXPECT_EQ(detail["result"]["praisers"][10]["perid"], bob.id);
  const auto& c = detail["result"]["comments"][0];
  EXPECT_EQ(c["cerid"], carol.id);
  EXPECT_EQ(c["cern"], "卡罗尔");
  EXPECT_EQ(c["cerp"], "/u/head/13900000003.png");
  EXPECT_EQ(c["cersex"], 1);
  EXPECT_EQ(c["rid"], -1);
  EXPECT_EQ(c["rn"], "");
  // Comment times are twelve characters, the same shape as the post time "201605070800".
  EXPECT_EQ(c["ct"].get<std::string>().size(), 12u);

  // The shorter detail repeats the comments and praisers but has no post record.
  auto less = call("GET", "detail/less/", bob, {{"circle_id", "1"}, {"message_id", std::to_string(mid)}});
  EXPECT_EQ(less["result"]["comments"], detail["result"]["comments"]);
  EXPECT_EQ(less["result"]["praisers"], detail["result"]["praisers"]);
  EXPECT_FALSE(less["result"].contains("message"));

  const struct {
    const char* pn;
    int from, to;
  } commentPages[] = {{"1", 10, 20}, {"2", 20, 25}, {"3", 0, 0}, {"0", 0, 10}};
  for (const auto& p : commentPages) {
    auto page = call("GET", "comment/", bob, {{"circle_id", "1"}, {"message_id", std::to_string(mid)}, {"pn", p.pn}});
    ASSERT_EQ(page["status"], 0) << page;
    EXPECT_EQ(texts(page["result"]), expected(p.from, p.to)) << "pn " << p.pn;
  }
  const struct {
    const char* pn;
    std::size_t size;
  } praisePages[] = {{"0", 10}, {"1", 1}, {"2", 0}};
  std::set<std::int64_t> seen;
  for (const auto& p : praisePages) {
    auto page = call("GET", "praise/", carol, {{"message_id", std::to_string(mid)}, {"pn", p.pn}});
    ASSERT_EQ(page["status"], 0) << page;
    EXPECT_EQ(page["result"].size(), p.size) << "pn " << p.pn;
    for (const auto& r : page["result"]) {
      seen.insert(r["perid"].get<std::int64_t>());
      EXPECT_EQ(r["pt"].get<std::string>().size(), 12u);
      EXPECT_FALSE(r["pern"].get<std::string>().empty());
    }
  }
  EXPECT_EQ(seen.size(), 11u);
}

// Runs in order: bob's second praise and second withdrawal change nothing; alice's own praise
// counts but makes no notice; withdrawing bob's praise removes his notice, and praising again
// brings one back.
TEST_F(Circle, PraiseAndWithdrawalAreIdempotentPerUser) {
  std::int64_t mid = publishOk(alice, "1", "赞我");
  const struct {
    const char* method;
    const User* who;
    int pc, notices;
  } steps[] = {
      {"POST", &bob, 1, 1},   {"POST", &bob, 1, 1},   {"POST", &carol, 2, 2},   {"POST", &alice, 3, 2},
      {"DELETE", &bob, 2, 1}, {"DELETE", &bob, 2, 1}, {"DELETE", &alice, 1, 1}, {"POST", &bob, 2, 2},
  };
  for (const auto& s : steps) {
    auto reply = praise(s.method, *s.who, mid);
    ASSERT_EQ(reply["status"], 0) << reply;
    EXPECT_EQ(reply["result"]["pc"], s.pc) << s.method;
    EXPECT_EQ(post(*s.who, mid)["result"]["message"]["pc"], s.pc);
    // After POST the acting user has praised (`hp` 1); after DELETE they have not, whatever their
    // previous state.
    EXPECT_EQ(post(*s.who, mid)["result"]["message"]["hp"], std::string(s.method) == "POST" ? 1 : 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM circle_notices WHERE kind = 1"), s.notices) << s.method;
  }
}

TEST_F(Circle, OnlyTheAuthorDeletesAPostOrACommentWhateverTheClaimedIds) {
  std::int64_t mid = publishOk(alice, "1", "我的动态", "/u/p/1.png");
  std::int64_t other = publishOk(bob, "1", "别人的动态");
  std::string m = std::to_string(mid);
  std::int64_t bobs = comment(bob, mid, "鲍勃的评论")["result"]["cid"];
  std::int64_t carols = comment(carol, mid, "卡罗尔的评论")["result"]["cid"];
  ASSERT_EQ(praise("POST", carol, mid)["status"], 0);
  ASSERT_EQ(comment(carol, other, "在别处")["status"], 0);
  // The claimed commenter id is sent separately from the token, so the test can check the server
  // ignores it.
  auto deleteComment = [&](const User& u, std::int64_t cid, std::int64_t claimed) {
    return call("DELETE", "comment/", u,
                {{"message_id", m}, {"commenter_id", std::to_string(claimed)}, {"comment_id", std::to_string(cid)}});
  };
  // Another user's comment, even the post's author's own post, even claiming to be its writer.
  EXPECT_EQ(deleteComment(alice, bobs, bob.id)["status"], 470106);
  EXPECT_EQ(deleteComment(carol, bobs, bob.id)["status"], 470106);
  EXPECT_EQ(post(alice, mid)["result"]["message"]["cc"], 2);
  // Bob deletes his own comment while claiming to be alice; a second attempt finds nothing.
  ASSERT_EQ(deleteComment(bob, bobs, alice.id)["status"], 0);
  EXPECT_EQ(deleteComment(bob, bobs, bob.id)["status"], 470103) << "gone";
  EXPECT_EQ(post(alice, mid)["result"]["message"]["cc"], 1);
  // Deleting a comment also removes the notices that refer to it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM circle_notices WHERE comment_id = " + std::to_string(bobs)), 0);

  // The sequence "1" is sent as it stands; ownership is decided by the token, not by the claimed
  // publisher.
  auto deletePost = [&](const User& u, std::int64_t id, std::int64_t claimed) {
    return call("DELETE", "", u,
                {{"circle_id", "1"},
                 {"publisher_id", std::to_string(claimed)},
                 {"message_sequence", "1"},
                 {"message_id", std::to_string(id)}});
  };
  // Refused whether bob claims to be alice or alice targets bob's post.
  EXPECT_EQ(deletePost(bob, mid, alice.id)["status"], 470105);
  EXPECT_EQ(deletePost(alice, other, alice.id)["status"], 470105);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 2);
  // Alice deletes her own post while claiming to be bob; afterwards its detail reports it as
  // missing.
  ASSERT_EQ(deletePost(alice, mid, bob.id)["status"], 0);
  EXPECT_EQ(post(alice, mid)["status"], 470102);
  // Deleting a post removes its comments, praises and notices, including carol's comment on it.
  for (const char* table : {"comments", "praises", "circle_notices"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE message_id = " + m), 0) << table;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM comments WHERE id = " + std::to_string(carols)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM comments"), 1) << "the other post keeps its comment";
}

TEST_F(Circle, CommentsHaveALengthLimitAndAnswerOnlySomeoneWhoCommented) {
  std::int64_t mid = publishOk(alice, "1", "来评论");
  ASSERT_EQ(comment(bob, mid, "先说一句")["status"], 0);
  // Cases run in order and build on each other: carol's reply to herself is accepted because her
  // earlier comments are stored by then.
  const struct {
    const User* who;
    std::string text, replier;
    int status;
    const char* rn;  // of the stored comment
  } cases[] = {
      {&carol, "", "-1", 470107, nullptr},
      {&carol, repeat(1001, "评"), "-1", 470108, nullptr},
      {&carol, repeat(1001, "a"), "-1", 470108, nullptr},
      {&carol, repeat(999, "评"), "-1", 0, ""},
      {&carol, repeat(1000, "😀"), "-1", 0, ""},
      {&carol, " ", "-1", 0, ""},
      {&carol, "回复", std::to_string(bob.id), 0, "鲍勃"},
      {&carol, "回复自己", std::to_string(carol.id), 0, "卡罗尔"},    // carol has commented by now
      {&bob, "回复作者", std::to_string(alice.id), 470109, nullptr},  // alice has not commented
      {&bob, "回复", "abc", 470109, nullptr},
      {&bob, "回复", "", 470109, nullptr},
      {&bob, "回复", "99999", 470109, nullptr},
  };
  for (const auto& c : cases) {
    std::int64_t before = count("SELECT COUNT(*) FROM comments");
    auto reply = comment(*c.who, mid, c.text, c.replier);
    EXPECT_EQ(reply["status"], c.status) << c.replier << " " << c.text.size() << " " << reply;
    if (c.status != 0) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM comments"), before);
      continue;
    }
    // Bob's comment plus at most six accepted cases stays under ten, so page 0 holds every comment
    // and its last entry is the newest.
    auto all = call("GET", "comment/", alice, {{"circle_id", "1"}, {"message_id", std::to_string(mid)}, {"pn", "0"}});
    const auto& last = all["result"].back();
    EXPECT_EQ(last["cid"], reply["result"]["cid"]);
    EXPECT_EQ(last["com"], c.text);
    EXPECT_EQ(last["rn"], c.rn);
    // `rid` echoes the answered user's id, or -1 for a plain comment.
    EXPECT_EQ(last["rid"], c.replier == "-1" ? -1 : std::stoll(c.replier));
  }
}

TEST_F(Circle, PostsKeepToTheirLimitsAndTheDaysFirstPostEarnsFiveCoins) {
  std::string nine, ten;
  // Builds "/u/p/1.png,…,/u/p/9.png" in `nine` and ",/u/p/10.png" in `ten`, then joins them so
  // `ten` holds ten paths.
  for (int n = 1; n <= 10; ++n) (n <= 9 ? nine : ten) += (n == 1 ? "" : ",") + ("/u/p/" + std::to_string(n) + ".png");
  ten = nine + ten;
  const struct {
    std::string circle, text, images, taskInfo;
    int status;
  } refused[] = {
      {"9", "好", "", "[]", 470101},
      {"", "好", "", "[]", 470101},
      {"1", repeat(2001, "动"), "", "[]", 470110},
      {"1", "", ten, "[]", 470111},
      {"1", "", "/u/p/1.png,/u/nowhere.png", "[]", 470112},
      {"1", "", "/u/p/1.png,,/u/p/2.png", "[]", 470112},
      {"1", "", "", "[]", 400002},
      {"1", "好", "", R"({"tid":3000})", 400002},
  };
  std::int64_t balance = coins(alice);
  for (const auto& r : refused) {
    auto reply = publish(alice, r.circle, r.text, r.images, r.taskInfo);
    EXPECT_EQ(reply["status"], r.status) << r.circle << " " << r.images << " " << reply;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(coins(alice), balance) << "a refused post earns nothing";

  // 2016-05-07 08:00 Beijing time, then to the last second of that day and the first of the next.
  const struct {
    std::int64_t at;
    std::string text, images;
    int coin;
  } accepted[] = {
      {0, repeat(2000, "动"), "", 5}, {60, "", nine, 0},        {120, repeat(2000, "😀"), "", 0},
      {57599, " ", "", 0},           {57600, "[微笑]", "", 5}, {57660, "好", "/u/p/1.png", 0},
  };
  // Offsets from the clock's 08:00 Beijing time: 57599 s is 23:59:59 that day, 57600 s is
  // midnight, which starts the next day, so only the posts at 0 and 57600 earn five coins.
  const std::int64_t start = now_;
  for (const auto& a : accepted) {
    now_ = start + a.at;
    auto reply = publish(alice, "1", a.text, a.images);
    ASSERT_EQ(reply["status"], 0) << reply;
    EXPECT_EQ(reply["result"]["coin"], a.coin) << a.at;
    balance += a.coin;
    EXPECT_EQ(coins(alice), balance) << a.at;
  }
  // Exactly two daily rewards were recorded, both for alice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM coin_records WHERE coin = 5 AND reason = '每日首次发布动态'"), 2);
  // Bob has not posted that day, so his first post earns five coins even after alice's.
  EXPECT_EQ(publish(bob, "1", "鲍勃今天第一条")["result"]["coin"], 5) << "each user has a day of their own";
}

TEST_F(Circle, NoticesTellOfOthersPraisesCommentsAndRepliesNewestFirst) {
  std::int64_t text = publishOk(alice, "1", "有字的动态[微笑]", "/u/p/2.png,/u/p/3.png");
  std::int64_t photo = publishOk(alice, "2", "", "/u/p/4.png");
  const std::function<nlohmann::json()> actions[] = {
      [&] { return praise("POST", bob, text); },
      [&] { return comment(carol, text, "卡罗尔说"); },
      [&] { return comment(bob, text, "回复卡罗尔", std::to_string(carol.id)); },
      [&] { return comment(alice, text, "自己评论"); },                          // nothing for alice
      [&] { return praise("POST", alice, text); },                               // nor this
      [&] { return comment(alice, text, "回复鲍勃", std::to_string(bob.id)); },  // bob is told
      [&] {
        return call("POST", "praise/", carol, {{"circle_id", "2"}, {"message_id", std::to_string(photo)}});
      },
  };
  // Each action is a minute after the previous one, so the newest-first order of notices is fixed.
  for (const auto& act : actions) {
    now_ += 60;
    ASSERT_EQ(act()["status"], 0);
  }

  auto remind = [&](const User& u) {
    auto reply = call("GET", "remind/", u, {});
    EXPECT_EQ(reply["status"], 0) << reply;
    std::vector<std::string> rows;
    for (const auto& n : reply["result"]) {
      rows.push_back(n["rern"].get<std::string>() + " " + n["rs"].get<std::string>() + " " +
                     n["mc"].get<std::string>() + " " + n["mi"].get<std::string>());
    }
    return rows;
  };
  // Alice's own comment and praise make no notice, and bob's reply to carol on her post reaches
  // her as a comment; `mi` is the post's first image, and the photo-only post has an empty `mc`.
  EXPECT_EQ(remind(alice), (std::vector<std::string>{
                               "卡罗尔 赞了你的动态  /u/p/4.png",
                               "鲍勃 评论了你的动态 有字的动态[微笑] /u/p/2.png",
                               "卡罗尔 评论了你的动态 有字的动态[微笑] /u/p/2.png",
                               "鲍勃 赞了你的动态 有字的动态[微笑] /u/p/2.png",
                           }));
  // A reply notifies the answered commenter: carol hears from bob, and bob from alice.
  EXPECT_EQ(remind(carol), (std::vector<std::string>{"鲍勃 回复了你的评论 有字的动态[微笑] /u/p/2.png"}));
  EXPECT_EQ(remind(bob), (std::vector<std::string>{"爱丽丝 回复了你的评论 有字的动态[微笑] /u/p/2.png"}));

  auto first = call("GET", "remind/", alice, {})["result"][0];
  EXPECT_EQ(first["mid"], photo);
  EXPECT_EQ(first["rerid"], carol.id);
  EXPECT_EQ(first["rersex"], 1);
  EXPECT_EQ(first["rerp"], "/u/head/13900000003.png");
  // The photo praise was the seventh action, seven minutes after the 08:00 start.
  EXPECT_EQ(first["rt"], "201605070807");
}

TEST_F(Circle, CirclesCarryTheirTasksAndAUsersCirclesAreThoseThePostsAreIn) {
  auto all = call("GET", "circle/", alice, {});
  ASSERT_EQ(all["status"], 0) << all;
  ASSERT_EQ(all["result"].size(), 2u);
  // Circle 2 is first because of its position 0, although its id is higher.
  EXPECT_EQ(all["result"][0]["cid"], 2) << "in the circles' order";
  const auto& walking = all["result"][1];
  EXPECT_EQ(walking["cn"], "健走圈");
  EXPECT_EQ(walking["image"], "/u/c/1.png");
  EXPECT_EQ(walking["cinitial"], "J");
  // Task ids are joined by commas, and each task carries its target's id and description.
  EXPECT_EQ(walking["tids"], "3000,3002");
  EXPECT_EQ(walking["ti"], nlohmann::json::parse(R"([{"tid":3000,"tn":"健走","tgid":300001,"tgd":"每天走6000步"},
                                                    {"tid":3002,"tn":"爬楼梯","tgid":300201,"tgd":"每天爬10层楼"}])"));
  EXPECT_EQ(all["result"][0]["ti"], nlohmann::json::array());

  publishOk(bob, "1", "一");
  publishOk(bob, "2", "二");
  publishOk(bob, "1", "三");
  publishOk(carol, "1", "四");
  auto circlesOf = [&](const User& u) {
    auto reply = call("GET", "circle/mine/", alice, {{"user_id", std::to_string(u.id)}});
    EXPECT_EQ(reply["status"], 0) << reply;
    std::vector<int> ids;
    for (const auto& c : reply["result"]) ids.push_back(c["cid"]);
    return ids;
  };
  // Circle 2 comes first although bob's first and last posts are both in circle 1, and each circle
  // is listed once.
  EXPECT_EQ(circlesOf(bob), (std::vector<int>{2, 1}));
  EXPECT_EQ(circlesOf(carol), (std::vector<int>{1}));
  EXPECT_TRUE(circlesOf(alice).empty());
  // An unknown user is refused rather than given an empty list.
  EXPECT_EQ(call("GET", "circle/mine/", alice, {{"user_id", "99999"}})["status"], 470104);
}

TEST_F(Circle, SharePageEscapesEveryTextAndSaysWhenThePostIsGone) {
  // A name with HTML in it, so the page title's escaping can be checked.
  server_->store().transact(
      [&](Db& db) { db.query("UPDATE users SET user_name = ? WHERE id = ?", "<i>爱丽丝</i>", alice.id).run(); });
  const std::string text = "<b>x</b> &amp; <span foreground='red'>红</span> \"引号\"";
  std::int64_t mid = publishOk(alice, "1", text, "/u/p/1.png,/u/p/2.png");
  // The share page is fetched without a token.
  auto page = client()->Get(("/rest/3.0/message/detail/share/?circle_id=1&message_id=" + std::to_string(mid)).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string& html = page->body;
  EXPECT_NE(html.find("<title>&lt;i&gt;爱丽丝&lt;/i&gt;的健康动态</title>"), std::string::npos) << html;
  // Text is escaped as it stands: an existing "&amp;" becomes "&amp;amp;", single quotes become
  // "&#39;" and double quotes "&quot;".
  EXPECT_NE(html.find("&lt;b&gt;x&lt;/b&gt; &amp;amp; &lt;span foreground=&#39;red&#39;&gt;红&lt;/span&gt; "
                      "&quot;引号&quot;"),
            std::string::npos)
      << html;
  // None of the raw markup may survive anywhere on the page.
  for (const char* raw : {"<b>", "<i>", "<span foreground", "&amp; <"})
    EXPECT_EQ(html.find(raw), std::string::npos) << raw;
  EXPECT_NE(html.find("src=\"/u/p/2.png\""), std::string::npos);
  EXPECT_NE(html.find("2016-05-07 08:00"), std::string::npos);

  // A wrong circle, an unknown post and empty parameters all give the 404 page with its own title.
  for (const std::string& query : {"circle_id=2&message_id=" + std::to_string(mid),
                                   std::string("circle_id=1&message_id=999"), std::string("circle_id=&message_id=")}) {
    auto missing = client()->Get(("/rest/3.0/message/detail/share/?" + query).c_str());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << query;
    EXPECT_NE(missing->body.find("<title>动态不存在</title>"), std::string::npos);
  }
}

// A NUL or another control character never reaches a post or a comment; line breaks and tabs do.
TEST_F(Circle, ControlCharactersInPostsAndCommentsAreRefusedWithAReason) {
  // Line breaks and tabs are accepted in both posts and comments and stored unchanged.
  const std::int64_t mid = publishOk(alice, "1", "第一行\n\t第二行");
  ASSERT_EQ(comment(bob, mid, "好\n的")["status"], 0);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"NUL", std::string("a\0b", 3)},
      {"escape", "a\x1b[31mb"},
      {"carriage return", "a\rb"},
      {"delete", "a\x7f"},
      {"C1 control", "a\u0085b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto posted = publish(alice, "1", c.text);
    // The same texts are refused on publishing and on commenting, each with its own message.
    EXPECT_EQ(posted["status"], 400002);
    EXPECT_EQ(posted["msg"], "动态内容不能包含控制字符");
    auto commented = comment(bob, mid, c.text);
    EXPECT_EQ(commented["status"], 400002);
    EXPECT_EQ(commented["msg"], "评论内容不能包含控制字符");
  }
  // Only the post and comment made before the loop exist afterwards.
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM comments"), 1);
  auto detail = post(alice, mid)["result"];
  EXPECT_EQ(detail["message"]["m"], "第一行\n\t第二行");
  EXPECT_EQ(detail["comments"][0]["com"], "好\n的");
}

// Broken UTF-8 in user text is stored with U+FFFD in place of each bad sequence.
TEST_F(Circle, InvalidUtf8IsStoredAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Some literals are split because a hex escape takes every following hex digit: "\x80b" would
  // read as one escape, not 0x80 then "b".
  const struct {
    const char* what;
    std::string in, stored;
  } cases[] = {
      {"stray continuation",
       "a\x80"
       "b",
       "a" + fffd + "b"},
      {"cut sequence", "走\xE8\xB5", "走" + fffd},
      {"cut before ASCII",
       "\xE8\xB5"
       "x",
       fffd + "x"},
      {"overlong slash", "\xC0\xAF", fffd + fffd},
      {"overlong three bytes", "\xE0\x80\xAF", fffd},
      {"lone surrogate", "\xED\xA0\x80", fffd},
      {"paired surrogates", "\xED\xA0\xBD\xED\xB8\x80", fffd + fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd},
      {"valid four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"invalid lead", "\xFF", fffd},
      {"unclosed brackets", "[微笑 #话题 @某人 (https://", "[微笑 #话题 @某人 (https://"},
  };
  for (const auto& c : cases) {
    // The conversion is checked directly, then through a stored post and comment, which must come
    // back the same.
    EXPECT_EQ(validUtf8(c.in), c.stored) << c.what;
    std::int64_t mid = publishOk(alice, "1", c.in);
    // Bob comments on each new post, so the post's first comment is the one just written.
    ASSERT_EQ(comment(bob, mid, c.in)["status"], 0) << c.what;
    auto detail = post(alice, mid)["result"];
    EXPECT_EQ(detail["message"]["m"], c.stored) << c.what;
    EXPECT_EQ(detail["comments"][0]["com"], c.stored) << c.what;
  }
}

}  // namespace
}  // namespace bexo::server::testing
