// The profile: the wizard's whole profile, the editors' single fields and the completion save.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

// A phone with no profile yet; tokenFor in SetUp creates the account, so every test starts from an
// empty profile.
const std::string kPhone = "13900000001";
const std::string kPicture = "/u/demo/portrait.png";  // a picture the demo world stores

class Profile : public ServerHarness {
 protected:
  void SetUp() override {
    startServer(true);
    token_ = tokenFor(kPhone);
  }
  // Reads one users column for kPhone; "?" marks a missing row, so it can't be confused with a
  // stored empty value.
  std::string column(const std::string& name) {
    return server_->store().transact([&](Db& db) {
      auto st = db.query("SELECT " + name + " FROM users WHERE phone = ?", kPhone);
      return st.step() ? st.text(0) : std::string("?");
    });
  }
  std::int64_t coins() { return scalar("SELECT coin FROM users WHERE phone = ?", kPhone); }
  std::string token_;
};

// A fresh account shows sex "-1" and empty strings for the nickname and every other profile value.
TEST_F(Profile, ANewPhoneHasNoProfileAndAnEmptyNickname) {
  auto user = loginByPhone("13900000002")["result"]["user"];
  EXPECT_EQ(user["user_name"], "");
  EXPECT_EQ(user["sex"], "-1");
  EXPECT_EQ(user["birthday"], "");
  EXPECT_EQ(user["height"], "");
  EXPECT_EQ(user["weight"], "");
}

// Stores the lowest accepted birthday and height and the highest accepted weight, then checks that
// a fresh sign-in returns them unchanged.
TEST_F(Profile, TheWizardsProfileIsStoredAndSignInCarriesIt) {
  auto reply = api("POST", "/rest/3.0/user/info/health/",
                   {{"token", token_}, {"sex", "0"}, {"birthday", "19160101"}, {"height", "80"}, {"weight", "300"}});
  ASSERT_EQ(reply["status"], 0) << reply;
  auto user = loginByPhone(kPhone)["result"]["user"];
  EXPECT_EQ(user["sex"], "0");
  EXPECT_EQ(user["birthday"], "19160101");
  EXPECT_EQ(user["height"], "80");
  EXPECT_EQ(user["weight"], "300");
}

