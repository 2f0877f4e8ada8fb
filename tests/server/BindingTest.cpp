// Binding a phone or a WeChat account to the signed-in account.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

// Each test starts a seeded server. The demo and friend phones already belong to accounts, which
// is why they come back as 450104. The helpers wrap the bind endpoints and read the users table
// directly.
class Binding : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  // A WeChat-only account (no phone), signed in with the grant.
  std::string wechatToken(const WeChatGrant& grant) {
    // Signing in with the grant creates an account that holds only the open id. A later phoneOf on
    // that open id therefore finds a row with a NULL phone.
    auto login = api("POST", "/rest/3.0/user/login/third/", wechatLogin(grant));
    EXPECT_EQ(login["status"], 0) << login;
    return login["result"]["token"];
  }
  nlohmann::json askCode(const std::string& phone) {
    return api("GET", "/rest/3.0/user/verification/bind/", {{"phone", phone}});
  }
  nlohmann::json bindPhone(const std::string& token, const std::string& phone, const std::string& code) {
    return api("PUT", "/rest/3.0/user/bind/phone/", {{"token", token}, {"phone", phone}, {"verification", code}});
  }
  // The type defaults to "2". That is the value every accepted bind here sends; "1" is refused as
  // malformed.
  nlohmann::json bindWeChat(const std::string& token, const WeChatGrant& grant, const std::string& type = "2") {
    return api("PUT", "/rest/3.0/user/bind/third/",
               {{"token", token}, {"type", type}, {"open_id", grant.openId}, {"access_token", grant.accessToken},
                {"name", "小王"}, {"sex", "1"}, {"portrait", "http://wx.example/head.png"}});
  }
  std::string phoneOf(const std::string& openId) {
    // The result is "-" both when no row has the open id and when its phone is NULL. So "-" means
    // "no phone bound to that open id".
    return server_->store().transact([&](Db& db) {
      auto st = db.query("SELECT phone FROM users WHERE third_open_id = ?", openId);
      return st.step() && !st.isNull(0) ? st.text(0) : std::string("-");
    });
  }
};

