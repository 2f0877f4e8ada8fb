// A user's write that carries a request id is done once: the same id again (a retry after a
// lost, cut or late reply, or two copies at once) gets the first reply and stores nothing more.
#include "Seed.h"
#include "ServerHarness.h"
#include "Submissions.h"

#include <thread>
#include <vector>

namespace bexo::server::testing {
namespace {

class Submission : public ServerHarness {
 protected:
  void SetUp() override {
    // Replies past their day go when the test says so, not on a thread's schedule.
    startServer(true, false, [](ServerOptions& options) { options.expirySweepSeconds = 0; });
    now_ = kMay7 + 9 * 3600;
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // The raw reply body of a signed request with the "request-id" header `id` ("": none); its HTTP
  // status in `http` when given.
  std::string send(const std::string& method, const std::string& path, Params params, const std::string& id,
                   const std::string& token = "", int* http = nullptr) {
    params["token"] = token.empty() ? token_ : token;
    httplib::Headers headers = {{"sign", signature(method, origin() + path, params)}};
    if (!id.empty()) headers.emplace("request-id", id);
    auto res = raw(method, path + "?" + queryText(params), headers);
    if (http) *http = res ? res->status : -1;
    return res ? res->body : std::string("no reply");
  }
  static int status(const std::string& body) { return nlohmann::json::parse(body, nullptr, false).value("status", -1); }

  std::int64_t postId() {
    auto body = send("POST", "/rest/3.0/message/", {{"circle_id", "1"}, {"message", "来评论"}, {"images", ""},
                                                    {"task_info", "[]"}}, "");
    return nlohmann::json::parse(body)["result"]["mid"];
  }

  std::string token_;
};

TEST_F(Submission, TheSameRequestIdIsStoredOnceAndAnsweredWithTheFirstReply) {
  const std::string mid = std::to_string(postId());
  const struct {
    const char* name;
    std::string method, path;
    Params params;
    std::string stored;  // counts what the write adds
  } cases[] = {
      {"comment", "POST", "/rest/3.0/message/comment/",
       {{"circle_id", "1"}, {"message_id", mid}, {"comment", "好"}, {"replier_id", "-1"}},
       "SELECT COUNT(*) FROM comments"},
      {"post", "POST", "/rest/3.0/message/",
       {{"circle_id", "1"}, {"message", "一条"}, {"images", ""}, {"task_info", "[]"}},
       "SELECT COUNT(*) FROM messages"},
      {"check-in", "POST", "/rest/3.0/task/bool/data/", {{"task_id", "3019"}, {"target_id", "301901"}},
       "SELECT COUNT(*) FROM check_ins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = scalar(c.stored);
    const std::string first = send(c.method, c.path, c.params, "0123456789abcdef0123456789abcdef");
    ASSERT_EQ(status(first), 0) << first;
    EXPECT_EQ(scalar(c.stored), before + 1);
    now_ += 20;  // a retry after the app's time limit
    EXPECT_EQ(send(c.method, c.path, c.params, "0123456789abcdef0123456789abcdef"), first);
    EXPECT_EQ(scalar(c.stored), before + 1);
    // Another id is another submission.
    EXPECT_EQ(status(send(c.method, c.path, c.params, "fedcba9876543210fedcba9876543210")), 0);
    EXPECT_EQ(scalar(c.stored), before + 2);
  }
}

// The coin claim is a GET that acts: its retry after a lost reply hears the first success, never
// that the coins were taken already; a claim under another id is another claim and is refused.
TEST_F(Submission, AClaimRetriedWithItsRequestIdHearsItsFirstSuccess) {
  const Params params = {{"task_id", "3000"}, {"target_id", "300002"}};
  const std::int64_t before = scalar("SELECT COUNT(*) FROM coin_claims");
  const std::string first = send("GET", "/rest/3.0/task/coin/", params, "0123456789abcdef0123456789abcdef");
  ASSERT_EQ(status(first), 0) << first;
  now_ += 20;
  EXPECT_EQ(send("GET", "/rest/3.0/task/coin/", params, "0123456789abcdef0123456789abcdef"), first);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM coin_claims"), before + 1);
  EXPECT_EQ(status(send("GET", "/rest/3.0/task/coin/", params, "fedcba9876543210fedcba9876543210")), 450206);
}

TEST_F(Submission, CopiesArrivingTogetherRunOnce) {
  const Params params = {{"circle_id", "1"}, {"message_id", std::to_string(postId())}, {"comment", "同时"},
                         {"replier_id", "-1"}};
  const std::int64_t before = scalar("SELECT COUNT(*) FROM comments");
  std::vector<std::string> replies(8);
  std::vector<std::thread> senders;
  for (auto& reply : replies)
    senders.emplace_back([&] { reply = send("POST", "/rest/3.0/message/comment/", params, "aaaabbbbccccdddd"); });
  for (auto& t : senders) t.join();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM comments"), before + 1);
  for (const auto& reply : replies) {
    EXPECT_EQ(status(reply), 0) << reply;
    EXPECT_EQ(reply, replies[0]);
  }
}

TEST_F(Submission, AnIdCountsForOneUserOneRouteADayAndOnlyOnceSucceeded) {
  const std::string mid = std::to_string(postId());
  const Params comment = {{"circle_id", "1"}, {"message_id", mid}, {"comment", "好"}, {"replier_id", "-1"}};
  auto comments = [&] { return scalar("SELECT COUNT(*) FROM comments"); };
  const std::string id = "1111222233334444";
  const std::int64_t start = comments();

  // A refusal is not kept: the same id runs again once the write can be done.
  Params tooLong = comment;
  tooLong["comment"] = std::string(1001, 'a');
  EXPECT_EQ(status(send("POST", "/rest/3.0/message/comment/", tooLong, id)), 470108);
  EXPECT_EQ(status(send("POST", "/rest/3.0/message/comment/", comment, id)), 0);
  EXPECT_EQ(comments(), start + 1);

  // Another user's id is theirs; another route's write is not answered with the comment's reply.
  const std::string other = tokenFor("13900000009");
  EXPECT_EQ(status(send("POST", "/rest/3.0/message/comment/", comment, id, other)), 0);
  EXPECT_EQ(comments(), start + 2);
  const std::string signIn = send("POST", "/rest/3.0/incentive/signin/", {}, id);
  EXPECT_EQ(status(signIn), 0) << signIn;
  EXPECT_NE(signIn.find("signin_num"), std::string::npos);

  // A day later the id is forgotten.
  EXPECT_EQ(status(send("POST", "/rest/3.0/message/comment/", comment, id)), 0);
  EXPECT_EQ(comments(), start + 2);
  now_ += 24 * 3600 + 1;
  EXPECT_EQ(status(send("POST", "/rest/3.0/message/comment/", comment, id)), 0);
  EXPECT_EQ(comments(), start + 3);

  // Without an id, or with one that is not an id, every copy is stored.
  for (const char* noId : {"", "short", "has space in it!"}) {
    send("POST", "/rest/3.0/message/comment/", comment, noId);
    send("POST", "/rest/3.0/message/comment/", comment, noId);
  }
  EXPECT_EQ(comments(), start + 9);
}

TEST_F(Submission, AnIdUsedAgainWithOtherParametersIsRefusedAndStoresNothing) {
  const std::string mid = std::to_string(postId());
  const Params comment = {{"circle_id", "1"}, {"message_id", mid}, {"comment", "第一条"}, {"replier_id", "-1"}};
  auto comments = [&] { return scalar("SELECT COUNT(*) FROM comments"); };
  const std::string id = "5555666677778888";
  const std::string first = send("POST", "/rest/3.0/message/comment/", comment, id);
  ASSERT_EQ(status(first), 0) << first;
  const std::int64_t stored = comments();

  const struct {
    const char* name;
    std::string key, value;  // the parameter set to another value, or added
  } cases[] = {
      {"another text", "comment", "第二条"},
      {"another post", "message_id", std::to_string(postId())},
      {"a reply instead", "replier_id", "10001"},
      {"a parameter more", "extra", "1"},
      {"an empty text", "comment", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params other = comment;
    other[c.key] = c.value;
    int http = 0;
    const std::string reply = send("POST", "/rest/3.0/message/comment/", other, id, "", &http);
    EXPECT_EQ(http, 409);
    auto body = nlohmann::json::parse(reply, nullptr, false);
    EXPECT_EQ(body.value("status", -1), 400003) << reply;
    EXPECT_EQ(body.value("msg", ""), "请求标识已用于其他请求");
    EXPECT_EQ(comments(), stored);
  }
  // The kept reply is still the first write's: its own retry gets it, also under a later sign-in's token.
  EXPECT_EQ(send("POST", "/rest/3.0/message/comment/", comment, id), first);
  const std::string again = tokenFor(std::string(seed::kDemoPhone));
  EXPECT_EQ(send("POST", "/rest/3.0/message/comment/", comment, id, again), first);
  EXPECT_EQ(comments(), stored);
}

TEST_F(Submission, AUserKeepsOnlyTheNewestRepliesAndTheDayOldGoInBatchesOffTheWrites) {
  // Another user's kept reply, and one a day old, before the demo user's many writes.
  const std::string other = tokenFor("13900000009");
  ASSERT_EQ(status(send("POST", "/rest/3.0/user/jpush/", {{"registration_id", "other"}}, "aaaa0000bbbb1111", other)),
            0);
  const std::int64_t dayOld = now_ - 24 * 3600 - 1;
  server_->store().transact([&](Db& db) {
    for (int i = 0; i < 12; ++i)
      db.query("INSERT INTO submissions (user_id, request_id, method, path, http, content_type, body, created) "
               "VALUES (1, ?, 'POST', '/x', 200, 'application/json', '{}', ?)",
               "old-" + std::to_string(i), dayOld)
          .run();
  });
  auto kept = [&](const std::string& where) { return scalar("SELECT COUNT(*) FROM submissions WHERE " + where); };
  const std::string demo = "user_id = (SELECT id FROM users WHERE phone = '13800000000')";

  constexpr int kWrites = kSubmissionsKept + 20;
  for (int i = 0; i < kWrites; ++i) {
    const std::string reply =
        send("POST", "/rest/3.0/user/jpush/", {{"registration_id", "r" + std::to_string(i)}}, "id-" + std::to_string(10000 + i));
    ASSERT_EQ(status(reply), 0) << reply;
  }
  EXPECT_EQ(kept(demo), kSubmissionsKept);
  EXPECT_EQ(kept("user_id <> 1 AND NOT (" + demo + ")"), 1);
  // Writes do not expire what is past its day: that is the sweep's work.
  EXPECT_EQ(kept("created = " + std::to_string(dayOld)), 12);

  // The oldest went; the newest is kept, and its id gets the first reply.
  EXPECT_EQ(kept("request_id = 'id-10000'"), 0);
  const std::string newest = "id-" + std::to_string(10000 + kWrites - 1);
  const Params newestParams = {{"registration_id", "r" + std::to_string(kWrites - 1)}};
  EXPECT_EQ(send("POST", "/rest/3.0/user/jpush/", newestParams, newest),
            server_->store().transact([&](Db& db) {
              auto st = db.query("SELECT body FROM submissions WHERE request_id = ?", newest);
              return st.step() ? st.text(0) : std::string();
            }));

  // The sweep takes the day-old replies a batch at a time and leaves the rest.
  EXPECT_EQ(expireSubmissions(server_->store(), now_, 5), 12u);
  EXPECT_EQ(kept("created = " + std::to_string(dayOld)), 0);
  EXPECT_EQ(kept(demo), kSubmissionsKept);
}

}  // namespace
}  // namespace bexo::server::testing
