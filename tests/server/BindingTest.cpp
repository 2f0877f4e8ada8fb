// Binding a phone or a WeChat account to the signed-in account.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

class Binding : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  // A WeChat-only account (no phone).
  std::string wechatToken(const std::string& openId) {
    auto login = api("POST", "/rest/3.0/user/login/third/",
                     {{"type", "2"}, {"open_id", openId}, {"name", "微信用户"}, {"sex", "1"}, {"portrait", ""}});
    EXPECT_EQ(login["status"], 0) << login;
    return login["result"]["token"];
  }
  nlohmann::json askCode(const std::string& phone) {
    return api("GET", "/rest/3.0/user/verification/bind/", {{"phone", phone}});
  }
  nlohmann::json bindPhone(const std::string& token, const std::string& phone, const std::string& code) {
    return api("PUT", "/rest/3.0/user/bind/phone/", {{"token", token}, {"phone", phone}, {"verification", code}});
  }
  nlohmann::json bindWeChat(const std::string& token, const std::string& openId, const std::string& type = "2") {
    return api("PUT", "/rest/3.0/user/bind/third/",
               {{"token", token}, {"type", type}, {"open_id", openId}, {"name", "小王"}, {"sex", "1"},
                {"portrait", "http://wx.example/head.png"}});
  }
  std::string phoneOf(const std::string& openId) {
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
  EXPECT_EQ(loggedCode("13700000009").size(), 6u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM verification_codes WHERE kind = 'bind'"), 1);
}

TEST_F(Binding, APhoneBindsWithItsBindingCodeOnce) {
  const std::string token = wechatToken("wx-open-1");
  const std::string phone = "13700000009";
  // A sign-in code of the phone binds nothing.
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  EXPECT_EQ(bindPhone(token, phone, loggedCode(phone))["status"], 450101);
  ASSERT_EQ(askCode(phone)["status"], 0);
  const std::string code = loggedCode(phone);
  struct Case {
    std::string phone, code;
    int status;
  };
  const Case refused[] = {{phone, "000000", 450101},
                          {phone, "", 400002},
                          {"1370000000", code, 400002},
                          {std::string(seed::kFriendPhone), code, 450104}};
  for (const Case& c : refused) {
    auto reply = bindPhone(token, c.phone, c.code);
    EXPECT_EQ(reply["status"], c.status) << c.phone << " " << c.code;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(phoneOf("wx-open-1"), "-");

  auto bound = bindPhone(token, phone, code);
  ASSERT_EQ(bound["status"], 0) << bound;
  EXPECT_EQ(phoneOf("wx-open-1"), phone);
  // The account has its phone now; another account cannot take the same phone with the used code.
  EXPECT_EQ(bindPhone(token, phone, code)["status"], 450105);
  EXPECT_EQ(bindPhone(wechatToken("wx-open-2"), phone, code)["status"], 450104);
  EXPECT_EQ(askCode(phone)["status"], 450104);
  // The bound phone now signs in to the same account.
  EXPECT_EQ(loginByPhone(phone)["result"]["user"]["third_open_id"], "wx-open-1");
}

TEST_F(Binding, APhoneAccountCannotBindASecondPhone) {
  const std::string token = tokenFor("13912345678");
  ASSERT_EQ(askCode("13700000008")["status"], 0);
  EXPECT_EQ(bindPhone(token, "13700000008", loggedCode("13700000008"))["status"], 450105);
}

TEST_F(Binding, AWeChatAccountBindsToOneAccountOnly) {
  const std::string token = tokenFor("13912345678");
  wechatToken("wx-taken");
  struct Case {
    std::string openId, type;
    int status;
  };
  const Case refused[] = {{"wx-taken", "2", 450106}, {"wx-free", "1", 400002}, {"", "2", 400002}};
  for (const Case& c : refused) {
    auto reply = bindWeChat(token, c.openId, c.type);
    EXPECT_EQ(reply["status"], c.status) << c.openId;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  ASSERT_EQ(bindWeChat(token, "wx-free")["status"], 0);
  EXPECT_EQ(phoneOf("wx-free"), "13912345678");
  EXPECT_EQ(bindWeChat(token, "wx-free")["status"], 0);  // the same again changes nothing
  EXPECT_EQ(bindWeChat(token, "wx-other")["status"], 450107);
  auto user = loginByPhone("13912345678")["result"]["user"];
  EXPECT_EQ(user["third_open_id"], "wx-free");
  EXPECT_EQ(user["third_name"], "小王");
  EXPECT_EQ(bindWeChat("nobody", "wx-x")["status"], 440101);
}

}  // namespace
}  // namespace bexo::server::testing
