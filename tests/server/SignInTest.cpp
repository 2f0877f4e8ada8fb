// The sign check, verification codes, phone and WeChat sign-in, tokens and the push
// registration id, through HTTP as the app sends them.
#include "RawHttp.h"
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

using SignIn = ServerHarness;

const char* const kAccountFields[] = {"token",         "user_id",   "is_new",     "coin",        "sex",
                                      "third_sex",     "third_type", "phone",     "third_name",  "third_portrait",
                                      "weight",        "register_time", "user_name", "portrait", "birthday",
                                      "height",        "third_open_id"};

TEST_F(SignIn, MissingOrWrongSignChangesNothing) {
  std::string target = "/rest/3.0/user/login/phone/?phone=13800000000&verification=123456";
  std::string good = signature("POST", origin() + "/rest/3.0/user/login/phone/",
                               {{"phone", "13800000000"}, {"verification", "123456"}});
  const httplib::Headers variants[] = {
      {},
      {{"sign", ""}},
      {{"sign", "0123456789abcdef0123456789abcdef"}},
      {{"sign", signature("GET", origin() + "/rest/3.0/user/login/phone/",
                          {{"phone", "13800000000"}, {"verification", "123456"}})}},
      {{"sign", good.substr(1)}},
  };
  for (const auto& headers : variants) {
    auto res = raw("POST", target, headers);
    ASSERT_TRUE(res);
    auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["status"], 400001);
    EXPECT_EQ(body["msg"], "签名错误");
    EXPECT_TRUE(body.contains("result"));
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tokens"), 0);

  // The same request with the right sign goes through.
  auto res = raw("POST", target, {{"sign", good}});
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["status"], 0);
}

TEST_F(SignIn, SignCoversThePortTheClientAddressed) {
  // Signed for another port than the one in the Host header: refused.
  Params params{{"phone", "13912345678"}};
  std::string sign = signature("GET", "http://127.0.0.1:8360/rest/3.0/user/verification/", params);
  auto res = raw("GET", "/rest/3.0/user/verification/?phone=13912345678", {{"sign", sign}});
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["status"], 400001);
  EXPECT_EQ(loggedCode("13912345678"), "");
}

TEST_F(SignIn, VerificationCodeIsLoggedAndWorksOnce) {
  auto sent = api("GET", "/rest/3.0/user/verification/", {{"phone", "13912345678"}});
  EXPECT_EQ(sent["status"], 0);
  std::string code = loggedCode("13912345678");
  ASSERT_EQ(code.size(), 6u);

  auto wrong = api("POST", "/rest/3.0/user/login/phone/",
                   {{"phone", "13912345678"}, {"verification", code == "000000" ? "111111" : "000000"}});
  EXPECT_EQ(wrong["status"], 450101);

  auto first = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13912345678"}, {"verification", code}});
  EXPECT_EQ(first["status"], 0);
  auto again = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13912345678"}, {"verification", code}});
  EXPECT_EQ(again["status"], 450101);
  EXPECT_EQ(again["msg"], "验证码错误或已过期");
}

TEST_F(SignIn, VerificationCodeExpiresAfterTenMinutes) {
  api("GET", "/rest/3.0/user/verification/voice/", {{"phone", "13912345678"}});
  std::string code = loggedCode("13912345678");
  ASSERT_FALSE(code.empty());
  now_ += 601;
  auto late = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13912345678"}, {"verification", code}});
  EXPECT_EQ(late["status"], 450101);
}