// Each case breaks one field of an otherwise valid profile; the whole save is refused with 400002
// and nothing is stored.
TEST_F(Profile, TheWizardsProfileIsRefusedWholeOnAnyBadValue) {
  struct Case {
    std::string key, value;
  };
  // The cases fix the ranges by their edges: birthday from 19160101 (19151231 refused), 20110102
  // refused, height 80–300, weight 20–300, whole numbers only, and real calendar dates (Feb 30 and
  // Feb 29 1991 refused, Feb 29 2000 accepted).
  const Case cases[] = {
      {"sex", "2"},           {"sex", ""},
      {"birthday", "1990-02-28"}, {"birthday", "19900230"}, {"birthday", "19910229"},
      {"birthday", "19151231"},   {"birthday", "20110102"}, {"birthday", ""},
      {"height", "79"},       {"height", "301"},       {"height", "170.5"},  {"height", "170cm"},
      {"weight", "19"},       {"weight", "301"},       {"weight", "52.5"},   {"weight", "1e2"}, {"weight", "-60"},
  };
  for (const Case& c : cases) {
    // A valid profile, using leap-day 20000229, into which each case swaps its one bad value.
    Params p = {{"token", token_}, {"sex", "1"}, {"birthday", "20000229"}, {"height", "170"}, {"weight", "60"}};
    p[c.key] = c.value;
    auto reply = api("POST", "/rest/3.0/user/info/health/", p);
    EXPECT_EQ(reply["status"], 400002) << c.key << "=" << c.value;
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  // The columns joined give "-1" only if sex is still -1 and birthday, height and weight are all
  // still empty.
  EXPECT_EQ(column("sex") + column("birthday") + column("height") + column("weight"), "-1");
  auto signedOut = api("POST", "/rest/3.0/user/info/health/",
                       {{"sex", "1"}, {"birthday", "20000229"}, {"height", "170"}, {"weight", "60"}});
  EXPECT_EQ(signedOut["status"], 440101);
}

// Each PUT sends exactly one field; the server stores it and echoes it back unchanged, including a
// 16-character nickname and spaces around a name.
TEST_F(Profile, AnEditorSavesOneFieldAsTheAppSendsIt) {
  struct Case {
    std::string field, sent, stored;
  };
  const Case cases[] = {
      {"sex", "1", "1"},
      {"birthday", "20110101", "20110101"},
      {"height", "175", "175"},
      {"weight", "68", "68"},
      {"user_name", "健康小王", "健康小王"},
      {"user_name", std::string(16, 'a'), std::string(16, 'a')},
      {"user_name", " 小王 ", " 小王 "},
      {"portrait", kPicture, kPicture},
  };
  for (const Case& c : cases) {
    auto reply = api("PUT", "/rest/3.0/user/info/", {{"token", token_}, {c.field, c.sent}});
    ASSERT_EQ(reply["status"], 0) << c.field << "=" << c.sent << " " << reply;
    EXPECT_EQ(reply["result"][c.field], c.stored);
    EXPECT_EQ(column(c.field), c.stored);
  }
  // The profile read gives what the editors stored, as the sign-in's account names it.
  auto read = api("GET", "/rest/3.0/user/info/", {{"token", token_}});
  ASSERT_EQ(read["status"], 0) << read;
  EXPECT_EQ(read["result"], nlohmann::json({{"user_name", " 小王 "},
                                             {"portrait", kPicture},
                                             {"sex", "1"},
                                             {"birthday", "20110101"},
                                             {"height", "175"},
                                             {"weight", "68"}}));
  // Reading the profile without a token is refused with 440101.
  EXPECT_EQ(api("GET", "/rest/3.0/user/info/", {})["status"], 440101);
  EXPECT_EQ(loginByPhone(kPhone)["result"]["user"]["portrait"], kPicture);
}

// Stores a known nickname first, so the final check can show that no refused edit changed it.
TEST_F(Profile, AnEditorsBadValueIsRefusedWithAReasonAndChangesNothing) {
  ASSERT_EQ(api("PUT", "/rest/3.0/user/info/", {{"token", token_}, {"user_name", "小王"}})["status"], 0);
  struct Case {
    Params fields;
    std::string msg;
  };
  // 17 UTF-16 units: 15 letters and one character beyond U+FFFF.
  const std::string seventeen = std::string(15, 'a') + "\xF0\x9F\x98\x80";
  // The message tells which check failed: no field, more than one field, a bad value, or a
  // portrait the store does not hold.
  const Case cases[] = {
      {{}, "请选择要修改的资料"},
      {{{"sex", "1"}, {"height", "170"}}, "一次只能修改一项资料"},
      {{{"sex", "男"}}, "请选择性别"},
      {{{"birthday", "20110230"}}, "请填写正确的生日"},
      {{{"birthday", "19151231"}}, "请填写正确的生日"},
      {{{"height", "301"}}, "身高应为80到300厘米之间的整数"},
      {{{"height", "175.5"}}, "身高应为80到300厘米之间的整数"},
      {{{"weight", "19"}}, "体重应为20到300公斤之间的整数"},
      {{{"user_name", ""}}, "请填写昵称"},
      {{{"user_name", " \xE3\x80\x80 "}}, "请填写昵称"},
      {{{"user_name", std::string(17, 'a')}}, "昵称不能超过16个字"},
      {{{"user_name", seventeen}}, "昵称不能超过16个字"},
      {{{"user_name", std::string("小\0王", 7)}}, "昵称不能包含控制字符"},
      {{{"user_name", "小\n王"}}, "昵称不能包含控制字符"},
      {{{"user_name", "小\t王"}}, "昵称不能包含控制字符"},
      {{{"user_name", "小\x1b王\x7f"}}, "昵称不能包含控制字符"},
      {{{"user_name", "小\u0085王"}}, "昵称不能包含控制字符"},
      {{{"portrait", ""}}, "头像上传失败，请重新选择头像"},
      {{{"portrait", "/u/nothing/here.png"}}, "头像上传失败，请重新选择头像"},
  };
  for (const Case& c : cases) {
    Params p = c.fields;
    p["token"] = token_;
    auto reply = api("PUT", "/rest/3.0/user/info/", p);
    EXPECT_EQ(reply["status"], 400002) << c.msg;
    EXPECT_EQ(reply["msg"], c.msg);
  }
  EXPECT_EQ(column("user_name"), "小王");
  // The completion save checks its nickname the same way.
  auto completion = api("PUT", "/rest/3.0/user/info/message/",
                        {{"token", token_}, {"user_name", std::string("a\0", 2)}, {"portrait", kPicture}});
  EXPECT_EQ(completion["status"], 400002);
  EXPECT_EQ(completion["msg"], "昵称不能包含控制字符");
  EXPECT_EQ(column("user_name"), "小王");
  // Sex still -1 and birthday, height, weight and portrait still empty: the refused completion
  // save stored nothing.
  EXPECT_EQ(column("sex") + column("birthday") + column("height") + column("weight") + column("portrait"), "-1");
}

// The first completion save stores the nickname and portrait and pays 5 coins; a later save still
// updates the nickname but reports coin 0, and only one coin record exists.
TEST_F(Profile, TheCompletionSaveStoresBothAndAwardsFiveCoinsOnce) {
  const std::int64_t before = coins();
  auto first = api("PUT", "/rest/3.0/user/info/message/",
                   {{"token", token_}, {"user_name", "新朋友"}, {"portrait", kPicture}});
  ASSERT_EQ(first["status"], 0) << first;
  EXPECT_EQ(first["result"]["coin"], 5);
  EXPECT_EQ(coins(), before + 5);
  EXPECT_EQ(column("user_name"), "新朋友");
  EXPECT_EQ(column("portrait"), kPicture);

  auto again = api("PUT", "/rest/3.0/user/info/message/",
                   {{"token", token_}, {"user_name", "老朋友"}, {"portrait", kPicture}});
  ASSERT_EQ(again["status"], 0);
  EXPECT_EQ(again["result"]["coin"], 0);
  EXPECT_EQ(coins(), before + 5);
  EXPECT_EQ(column("user_name"), "老朋友");
  // Exactly one record with this reason shows that the award is written once, not once per save.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM coin_records WHERE reason = '完善信息' AND user_id = "
                   "(SELECT id FROM users WHERE phone = ?)",
                   kPhone),
            1);
}

