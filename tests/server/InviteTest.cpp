// Redeeming invite codes: who is rewarded, and every refusal leaving coins alone.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

class Invite : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }

  // Reads the user's current coin balance straight from the store, so each test can compare
  // balances before and after a redemption instead of relying on the reply alone.
  std::int64_t coins(const std::string& phone) { return scalar("SELECT coin FROM users WHERE phone = ?", phone); }
  // Looks up the invite code the server stored for a phone, reading the store directly; an unknown
  // phone yields an empty string rather than failing.
  std::string codeOf(const std::string& phone) {
    return server_->store().transact([&](Db& db) {
      auto st = db.query("SELECT invite_code FROM users WHERE phone = ?", phone);
      return st.step() ? st.text(0) : std::string();
    });
  }
  nlohmann::json redeem(const std::string& token, const std::string& code) {
    // Every redemption goes through the same POST with the code and token as form fields, so the
    // tests differ only in which token and code they pass.
    return api("POST", "/rest/3.0/invite/code/", {{"code", code}, {"token", token}});
  }
};

// A first redemption of a friend's code pays the redeemer 10 and the code's owner 100; a second
// redemption is then refused even with a different code.
TEST_F(Invite, AFriendsCodeRewardsTheFriendTenAndTheInviterAHundredOnce) {
  std::string token = tokenFor("13912345678");
  std::int64_t before = coins("13912345678");
  std::int64_t inviterBefore = coins(std::string(seed::kDemoPhone));

  auto reply = redeem(token, std::string(seed::kDemoInviteCode));
  ASSERT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(reply["result"]["type"], 1);
  EXPECT_EQ(reply["result"]["coin"], 10);
  EXPECT_EQ(coins("13912345678"), before + 10);
  EXPECT_EQ(coins(std::string(seed::kDemoPhone)), inviterBefore + 100);

  // The redeemer has already used one code, so another user's valid code is refused with 460104
  // and the balance stays at before + 10.
  auto twice = redeem(token, codeOf(std::string(seed::kFriendPhone)));
  EXPECT_EQ(twice["status"], 460104);
  EXPECT_EQ(coins("13912345678"), before + 10);
}

// The info reply gives count and coin for people who redeemed this user's code, plus hic, which
// goes from 0 to 1 once the user has redeemed a code.
TEST_F(Invite, TheCodeInfoCountsFriendsAndTheirCoins) {
  std::string demo = tokenFor(std::string(seed::kDemoPhone));
  auto info = [&](const std::string& token) { return api("GET", "/rest/3.0/invite/code/", {{"token", token}})["result"]; };
  // The demo friend has used the demo user's code.
  EXPECT_EQ(info(demo), (nlohmann::json{{"count", 1}, {"coin", 100}, {"code", "BEXO88"}, {"hic", 0}}));
  EXPECT_EQ(info(tokenFor(std::string(seed::kFriendPhone)))["hic"], 1);

  std::string newcomer = tokenFor("13912345678");
  auto fresh = info(newcomer);
  EXPECT_EQ(fresh["count"], 0);
  EXPECT_EQ(fresh["coin"], 0);
  EXPECT_EQ(fresh["hic"], 0);
  EXPECT_EQ(fresh["code"], codeOf("13912345678"));
  ASSERT_EQ(redeem(newcomer, std::string(seed::kDemoInviteCode))["status"], 0);
  EXPECT_EQ(info(newcomer)["hic"], 1);
  // The newcomer's redemption adds one friend and 100 coins to the demo user: count 1 → 2 and coin
  // 100 → 200.
  EXPECT_EQ(info(demo)["count"], 2);
  EXPECT_EQ(info(demo)["coin"], 200);
  // An unknown token gets the same 440101 status here as on redemption.
  EXPECT_EQ(api("GET", "/rest/3.0/invite/code/", {{"token", "nobody"}})["status"], 440101);
}

// Eleven friends redeem one code on the same day: the first ten add 100 each, reaching the 1000
// cap, and the eleventh adds nothing to the inviter while still counting as a friend.
TEST_F(Invite, TheInviterEarnsAtMostAThousandADay) {
  std::string inviter = tokenFor("13900000100");
  const std::string code = codeOf("13900000100");
  std::int64_t before = coins("13900000100");
  for (int i = 0; i < 11; ++i) {
    // Builds 11 new phones, 13900000210 through 13900000220, each one a fresh user.
    std::string phone = "139000002" + std::to_string(10 + i);
    ASSERT_EQ(redeem(tokenFor(phone), code)["status"], 0) << phone;
    // Each redeemer's balance must equal the sum of their coin_records rows, so every coin paid
    // has a matching record.
    EXPECT_EQ(coins(phone), scalar("SELECT SUM(coin) FROM coin_records WHERE user_id = (SELECT id FROM users WHERE "
                                   "phone = ?)",
                                   phone));
  }
  EXPECT_EQ(coins("13900000100"), before + 1000);
  auto info = api("GET", "/rest/3.0/invite/code/", {{"token", inviter}})["result"];
  EXPECT_EQ(info["count"], 11);
  EXPECT_EQ(info["coin"], 1000);
  // The next China-time day the inviter earns again.
  now_ += 86400;
  ASSERT_EQ(redeem(tokenFor("13900000300"), code)["status"], 0);
  // The cap is per day, so the twelfth redemption on the next day adds 100: before + 1000 + 100.
  EXPECT_EQ(coins("13900000100"), before + 1100);
}

// A promotion code pays the user seed::kPromoCoin and reports type 2; the test checks only the
// redeemer's balance.
TEST_F(Invite, PromotionCodeRewardsOnlyTheUser) {
  std::string token = tokenFor("13912345678");
  std::int64_t before = coins("13912345678");
  auto reply = redeem(token, "jiankang");  // case and spaces do not matter
  ASSERT_EQ(reply["status"], 0) << reply;
  EXPECT_EQ(reply["result"]["type"], 2);
  EXPECT_EQ(reply["result"]["coin"], seed::kPromoCoin);
  EXPECT_EQ(coins("13912345678"), before + seed::kPromoCoin);
}

// Empty, blank, unknown and the user's own code each get their own status and a non-empty message,
// and none of them uses up the user's one redemption.
TEST_F(Invite, RefusalsKeepCoinsAndLeaveTheCodeUnused) {
  std::string token = tokenFor("13912345678");
  std::string own = codeOf("13912345678");
  // Guards the own-code case: it only makes sense if the user actually has a six-character code
  // stored.
  ASSERT_EQ(own.size(), 6u);
  std::int64_t before = coins("13912345678");
  struct Case {
    std::string code;
    int status;
  };
  // Empty and all-space codes give the same status, so the server trims the code before checking
  // it.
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