// A phone gets five new codes an hour and ten a day, of every kind together. Past them nobody gets a
// new code (new guesses), but the phone's newest code of the kind asked for comes back, good for ten
// more minutes, and goes out again once its last message is ten minutes old: whoever asks, its holder
// can sign in.
TEST_F(SignIn, PastAPhonesLimitsItsNewestCodeComesBack) {
  const std::string phone = "13912345678";
  const std::int64_t start = now_;
  enum Out { New, Again, Quiet };  // a new code goes out, the newest sign-in code again, nothing
  struct Step {
    std::int64_t at;  // seconds after the first request, on the server's clock
    const char* path;
    Out out;
  };
  const char* sms = "/rest/3.0/user/verification/";
  const char* voice = "/rest/3.0/user/verification/voice/";
  const Step steps[] = {
      {0, sms, New},
      {60, voice, New},
      {120, sms, New},
      {180, sms, New},
      {240, "/rest/3.0/user/verification/bind/", New},
      {300, sms, Quiet},    // a sixth within the hour: the newest went out two minutes ago
      {3599, voice, Again}, // ten minutes on: the code of 180 s again
      {3600, sms, New},     // the first has left the hour
      {7200, sms, New},
      {7260, sms, New},
      {7320, sms, New},
      {7380, sms, New},     // the tenth within the day
      {7500, voice, Quiet},
      {20000, sms, Again},
      {20100, sms, Quiet},
      {86400, sms, New},    // the first has left the day
  };
  std::string newest;
  for (const Step& s : steps) {
    now_ = start + s.at;
    const std::size_t logged = logCount();
    auto reply = api("GET", s.path, {{"phone", phone}});
    EXPECT_EQ(reply["status"], 0) << "at " << s.at << " " << reply;
    EXPECT_EQ(reply["msg"], s.path == voice ? "语音验证码已发送，请注意接听" : "验证码已发送") << s.at;
    EXPECT_EQ(logCount(), logged + (s.out == Quiet ? 0 : 1)) << "at " << s.at;
    if (s.out == Again) {
      EXPECT_EQ(loggedCode(phone), newest) << "at " << s.at;
    }
    if (s.out == New && std::string(s.path).find("bind") == std::string::npos) {
      EXPECT_NE(loggedCode(phone), newest) << "at " << s.at;
      newest = loggedCode(phone);
    }
    if (s.at == 20100) {
      // Issued at 7380 s, its ten minutes long past, brought back at 20000 s: it signs in once.
      now_ += 500;
      auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", newest}});
      EXPECT_EQ(login["status"], 0) << login;
    }
  }
  // Another phone is not held back.
  EXPECT_EQ(api("GET", sms, {{"phone", "13912345679"}})["status"], 0);
}

// Codes asked for a phone its holder does not know of, from one address or many, and codes for
// phone after phone from the address every local client shares, keep nobody from a code.
TEST_F(SignIn, NoClientDeniesACodeToAPhoneItDoesNotHold) {
  const std::string victim = "13912345678";
  const std::int64_t start = now_;
  // Someone else asks for the victim's phone 40 times over a day from three addresses, and for 150
  // other phones from the loopback address.
  for (int i = 0; i < 40; ++i) {
    now_ = start + i * 1800;
    const std::string from = "127.0.0." + std::to_string(2 + i % 3);
    ASSERT_EQ(statusFrom(from, "/rest/3.0/user/verification/", {{"phone", victim}}), 0) << i;
  }
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", std::to_string(13900000000LL + i)}})["status"], 0)
        << i;
  }
  // The holder, an hour on, gets the code that last reached the phone again and signs in with it.
  now_ = start + 40 * 1800 + 3600;
  std::size_t logged = logCount();
  EXPECT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", victim}})["status"], 0);
  EXPECT_EQ(logCount(), logged + 1);
  auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", victim}, {"verification", loggedCode(victim)}});
  EXPECT_EQ(login["status"], 0) << login;
  // A new phone on the shared address still gets its code.
  EXPECT_EQ(tokenFor("13912345600").size(), 32u);
}

