// Redeeming invite codes: who is rewarded, and every refusal leaving coins alone.
#include "ServerHarness.h"
#include "Seed.h"

namespace bexo::server::testing {
namespace {

class Invite : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  std::int64_t coins(const std::string& phone) { return scalar("SELECT coin FROM users WHERE phone = ?", phone); }
  std::string codeOf(const std::string& phone) {
    return server_->store().transact([&](Db& db) {
      auto st = db.query("SELECT invite_code FROM users WHERE phone = ?", phone);
      return st.step() ? st.text(0) : std::string();
    });
  }
  nlohmann::json redeem(const std::string& token, const std::string& code) {
    return api("POST", "/rest/3.0/invite/code/", {{"code", code}, {"token", token}});
  }
};

TEST_F(Invite, FriendsCodeRewardsBothOnce) {
  std::string token = tokenFor("13912345678");
  std::int64_t before = coins("13912345678");
  std::int64_t friendBefore = coins(std::string(seed::kDemoPhone));

  auto reply = redeem(token, std::string(seed::kDemoInviteCode));
  ASSERT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(reply["result"]["type"], 1);
  std::int64_t granted = reply["result"]["coin"];
  EXPECT_GT(granted, 0);
  EXPECT_EQ(coins("13912345678"), before + granted);
  EXPECT_EQ(coins(std::string(seed::kDemoPhone)), friendBefore + granted);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM coin_records WHERE reason = '邀请好友奖励'"), 1);

  auto twice = redeem(token, codeOf(std::string(seed::kFriendPhone)));
  EXPECT_EQ(twice["status"], 460104);
  EXPECT_EQ(coins("13912345678"), before + granted);
}

TEST_F(Invite, PromotionCodeRewardsOnlyTheUser) {
  std::string token = tokenFor("13912345678");
  std::int64_t before = coins("13912345678");
  auto reply = redeem(token, "jiankang");  // case and spaces do not matter
  ASSERT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(reply["result"]["type"], 2);
  EXPECT_EQ(reply["result"]["coin"], seed::kPromoCoin);
  EXPECT_EQ(coins("13912345678"), before + seed::kPromoCoin);
}

TEST_F(Invite, RefusalsKeepCoinsAndLeaveTheCodeUnused) {
  std::string token = tokenFor("13912345678");
  std::string own = codeOf("13912345678");
  ASSERT_EQ(own.size(), 6u);
  std::int64_t before = coins("13912345678");
  struct Case {
    std::string code;
    int status;
  };
  const Case cases[] = {{"", 460101}, {"   ", 460101}, {"NOSUCH", 460102}, {own, 460103}};
  for (const Case& c : cases) {
    auto reply = redeem(token, c.code);
    EXPECT_EQ(reply["status"], c.status) << "'" << c.code << "'";
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  EXPECT_EQ(coins("13912345678"), before);
  // After the refusals a good code still works.
  EXPECT_EQ(redeem(token, std::string(seed::kDemoInviteCode))["status"], 0);
}

TEST_F(Invite, NeedsAValidToken) {
  EXPECT_EQ(redeem("nope", std::string(seed::kDemoInviteCode))["status"], 440101);
}

}  // namespace
}  // namespace bexo::server::testing