TEST_F(Binding, ACodeIsSentOnlyForAFreeWellFormedPhone) {
  struct Case {
    std::string phone;
    int status;
  };
  // Only an eleven-digit number starting with 1 is accepted. Empty, ten digits, a leading 2 or a
  // letter give 400002, and a phone already owned gives 450104.
  const Case cases[] = {{"13700000009", 0},
                        {"", 400002},
                        {"1370000000", 400002},
                        {"23700000009", 400002},
                        {"1370000000a", 400002},
                        {std::string(seed::kDemoPhone), 450104}};
  for (const Case& c : cases) {
    auto reply = askCode(c.phone);
    EXPECT_EQ(reply["status"], c.status) << c.phone;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  // Only the one accepted request logs a six-digit code and stores a 'bind' row; refused requests
  // store none.
  EXPECT_EQ(loggedCode("13700000009").size(), 6u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM verification_codes WHERE kind = 'bind'"), 1);
}

TEST_F(Binding, APhoneBindsWithItsBindingCodeOnce) {
  const WeChatGrant wechat = wechatGrant("wx-open-1");
  const std::string token = wechatToken(wechat);
  const std::string phone = "13700000009";
  // A sign-in code of the phone binds nothing.
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  // A sign-in code is refused with the same status as a wrong code. The two kinds of code are kept
  // apart.
  EXPECT_EQ(bindPhone(token, phone, loggedCode(phone))["status"], 450101);
  ASSERT_EQ(askCode(phone)["status"], 0);
  const std::string code = loggedCode(phone);
  struct Case {
    std::string phone, code;
    int status;
  };
  // A wrong code gives 450101 and an empty code 400002. A malformed phone gives 400002 even with
  // the right code, and a phone owned by another account gives 450104.
  const Case refused[] = {{phone, "000000", 450101},
                          {phone, "", 400002},
                          {"1370000000", code, 400002},
                          {std::string(seed::kFriendPhone), code, 450104}};
  for (const Case& c : refused) {
    auto reply = bindPhone(token, c.phone, c.code);
    EXPECT_EQ(reply["status"], c.status) << c.phone << " " << c.code;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(phoneOf(wechat.openId), "-");

  auto bound = bindPhone(token, phone, code);
  ASSERT_EQ(bound["status"], 0) << bound;
  EXPECT_EQ(phoneOf(wechat.openId), phone);
  // The account has its phone now; another account cannot take the same phone with the used code.
  EXPECT_EQ(bindPhone(token, phone, code)["status"], 450105);
  EXPECT_EQ(bindPhone(wechatToken(wechatGrant("wx-open-2")), phone, code)["status"], 450104);
  EXPECT_EQ(askCode(phone)["status"], 450104);
  // The bound phone now signs in to the same account.
  EXPECT_EQ(loginByPhone(phone)["result"]["user"]["third_open_id"], wechat.openId);
}

TEST_F(Binding, APhoneAccountCannotBindASecondPhone) {
  const std::string token = tokenFor("13912345678");
  ASSERT_EQ(askCode("13700000008")["status"], 0);
  // An account made by phone sign-in gets 450105 even with a valid bind code.
  EXPECT_EQ(bindPhone(token, "13700000008", loggedCode("13700000008"))["status"], 450105);
}

TEST_F(Binding, AWeChatAccountBindsToOneAccountOnly) {
  const std::string token = tokenFor("13912345678");
  const WeChatGrant taken = wechatGrant("wx-taken"), free = wechatGrant("wx-free"), other = wechatGrant("wx-other");
  // This signs in only to create an account holding wx-taken; the token is not needed.
  wechatToken(taken);
  struct Case {
    WeChatGrant grant;
    std::string type;
    int status;
  };
  // An open id held by another account gives 450106, and type "1" gives 400002.
  const Case refused[] = {{taken, "2", 450106}, {free, "1", 400002}, {{free.accessToken, ""}, "2", 400002}};
  for (const Case& c : refused) {
    auto reply = bindWeChat(token, c.grant, c.type);
    EXPECT_EQ(reply["status"], c.status) << c.grant.openId;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  ASSERT_EQ(bindWeChat(token, free)["status"], 0);
  EXPECT_EQ(phoneOf(free.openId), "13912345678");
  // Binding the same open id again succeeds without change. A different one afterwards gives
  // 450107.
  EXPECT_EQ(bindWeChat(token, free)["status"], 0);  // the same again changes nothing
  EXPECT_EQ(bindWeChat(token, other)["status"], 450107);
  auto user = loginByPhone("13912345678")["result"]["user"];
  EXPECT_EQ(user["third_open_id"], free.openId);
  EXPECT_EQ(user["third_name"], "小王");
  // An unknown session token gives 440101.
  EXPECT_EQ(bindWeChat("nobody", wechatGrant("wx-x"))["status"], 440101);
}

// Binding a WeChat account takes the same proof as signing in with it: else anyone could bind a
// stranger's open id first, and the stranger's WeChat sign-in would open the binder's account.
TEST_F(Binding, AWeChatBindNeedsATokenIssuedForItsOpenIdAndSoundFields) {
  const std::string token = tokenFor("13912345678");
  const WeChatGrant stranger = wechatGrant("wx-stranger"), own = wechatGrant("wx-own");
  const struct {
    const char* what;
    std::string accessToken, field, value;
    int status;
  } refused[] = {
      {"no token", "", "", "", 450108},
      {"another open id's token", own.accessToken, "", "", 450108},
      {"a made-up token", "0123456789abcdef0123456789abcdef", "", "", 450108},
      {"a long name", stranger.accessToken, "name", std::string(17, 'a'), 400002},
      {"sex 0", stranger.accessToken, "sex", "0", 400002},
  };
  for (const auto& c : refused) {
    Params params{{"token", token},  {"type", "2"}, {"open_id", stranger.openId}, {"access_token", c.accessToken},
                  {"name", "小王"}, {"sex", "1"}, {"portrait", ""}};
    // Each case overrides at most one field of otherwise valid parameters.
    if (!c.field.empty()) params[c.field] = c.value;
    auto reply = api("PUT", "/rest/3.0/user/bind/third/", params);
    EXPECT_EQ(reply["status"], c.status) << c.what << " " << reply;
  }
  EXPECT_EQ(phoneOf(stranger.openId), "-");
  // No refused bind leaves a WeChat id on any account, and the seed adds none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE third_open_id IS NOT NULL"), 0);
}

}  // namespace
}  // namespace bexo::server::testing