// Wrong guesses stop a code after five and a phone after 50 a day; past the phone's limits a code
// guessed out is replaced only while the day's guesses leave room, so no asking buys more guesses.
TEST_F(SignIn, GuessesStayBoundedPastThePhonesLimits) {
  const std::string phone = "13912345678";
  int rounds = 0, guesses = 0;
  std::string code;
  for (; rounds < 20; ++rounds) {
    now_ += 60;
    auto sent = api("GET", "/rest/3.0/user/verification/", {{"phone", phone}});
    if (sent["status"] != 0) {
      EXPECT_EQ(sent["status"], 450102) << sent;
      EXPECT_EQ(sent["msg"], "验证码发送过于频繁，请稍后再试");
      break;
    }
    code = loggedCode(phone);
    for (int g = 0; g < 5; ++g, ++guesses) {
      api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code == "000000" ? "111111" : "000000"}});
    }
  }
  EXPECT_EQ(rounds, 10);
  EXPECT_EQ(guesses, 50);
  auto right = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
  EXPECT_EQ(right["msg"], "验证码错误次数过多，请重新获取验证码");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0);
  // A day on, the phone starts afresh.
  now_ += 86400;
  EXPECT_EQ(tokenFor(phone).size(), 32u);
}

// A phone's sign-in code and its binding code are apart: asking for one leaves the other good, so
// nobody cancels a sign-in by asking a binding code for the phone, nor the other way round.
TEST_F(SignIn, SignInAndBindingCodesDoNotCancelEachOther) {
  auto binderLogin = api("POST", "/rest/3.0/user/login/third/", wechatLogin(wechatGrant("binder")));
  ASSERT_EQ(binderLogin["status"], 0) << binderLogin;
  const std::string binder = binderLogin["result"]["token"];  // an account without a phone
  const struct {
    const char* signInPath;
    std::string phone;
  } cases[] = {{"/rest/3.0/user/verification/", "13912345678"}, {"/rest/3.0/user/verification/voice/", "13912345679"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signInPath);
    ASSERT_EQ(api("GET", c.signInPath, {{"phone", c.phone}})["status"], 0);
    const std::string signInCode = loggedCode(c.phone);
    ASSERT_EQ(api("GET", "/rest/3.0/user/verification/bind/", {{"phone", c.phone}})["status"], 0);
    auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", c.phone}, {"verification", signInCode}});
    EXPECT_EQ(login["status"], 0) << login;
  }
  const std::string phone = "13912345671";
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/bind/", {{"phone", phone}})["status"], 0);
  const std::string bindCode = loggedCode(phone);
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  auto bound = api("PUT", "/rest/3.0/user/bind/phone/", {{"token", binder}, {"phone", phone}, {"verification", bindCode}});
  EXPECT_EQ(bound["status"], 0) << bound;
}

TEST_F(SignIn, OnlyTheNewestCodeSignsIn) {
  const std::string phone = "13912345678";
  std::vector<std::string> codes;
  for (const char* path : {"/rest/3.0/user/verification/", "/rest/3.0/user/verification/voice/"}) {
    ASSERT_EQ(api("GET", path, {{"phone", phone}})["status"], 0);
    codes.push_back(loggedCode(phone));
  }
  ASSERT_NE(codes[0], codes[1]) << "two random codes happened to match";
  auto older = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", codes[0]}});
  EXPECT_EQ(older["status"], 450101);
  auto newest = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", codes[1]}});
  EXPECT_EQ(newest["status"], 0) << newest;
}

TEST_F(SignIn, WrongGuessesStopThePhonesCodeUntilANewOne) {
  const std::string phone = "13912345678";
  auto login = [&](const std::string& code) {
    return api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
  };
  // Before any code, guesses are just wrong.
  EXPECT_EQ(login("000000")["msg"], "验证码错误或已过期");
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  const std::string code = loggedCode(phone);
  const std::string wrong = code == "000000" ? "111111" : "000000";
  for (int guess = 1; guess <= 5; ++guess) {
    auto reply = login(wrong);
    EXPECT_EQ(reply["status"], 450101) << guess;
    EXPECT_EQ(reply["msg"], guess < 5 ? "验证码错误或已过期" : "验证码错误次数过多，请重新获取验证码") << guess;
  }
  auto locked = login(code);
  EXPECT_EQ(locked["status"], 450101);
  EXPECT_EQ(locked["msg"], "验证码错误次数过多，请重新获取验证码");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0);

  // A new code starts afresh: four wrong guesses leave it working.
  ASSERT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", phone}})["status"], 0);
  const std::string fresh = loggedCode(phone);
  for (int guess = 1; guess <= 4; ++guess) EXPECT_EQ(login(fresh == "000000" ? "111111" : "000000")["status"], 450101);
  EXPECT_EQ(login(fresh)["status"], 0);
}

