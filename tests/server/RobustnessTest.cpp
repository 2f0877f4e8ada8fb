// Hostile and heavy input: the server answers every request and keeps running.
#include "ServerHarness.h"

#include <thread>

namespace bexo::server::testing {
namespace {

using Robustness = ServerHarness;

TEST_F(Robustness, MalformedAndBinaryParametersGetEnvelopes) {
  std::string token = tokenFor("13912345678");
  std::string binary;
  for (int c = 0; c < 256; ++c) binary.push_back(static_cast<char>(c));
  const std::string values[] = {
      binary,
      std::string("\xff\xfe\xc3\x28", 4),  // invalid UTF-8
      std::string(7000, 'x'),              // near the request-line limit
      "%",
  };
  for (const std::string& value : values) {
    auto reply = api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", value}});
    EXPECT_EQ(reply["status"], 0);
  }
  // Raw targets with broken escapes: answered (sign error or envelope), never a crash.
  for (const char* target : {"/rest/3.0/user/jpush/?token=%&registration_id=%zz%", "/rest/3.0/user/jpush/?%%%%=&&==",
                             "/rest/3.0/user/jpush/?%00=%00", "/rest/3.0/%zz/?a=b", "/%ff%fe"}) {
    auto res = raw("POST", target, {{"sign", "x"}});
    ASSERT_TRUE(res) << target;
    EXPECT_TRUE(res->status == 200 || res->status == 404 || res->status == 405) << target << " " << res->status;
  }
  // Invalid UTF-8 in a reply field still gives valid JSON.
  auto weird = api("POST", "/rest/3.0/user/login/third/",
                   {{"type", "2"}, {"open_id", "o-bin"}, {"name", std::string("\xff\xfe", 2)}});
  EXPECT_EQ(weird["status"], 0);
  // Still serving.
  EXPECT_EQ(api("POST", "/rest/3.0/user/jpush/", {{"token", token}, {"registration_id", "ok"}})["status"], 0);
}

TEST_F(Robustness, OverlongRequestLineIsRefusedNotFatal) {
  auto res = raw("GET", "/rest/3.0/user/verification/?phone=" + std::string(20000, '1'));
  ASSERT_TRUE(res);
  EXPECT_GE(res->status, 400);
  EXPECT_EQ(api("GET", "/rest/3.0/user/verification/", {{"phone", "13912345678"}})["status"], 0);
}

TEST_F(Robustness, ManyClientsAtOnceAllSucceed) {
  constexpr int kClients = 12;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      std::string phone = "1391234" + std::to_string(5000 + i);
      auto login = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", "000000"}});
      if (login["status"] != 450101) ++failures;  // no code issued yet
      for (int r = 0; r < kRounds; ++r) {
        auto res = signedCall("GET", "/rest/3.0/user/verification/", {{"phone", phone}});
        if (!res || nlohmann::json::parse(res->body)["status"] != 0) ++failures;
      }
      std::string code = loggedCode(phone);
      auto ok = api("POST", "/rest/3.0/user/login/phone/", {{"phone", phone}, {"verification", code}});
      if (ok["status"] != 0) {
        ++failures;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        auto res = signedCall("POST", "/rest/3.0/user/jpush/",
                              {{"token", ok["result"]["token"].get<std::string>()}, {"registration_id", phone + std::to_string(r)}});
        if (!res || nlohmann::json::parse(res->body)["status"] != 0) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), kClients);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE registration_id LIKE '%24'"), kClients);
}

}  // namespace
}  // namespace bexo::server::testing
