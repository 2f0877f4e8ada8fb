// The wizard's profile and the coin shop page.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

class Profile : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor("13900000001");
  }
  std::string column(const std::string& name) {
    return server_->store().transact([&](Db& db) {
      auto st = db.query("SELECT " + name + " FROM users WHERE phone = '13900000001'");
      return st.step() ? st.text(0) : std::string("?");
    });
  }
  std::string token_;
};

TEST_F(Profile, StoresAValidProfile) {
  auto reply = api("POST", "/rest/3.0/user/info/health/",
                   {{"token", token_}, {"sex", "0"}, {"birthday", "19900228"}, {"height", "165"}, {"weight", "52.5"}});
  EXPECT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(column("sex"), "0");
  EXPECT_EQ(column("birthday"), "19900228");
  EXPECT_EQ(column("height"), "165");
  EXPECT_EQ(column("weight"), "52.5");
}

TEST_F(Profile, RefusesBadValuesAndChangesNothing) {
  // The harness's today is 2016-05-07 in China.
  const std::vector<std::vector<std::pair<std::string, std::string>>> bad = {
      {{"sex", "2"}},           {{"sex", ""}},
      {{"birthday", "1990-02-28"}}, {{"birthday", "19900230"}}, {{"birthday", "19910229"}},
      {{"birthday", "20160508"}}, {{"birthday", "18991231"}},
      {{"height", "abc"}},      {{"height", "30"}},  {{"height", "170cm"}},
      {{"weight", ""}},         {{"weight", "1e3"}}, {{"weight", "-60"}},
  };
  for (const auto& change : bad) {
    Params p = {{"token", token_}, {"sex", "1"}, {"birthday", "20000229"}, {"height", "170"}, {"weight", "60"}};
    for (auto& [k, v] : change)
      for (auto& entry : p)
        if (entry.first == k) entry.second = v;
    auto reply = api("POST", "/rest/3.0/user/info/health/", p);
    EXPECT_EQ(reply["status"], 400002) << change[0].first << "=" << change[0].second;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    EXPECT_EQ(column("height"), "");
  }
  auto unsignedIn = api("POST", "/rest/3.0/user/info/health/",
                        {{"sex", "1"}, {"birthday", "20000229"}, {"height", "170"}, {"weight", "60"}});
  EXPECT_EQ(unsignedIn["status"], 440101);
}

TEST_F(Profile, ShopShowsTheAccountsCoinsElseTheCoinPassed) {
  auto page = raw("GET", "/rest/3.0/goods/list/?token=" + token_ + "&coin=999");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>兑换商城</title>"), std::string::npos);
  EXPECT_NE(page->body.find("运动水杯"), std::string::npos);
  const auto own = std::to_string(scalar("SELECT coin FROM users WHERE phone = ?", "13900000001"));
  EXPECT_NE(page->body.find("我的金币：" + own + "<"), std::string::npos) << page->body;

  auto anonymous = raw("GET", "/rest/3.0/goods/list/?coin=42");
  ASSERT_TRUE(anonymous);
  EXPECT_NE(anonymous->body.find("我的金币：42<"), std::string::npos);
  auto injected = raw("GET", "/rest/3.0/goods/list/?coin=%3Cb%3E");
  ASSERT_TRUE(injected);
  EXPECT_EQ(injected->body.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace bexo::server::testing
