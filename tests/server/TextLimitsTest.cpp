// Every text the server stores has a longest form (server/README.md, "Typed fields and stored
// texts"): at it the request goes through, one character past it is refused with the reason, and
// nothing is stored.
#include "Seed.h"
#include "ServerHarness.h"

#include <functional>

namespace bexo::server::testing {
namespace {

// Each test starts its own server with startServer(true) and takes a token for the seeded demo
// phone number, which every request below sends.
class TextLimits : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }
  std::string token_;
};

// `n` characters: Chinese ones where the limit counts characters, so a byte count would differ.
std::string chinese(std::size_t n) {
  // Each "字" is one character but three UTF-8 bytes, so chinese(16) is 16 characters and 48 bytes;
  // a limit counted in bytes would already refuse it.
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "字";
  return out;
}

// Builds a JSON array of `count` records that share one name and target, with task ids counting up
// from 3000: count 2 gives tids 3000 and 3001. This lets one table row vary the name, the target
// or the number of records.
std::string taskRecords(std::size_t count, const std::string& name, const std::string& target) {
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back({{"tid", 3000 + i}, {"tn", name}, {"tgid", 300005}, {"tgd", target}});
  }
  return records.dump();
}

TEST_F(TextLimits, EachStoredTextIsTakenAtItsLimitAndRefusedPastIt) {
  const std::string post = "/rest/3.0/message/";
  // Each row is one stored text. It gives the request that carries it, its limit, the status
  // expected at the limit, and the status and reason expected one character past it.
  const struct {
    const char* what;
    std::string method, path;
    std::function<Params(std::size_t)> params;  // the request with the text at `n`
    std::size_t limit;
    int okStatus;  // at the limit: 0, or the refusal of what else the request lacks
    int status;    // past it
    std::string msg;
  } cases[] = {
      {"a push registration id", "POST", "/rest/3.0/user/jpush/",
       [&](std::size_t n) { return Params{{"registration_id", std::string(n, 'r')}}; }, 64, 0, 400002,
       "registration_id不能超过64个字符"},
      {"a nickname", "PUT", "/rest/3.0/user/info/", [](std::size_t n) { return Params{{"user_name", chinese(n)}}; },
       16, 0, 400002, "昵称不能超过16个字"},
      {"a post", "POST", post,
       [](std::size_t n) { return Params{{"circle_id", "1"}, {"message", chinese(n)}, {"task_info", "[]"}}; }, 2000, 0,
       470110, "动态内容不能超过2000字"},
      {"a post's task name", "POST", post,
       [](std::size_t n) {
         return Params{{"circle_id", "1"}, {"message", "x"}, {"task_info", taskRecords(1, chinese(n), "2000步")}};
       },
       32, 0, 400002, "任务信息格式错误"},
      {"a post's target text", "POST", post,
       [](std::size_t n) {
         return Params{{"circle_id", "1"}, {"message", "x"}, {"task_info", taskRecords(1, "健走", chinese(n))}};
       },
       64, 0, 400002, "任务信息格式错误"},
      {"a post's task records", "POST", post,
       [](std::size_t n) {
         return Params{{"circle_id", "1"}, {"message", "x"}, {"task_info", taskRecords(n, "健走", "2000步")}};
       },
       20, 0, 400002, "任务信息格式错误"},
      {"a comment", "POST", "/rest/3.0/message/comment/",
       [](std::size_t n) {
         return Params{{"circle_id", "1"}, {"message_id", "1"}, {"comment", chinese(n)}, {"replier_id", "-1"}};
       },
       1000, 0, 470108, "评论内容不能超过1000字"},
      {"feedback", "POST", "/rest/3.0/system/feedback/", [](std::size_t n) { return Params{{"suggest", chinese(n)}}; },
       500, 0, 400002, "反馈内容不能超过500字"},
      // An open id is stored only when the WeChat stand-in issued it, which a made-up one is not.
      {"a WeChat open id", "POST", "/rest/3.0/user/login/third/",
       [](std::size_t n) {
         return Params{{"type", "2"},    {"open_id", std::string(n, 'o')}, {"access_token", "t"},
                       {"name", "小明"}, {"sex", "1"},                      {"portrait", ""}};
       },
       64, 450108, 400002, "open_id不能超过64个字符"},
  };
  for (const auto& c : cases) {
    // Each text is sent twice, at the limit and one past it: a nickname goes as 16 and then as 17
    // characters.
    for (std::size_t n : {c.limit, c.limit + 1}) {
      Params params = c.params(n);
      // The token is added after the case's parameters, so every request is signed in as the demo
      // user.
      params["token"] = token_;
      // Posts, comments and feedback land in these three tables, so one summed count covers every
      // case that stores a row.
      const std::int64_t before = scalar("SELECT COUNT(*) FROM messages") + scalar("SELECT COUNT(*) FROM comments") +
                                  scalar("SELECT COUNT(*) FROM feedback");
      auto reply = api(c.method, c.path, params);
      const bool past = n > c.limit;
      // At the limit every row expects 0, except the open id row, which expects 450108 because its
      // made-up id is refused for another reason.
      EXPECT_EQ(reply["status"], past ? c.status : c.okStatus) << c.what << " of " << n << ": " << reply;
      // Only the refusal is checked for its reason and for no new rows. At the limit a post,
      // comment or feedback may be stored, so the count is not compared there.
      if (past) {
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM messages") + scalar("SELECT COUNT(*) FROM comments") +
                      scalar("SELECT COUNT(*) FROM feedback"),
                  before)
            << c.what << ": nothing stored";
      }
    }
  }
  // A registration id is kept on the user row rather than in the counted tables, so the refusal
  // past 64 is checked here: no user holds a longer one.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE length(registration_id) > 64"), 0);
}