TEST_F(SignIn, DemoPhoneAlwaysAcceptsItsCode) {
  for (int i = 0; i < 6; ++i) {
    auto wrong = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "654321"}});
    EXPECT_EQ(wrong["status"], 450101);
  }
  for (int i = 0; i < 2; ++i) {
    auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}});
    EXPECT_EQ(login["status"], 0) << login;
  }
  api("GET", "/rest/3.0/user/verification/", {{"phone", "13800000000"}});
  EXPECT_EQ(loggedCode("13800000000"), "123456");
}

TEST_F(SignIn, BadPhoneOrMissingCodeIsRefused) {
  struct Case {
    const char* path;
    const char* method;
    Params params;
  };
  const Case cases[] = {
      {"/rest/3.0/user/verification/", "GET", {{"phone", "1380000000"}}},
      {"/rest/3.0/user/verification/", "GET", {}},
      {"/rest/3.0/user/verification/voice/", "GET", {{"phone", ""}}},
      {"/rest/3.0/user/verification/", "GET", {{"phone", "2380000000a"}}},
      {"/rest/3.0/user/login/phone/", "POST", {{"phone", "13800000000"}}},
      {"/rest/3.0/user/login/phone/", "POST", {{"phone", "138000000001"}, {"verification", "123456"}}},
  };
  for (const Case& c : cases) {
    auto reply = api(c.method, c.path, c.params);
    EXPECT_EQ(reply["status"], 400002) << c.path << " " << reply;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0);
}

TEST_F(SignIn, NewPhoneUserGetsTheSeventeenFields) {
  auto login = loginByPhone("13912345678");
  ASSERT_EQ(login["status"], 0) << login;
  EXPECT_EQ(login["msg"], "登录成功");
  const auto& result = login["result"];
  EXPECT_EQ(result["is_new"], 1);
  EXPECT_TRUE(result["user_id"].is_number_integer());
  EXPECT_TRUE(result["coin"].is_number_integer());
  EXPECT_GT(result["coin"].get<int>(), 0);  // the registration reward the guide shows
  ASSERT_TRUE(result["token"].is_string());
  EXPECT_EQ(result["token"].get<std::string>().size(), 32u);

  const auto& user = result["user"];
  for (const char* field : kAccountFields) EXPECT_TRUE(user.contains(field)) << field;
  EXPECT_EQ(user.size(), 17u);
  EXPECT_EQ(user["sex"], "-1");
  EXPECT_EQ(user["phone"], "13912345678");
  EXPECT_EQ(user["user_name"], "");
  EXPECT_EQ(user["third_open_id"], "");
  EXPECT_EQ(user["register_time"], "20160507080000");
  EXPECT_EQ(user["user_id"], result["user_id"]);
  EXPECT_EQ(user["token"], result["token"]);
  for (const char* field : {"sex", "phone", "weight", "height", "birthday", "register_time", "user_name"}) {
    EXPECT_TRUE(user[field].is_string()) << field;
  }

  auto again = loginByPhone("13912345678");
  EXPECT_EQ(again["result"]["is_new"], 0);
  EXPECT_EQ(again["result"]["user_id"], result["user_id"]);
  EXPECT_EQ(again["result"]["coin"], result["coin"]);  // no second reward
  EXPECT_NE(again["result"]["token"], result["token"]);
}

