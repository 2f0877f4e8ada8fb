// A user's write that carries a request id is done once: the same id again (a retry after a
// lost, cut or late reply, or two copies at once) gets the first reply and stores nothing more.
#include "Seed.h"
#include "ServerHarness.h"

#include <thread>
#include <vector>

namespace bexo::server::testing {
namespace {

class Submission : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    now_ = kMay7 + 9 * 3600;
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }

  // The raw reply body of a signed request with the "request-id" header `id` ("": none).
  std::string send(const std::string& method, const std::string& path, Params params, const std::string& id,
                   const std::string& token = "") {
    params["token"] = token.empty() ? token_ : token;
    httplib::Headers headers = {{"sign", signature(method, origin() + path, params)}};
    if (!id.empty()) headers.emplace("request-id", id);
    auto res = raw(method, path + "?" + queryText(params), headers);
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

}  // namespace
}  // namespace bexo::server::testing
