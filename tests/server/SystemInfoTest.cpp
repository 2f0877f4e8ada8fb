// The message list with its "new" flags and the "info" flag, and feedback.
#include "Seed.h"
#include "ServerHarness.h"

#include <regex>

namespace bexo::server::testing {
namespace {

// Fixture that starts the server and signs in the demo phone's user; the helpers read the message
// list for a page, read the "info" flag from the mine route, and run one SQL statement through the
// store's writer.
class SystemInfo : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(std::string(seed::kDemoPhone));
  }
  nlohmann::json messages(const std::string& token, const std::string& pn) {
    return api("GET", "/rest/3.0/system/info/", {{"token", token}, {"pn", pn}});
  }
  int info(const std::string& token) {
    return api("GET", "/rest/3.0/user/mine/", {{"token", token}})["result"]["info"].get<int>();
  }
  // The statement runs inside transact(), so it is committed before the next request reads.
  void execute(const std::string& sql) {
    server_->store().transact([&](Db& db) { db.query(sql).run(); });
  }
  std::string token_;
};

// Walks pages from 0 until one comes back empty. The demo user sees 27 messages in pages of 10, 10
// and 7, newest first, and each icon URL is served. Some but not all of them are new.
TEST_F(SystemInfo, TheDemoMessagesPageNewestFirstAndAreNewOnlyOnce) {
  ASSERT_EQ(info(token_), 1);
  std::vector<std::size_t> sizes;
  std::set<int> types;
  int unread = 0;
  // Starts above any twelve-digit t, so the first message passes the newest-first check.
  std::int64_t previous = 999999999999;
  for (int pn = 0;; ++pn) {
    auto reply = messages(token_, std::to_string(pn));
    ASSERT_EQ(reply["status"], 0) << reply;
    if (reply["result"].empty()) break;
    sizes.push_back(reply["result"].size());
    for (const auto& m : reply["result"]) {
      ASSERT_TRUE(m["new"].is_number_integer() && m["tid"].is_number_integer() && m["t"].is_number_integer() &&
                  m["c"].is_string() && m["ti"].is_string() && m["tn"].is_string())
          << m;
      EXPECT_TRUE(std::regex_match(std::to_string(m["t"].get<std::int64_t>()), std::regex("20[0-9]{10}"))) << m;
      EXPECT_LE(m["t"].get<std::int64_t>(), previous);
      previous = m["t"];
      types.insert(m["tid"].get<int>());
      unread += m["new"].get<int>();
      // Fetches the icon path through raw() to prove it is served with status 200.
      auto icon = raw("GET", m["ti"].get<std::string>());
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->status, 200) << m["ti"];
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 7}));
  EXPECT_EQ(types, (std::set<int>{11, 12, 13, 14}));
  EXPECT_GT(unread, 0);
  EXPECT_LT(unread, 10);
  // Once every page has been delivered, the flag drops to 0.
  EXPECT_EQ(info(token_), 0);

  // A second opening: nothing is new any more.
  for (const std::string pn : {"0", "1", "2"}) {
    auto page = messages(token_, pn)["result"];
    ASSERT_FALSE(page.empty());
    for (const auto& m : page) EXPECT_EQ(m["new"], 0) << m;
  }
}

// A fresh user sees only messages with user_id 0, all marked new. There are fewer than 27, because
// the demo user's own messages are left out. Reading them does not clear the demo user's flag.
TEST_F(SystemInfo, AUserSeesMessagesToEveryoneNotAnothersAndInfoFallsWhenAllArrived) {
  std::string other = tokenFor("13912345678");
  EXPECT_EQ(info(other), 1);
  std::size_t count = 0;
  for (int pn = 0; pn < 5; ++pn) {
    auto page = messages(other, std::to_string(pn))["result"];
    for (const auto& m : page) EXPECT_EQ(m["new"], 1) << m;
    count += page.size();
  }
  EXPECT_EQ(count, static_cast<std::size_t>(scalar("SELECT COUNT(*) FROM system_messages WHERE user_id = 0")));
  EXPECT_LT(count, 27u);
  EXPECT_EQ(info(other), 0);
  // The demo user's messages are still new to the demo user.
  EXPECT_EQ(info(token_), 1);
}