TEST_F(SignIn, TokenStatesDecideTheForcedLogout) {
  std::string first = tokenFor("13912345678");
  std::string second = tokenFor("13912345678");
  struct Case {
    std::string token;
    int status;
  };
  const Case cases[] = {
      {second, 0},
      {first, 450103},  // replaced by the later sign-in: "signed in on another device"
      {"ffffffffffffffffffffffffffffffff", 440101},
      {"", 440101},
  };
  for (const Case& c : cases) {
    auto reply = api("POST", "/rest/3.0/user/jpush/", {{"token", c.token}, {"registration_id", "r1"}});
    EXPECT_EQ(reply["status"], c.status) << c.token;
  }
  auto reply = api("POST", "/rest/3.0/user/jpush/", {{"registration_id", "r1"}});
  EXPECT_EQ(reply["status"], 440101);
  EXPECT_EQ(reply["msg"], "登录异常，请重新登录");
}

TEST_F(SignIn, AUsersReplacedTokensBeyondTheNewestFourGo) {
  auto demoToken = [&] {
    auto reply = api("POST", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}, {"verification", "123456"}});
    return reply["result"].value("token", "");
  };
  // Another user's replaced token is theirs to keep.
  const std::string otherReplaced = tokenFor("13912345678");
  tokenFor("13912345678");
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) tokens.push_back(demoToken());
  const std::pair<std::string, int> cases[] = {
      {tokens[7], 0},      {tokens[6], 450103}, {tokens[5], 450103}, {tokens[4], 450103},
      {tokens[3], 450103}, {tokens[2], 440101}, {tokens[0], 440101}, {otherReplaced, 450103},
  };
  for (const auto& [token, expected] : cases) {
    auto reply = api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", "r1"}});
    EXPECT_EQ(reply["status"], expected) << token;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tokens"), 5 + 2);
}

TEST_F(SignIn, PushRegistrationIdIsStoredExactly) {
  std::string token = tokenFor("13912345678");
  // A plus, a space, separators and Chinese survive the trip.
  std::string id = "a+b c&=#中";
  auto reply = api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", id}});
  EXPECT_EQ(reply["status"], 0);
  auto stored = server_->store().transact([](Db& db) {
    auto st = db.query("SELECT registration_id FROM users WHERE phone = '13912345678'");
    return st.step() ? st.text(0) : std::string();
  });
  EXPECT_EQ(stored, id);

  auto missing = api("POST", "/rest/3.0/user/jpush/", {{"token", token}});
  EXPECT_EQ(missing["status"], 400002);
}

TEST_F(SignIn, PlusTravelsAsThePostAndPutRoadsSendIt) {
  std::string token = tokenFor("13912345678");
  Params params{{"token", token}, {"registration_id", "a+b c"}};
  std::string sign = signature("POST", origin() + "/rest/3.0/user/jpush/", params);
  // The POST road sends "%2b" for a plus; a raw "+" (the PUT road) means a plus too.
  for (const char* id : {"a%2bb%20c", "a+b%20c"}) {
    auto res = raw("POST", "/rest/3.0/user/jpush/?registration_id=" + std::string(id) + "&token=" + token,
                   {{"sign", sign}});
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body)["status"], 0) << id;
  }
}