// A missing or over-long nickname, or a portrait the store does not hold, refuses the whole save;
// the balance, nickname and portrait all stay as they were.
TEST_F(Profile, TheCompletionSaveIsRefusedWithoutANameOrAStoredPicture) {
  struct Case {
    std::string name, portrait, msg;
  };
  const Case cases[] = {
      {"", kPicture, "请填写昵称"},
      {"   ", kPicture, "请填写昵称"},
      {std::string(17, 'a'), kPicture, "昵称不能超过16个字"},
      {"新朋友", "", "头像上传失败，请重新选择头像"},
      {"新朋友", "/u/nothing/here.png", "头像上传失败，请重新选择头像"},
  };
  const std::int64_t before = coins();
  for (const Case& c : cases) {
    auto reply = api("PUT", "/rest/3.0/user/info/message/",
                     {{"token", token_}, {"user_name", c.name}, {"portrait", c.portrait}});
    EXPECT_EQ(reply["status"], 400002) << c.name << " / " << c.portrait;
    EXPECT_EQ(reply["msg"], c.msg);
  }
  EXPECT_EQ(coins(), before);
  // The user was created with an empty nickname and portrait, so empty here means no refused save
  // wrote anything.
  EXPECT_EQ(column("user_name"), "");
  EXPECT_EQ(column("portrait"), "");
}

}  // namespace
}  // namespace bexo::server::testing