// A post's task records are stored as read, in their types: other keys are not kept.
TEST_F(TextLimits, PostTaskRecordsAreStoredInTheirTypes) {
  // Each case posts its task_info as is. Status 0 means the records were read, and 400002 means
  // they were refused.
  const struct {
    const char* what;
    std::string taskInfo;
    int status;
  } cases[] = {
      {"the app's record", R"([{"tid":3000,"tn":"健走","tgid":300005,"tgd":"2000步"}])", 0},
      {"ids as digits", R"([{"tid":"3000","tn":"健走","tgid":"300005","tgd":"2000步"}])", 0},
      {"a record without target", R"([{"tid":3000,"tn":"健走"}])", 0},
      {"a task id as text", R"([{"tid":"健走","tn":"健走"}])", 400002},
      {"a task id as a fraction", R"([{"tid":3000.5,"tn":"健走"}])", 400002},
      {"a name as a number", R"([{"tid":3000,"tn":5}])", 400002},
      {"a name as an object", R"([{"tid":3000,"tn":{"a":"b"}}])", 400002},
      {"a record as a list", R"([[3000,"健走"]])", 400002},
      {"no task id", R"([{"tn":"健走"}])", 400002},
      {"nested deep", "[" + std::string(500, '[') + std::string(500, ']') + "]", 400002},
      {"not JSON", "[{", 400002},
  };
  // Every case posts the message "x" to circle 1, so only task_info decides the status.
  for (const auto& c : cases) {
    auto reply = api("POST", "/rest/3.0/message/",
                     {{"token", token_}, {"circle_id", "1"}, {"message", "x"}, {"task_info", c.taskInfo}});
    EXPECT_EQ(reply["status"], c.status) << c.what << ": " << reply;
  }
  // A record carrying an unknown key with a 1000-character value is still taken, because keys the
  // server does not keep are not held to any limit.
  auto extra = api("POST", "/rest/3.0/message/",
                   {{"token", token_},
                    {"circle_id", "1"},
                    {"message", "x"},
                    {"task_info", R"([{"tid":3000,"tn":"健走","junk":")" + std::string(1000, 'j') + R"("}])"}});
  ASSERT_EQ(extra["status"], 0) << extra;
  // The stored task_info is read back through the store, using the post id the reply returned in
  // result.mid.
  auto stored = server_->store().transact([&](Db& db) {
    auto st = db.query("SELECT task_info FROM messages WHERE id = ?", extra["result"]["mid"].get<std::int64_t>());
    // An empty string when no row matches, so a missing post fails the comparison below.
    return st.step() ? st.text(0) : std::string();
  });
  // Only tid and tn come back. The junk key is dropped, and a record without tgid and tgd stays
  // without them.
  EXPECT_EQ(stored, R"([{"tid":3000,"tn":"健走"}])");
}

}  // namespace
}  // namespace bexo::server::testing