TEST_F(SignIn, PostWithoutContentLengthHasAnEmptyBody) {
  Params params{{"phone", "13800000000"}, {"verification", "123456"}};
  std::string sign = signature("POST", origin() + "/rest/3.0/user/login/phone/", params);
  std::string reply = rawExchange(port_,
                                  "POST /rest/3.0/user/login/phone/?" + queryText(params) +
                                      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nsign: " + sign +
                                      "\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  auto body = nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
  EXPECT_EQ(body["status"], 0);
}

TEST_F(SignIn, WeChatLoginCreatesThenFindsTheUser) {
  Params params = wechatLogin(wechatGrant("code-1"));
  const std::string openId = params["open_id"];
  auto login = api("POST", "/rest/3.0/user/login/third/", params);
  ASSERT_EQ(login["status"], 0) << login;
  const auto& user = login["result"]["user"];
  EXPECT_EQ(login["result"]["is_new"], 1);
  EXPECT_EQ(user.size(), 17u);
  EXPECT_EQ(user["third_open_id"], openId);
  EXPECT_EQ(user["third_type"], "2");
  EXPECT_EQ(user["third_name"], "微信小明");
  EXPECT_EQ(user["third_sex"], "1");
  EXPECT_EQ(user["third_portrait"], "http://example.invalid/head.png");
  EXPECT_EQ(user["portrait"], "");  // not a picture of this host
  EXPECT_EQ(user["phone"], "-1");   // no phone bound
  EXPECT_EQ(user["sex"], "1") << "WeChat's sex is the new account's";

  // The token stays good for the next sign-in, as do the later ones WeChat hands out.
  auto again = api("POST", "/rest/3.0/user/login/third/", params);
  EXPECT_EQ(again["result"]["is_new"], 0);
  EXPECT_EQ(again["result"]["user_id"], login["result"]["user_id"]);
  auto later = api("POST", "/rest/3.0/user/login/third/", wechatLogin(wechatGrant("code-1")));
  EXPECT_EQ(later["result"]["user_id"], login["result"]["user_id"]);
}

// WeChat says 1 (male) or 2 (female); the account says "1" or "0", and keeps a sex already chosen.
TEST_F(SignIn, WeChatLoginFillsASexNotYetChosen) {
  struct Case {
    const char* wechatSex;
    const char* chosenBefore;  // the account's sex before a later WeChat login; null: a new account
    const char* sex;
  };
  const Case cases[] = {
      {"1", nullptr, "1"},
      {"2", nullptr, "0"},
      {"2", "-1", "0"},
      {"2", "1", "1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    Params params = wechatLogin(wechatGrant("sex-" + std::to_string(n++)));
    params["sex"] = c.wechatSex;
    if (c.chosenBefore) {
      auto first = api("POST", "/rest/3.0/user/login/third/", params);
      ASSERT_EQ(first["status"], 0) << first;
      server_->store().transact([&](Db& db) {
        db.query("UPDATE users SET sex = ? WHERE third_open_id = ?", c.chosenBefore, params["open_id"]).run();
      });
    }
    auto login = api("POST", "/rest/3.0/user/login/third/", params);
    ASSERT_EQ(login["status"], 0) << login;
    EXPECT_EQ(login["result"]["user"]["sex"], c.sex) << c.wechatSex << " after " << (c.chosenBefore ? c.chosenBefore : "none");
    EXPECT_EQ(login["result"]["user"]["third_sex"], c.wechatSex);
  }
}

// An open id alone signs nobody in: only with a token the WeChat stand-in issued for that open id,
// within its two hours.
TEST_F(SignIn, WeChatLoginNeedsATokenIssuedForItsOpenId) {
  const WeChatGrant victim = wechatGrant("victim");
  const WeChatGrant intruder = wechatGrant("intruder");
  auto first = api("POST", "/rest/3.0/user/login/third/", wechatLogin(victim, "受害者"));
  ASSERT_EQ(first["status"], 0) << first;
  const std::string victimToken = first["result"]["token"];

  auto withToken = [&](const std::string& token) {
    Params p = wechatLogin(victim, "入侵者");
    p["access_token"] = token;
    return p;
  };
  Params noToken = wechatLogin(victim, "入侵者");
  noToken.erase("access_token");
  const struct {
    const char* what;
    Params params;
  } cases[] = {
      {"no token", noToken},
      {"an empty token", withToken("")},
      {"a made-up token", withToken("0123456789abcdef0123456789abcdef")},
      {"a token of another open id", withToken(intruder.accessToken)},
  };
  for (const auto& c : cases) {
    auto reply = api("POST", "/rest/3.0/user/login/third/", c.params);
    EXPECT_EQ(reply["status"], 450108) << c.what << " " << reply;
    EXPECT_EQ(reply["msg"], "微信授权已失效，请重新授权") << c.what;
  }
  // The victim is still signed in, under the name WeChat gave.
  EXPECT_EQ(api("POST", "/rest/3.0/user/jpush/", {{"token", victimToken}, {"registration_id", "r"}})["status"], 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE third_name = '受害者'"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 1);

  now_ += 7200;
  EXPECT_EQ(api("POST", "/rest/3.0/user/login/third/", wechatLogin(intruder))["status"], 0) << "good to the second";
  now_ += 1;
  EXPECT_EQ(api("POST", "/rest/3.0/user/login/third/", wechatLogin(intruder))["status"], 450108) << "expired";
}

TEST_F(SignIn, WeChatLoginNeedsTypeTwoAndAnOpenId) {
  Params noType = wechatLogin(wechatGrant("code-1"));
  noType.erase("type");
  Params wrongType = noType;
  wrongType["type"] = "3";
  Params noOpenId = wechatLogin(wechatGrant("code-1"));
  noOpenId["open_id"] = "";
  for (const Params& params : {noType, wrongType, noOpenId}) {
    EXPECT_EQ(api("POST", "/rest/3.0/user/login/third/", params)["status"], 400002);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0);
}

// What it stores of the WeChat account follows the profile's rules; nothing is stored otherwise.
TEST_F(SignIn, WeChatLoginChecksTheFieldsItStores) {
  const WeChatGrant grant = wechatGrant("code-1");
  const struct {
    const char* field;
    std::string value;
    const char* msg;  // nullptr: accepted
  } cases[] = {
      {"name", "", "请填写昵称"},
      {"name", " \u3000 ", "请填写昵称"},
      {"name", "一二三四五六七八九十一二三四五六七", "昵称不能超过16个字"},
      {"name", "一二三四五六七八九十一二三四五\U0001F600", "昵称不能超过16个字"},  // the emoji counts two
      {"name", std::string("ab\xff\xfe", 4), "昵称不是有效的文字"},
      {"sex", "0", "性别错误"},
      {"sex", "", "性别错误"},
      {"sex", "12", "性别错误"},
      {"portrait", std::string("http://x/\xc3\x28", 11), "头像地址错误"},
      {"portrait", "http://example.invalid/" + std::string(1000, 'a'), "头像地址错误"},
      {"name", "一二三四五六七八九十一二三四五六", nullptr},
      {"sex", "2", nullptr},
      {"portrait", "", nullptr},
  };
  for (const auto& c : cases) {
    Params params = wechatLogin(grant);
    params[c.field] = c.value;
    auto reply = api("POST", "/rest/3.0/user/login/third/", params);
    if (!c.msg) {
      EXPECT_EQ(reply["status"], 0) << c.field << " " << c.value << " " << reply;
      const std::string stored = c.field == std::string("name") ? "third_name" : std::string("third_") + c.field;
      EXPECT_EQ(reply["result"]["user"][stored], c.value);
      continue;
    }
    EXPECT_EQ(reply["status"], 400002) << c.field << " " << c.value;
    EXPECT_EQ(reply["msg"], c.msg) << c.field << " " << c.value;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 0) << "refusals come first and store nothing";
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(SignIn, WrongMethodAndUnknownPathsAnswerEnvelopes) {
  auto wrongMethod = signedCall("GET", "/rest/3.0/user/login/phone/", {{"phone", "13800000000"}});
  ASSERT_TRUE(wrongMethod);
  EXPECT_EQ(wrongMethod->status, 405);
  EXPECT_EQ(nlohmann::json::parse(wrongMethod->body)["status"], 405001);

  auto unknown = signedCall("GET", "/rest/3.0/no/such/thing/", {{"token", "x"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto body = nlohmann::json::parse(unknown->body);
  EXPECT_EQ(body["status"], 404001);
  EXPECT_TRUE(body.contains("msg"));
  EXPECT_TRUE(body.contains("result"));

  auto outside = raw("GET", "/no/such/thing");
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, 404);
}

}  // namespace
}  // namespace bexo::server::testing