// More than a page of messages new: the first page seen is the list seen, and the button's dot
// goes, while the older ones stay new until a page carries them.
TEST_F(SystemInfo, InfoFallsOnceTheNewestHaveArrivedAndRisesForANewerOne) {
  // Clearing deliveries makes every message undelivered again. Page 0 alone clears the flag, while
  // page 1 still arrives new.
  execute("DELETE FROM message_deliveries");
  ASSERT_EQ(info(token_), 1);
  const auto first = messages(token_, "0");
  ASSERT_EQ(first["result"].size(), 10u);
  for (const auto& m : first["result"]) EXPECT_EQ(m["new"], 1) << m;
  EXPECT_EQ(info(token_), 0);
  const auto second = messages(token_, "1");
  ASSERT_FALSE(second["result"].empty());
  for (const auto& m : second["result"]) EXPECT_EQ(m["new"], 1) << m;

  // Copies a row with the latest time plus 60, so it sorts first. The flag rises again, and page 0
  // clears it.
  execute("INSERT INTO system_messages (user_id, type, title, content, icon, time) "
          "SELECT 0, type, title, '新消息', icon, MAX(time) + 60 FROM system_messages");
  EXPECT_EQ(info(token_), 1);
  EXPECT_EQ(messages(token_, "0")["result"][0]["new"], 1);
  EXPECT_EQ(info(token_), 0);
}

TEST_F(SystemInfo, ABadPageIsRefused) {
  // Empty, non-digit, negative and hex page values are refused. A page far past the end gives an
  // empty array, not an error.
  for (const std::string pn : {"", "a", "-1", "0x1"}) {
    auto reply = messages(token_, pn);
    EXPECT_EQ(reply["status"], 480202) << pn;
    EXPECT_EQ(reply["msg"], "分页参数错误");
  }
  EXPECT_EQ(messages(token_, "12345678901234")["result"], nlohmann::json::array());
  EXPECT_EQ(messages("nobody", "0")["status"], 440101);
  // The flag is still set, so refused requests marked nothing delivered.
  EXPECT_EQ(info(token_), 1);  // refusals deliver nothing
}

TEST_F(SystemInfo, FeedbackIsStoredWithItsUserOrRefusedWithAReason) {
  struct Case {
    std::string text;
    int status;
    std::string msg;
  };
  // 500 copies of a three-byte UTF-8 character are accepted and 501 are refused, so the limit
  // counts characters, not bytes.
  std::string fiveHundred;
  for (int i = 0; i < 500; ++i) fiveHundred += "好";
  // Whitespace-only text, including an ideographic space, counts as empty. An embedded NUL and a
  // carriage return are refused as control characters, but newline and tab are allowed.
  const Case cases[] = {
      {"希望增加夜间模式", 0, "感谢您的反馈，我们会尽快处理"},
      {fiveHundred, 0, "感谢您的反馈，我们会尽快处理"},
      {"", 400002, "请填写您的建议或反馈"},
      {" ", 400002, "请填写您的建议或反馈"},
      {" \n\t\xE3\x80\x80", 400002, "请填写您的建议或反馈"},
      {fiveHundred + "!", 400002, "反馈内容不能超过500字"},
      {std::string("好\0", 4), 400002, "反馈内容不能包含控制字符"},
      {"好\r\n用", 400002, "反馈内容不能包含控制字符"},
      {"第一行\n\t第二行", 0, "感谢您的反馈，我们会尽快处理"},  // several lines are a feedback's
  };
  for (const Case& c : cases) {
    auto reply = api("POST", "/rest/3.0/system/feedback/", {{"token", token_}, {"suggest", c.text}});
    EXPECT_EQ(reply["status"], c.status) << c.text.substr(0, 20);
    EXPECT_EQ(reply["msg"], c.msg);
  }
  EXPECT_EQ(api("POST", "/rest/3.0/system/feedback/", {{"token", "nobody"}, {"suggest", "x"}})["status"], 440101);
  // Only the three accepted texts are stored. Refusals and the unknown token add no row.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM feedback"), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM feedback f JOIN users u ON u.id = f.user_id WHERE u.phone = ? AND "
                   "f.text = '希望增加夜间模式' AND f.time = 1462579200",
                   std::string(seed::kDemoPhone)),
            1);
}

}  // namespace
}  // namespace bexo::server::testing
