// The app against the real stand-in server: bexo-server with a fresh database and the demo
// world, bexo-app headless with a fresh home, driven by scripts. Checks the screens reached
// (the scripts' dumps) and what the server stored (its SQLite file and its log).
//
// Both programs run in real time, so nothing here waits a fixed time for the server: a script
// waits for what the app shows once a reply has come, and the test polls the server's log and
// database for the effect, up to a generous limit that only a fault reaches. `wait-still` lets the
// app's animations and scrolling end; the few `wait` steps give the app's own timers (a message
// shown for a while) the time they take on its clock.
#include "E2ESupport.h"

namespace {

using namespace e2e;

TEST_F(AppE2ETest, FirstRunIntroLoginTabFrameThenStraightToTheTabFrame) {
  httplib::Client web("127.0.0.1", port);
  auto notice = web.Get("/rest/3.0/notice/1/");
  ASSERT_TRUE(notice);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(notice->body, m, std::regex("<title>([^<]+)</title>")));
  const std::string noticeTitle = m[1];
  const std::string openNotice = "push {\"type\":\"12\",\"url\":\"notice/1/\"}\nwait-for " + noticeTitle + " 30\n";

  // The app quits when its script ends, dropping requests still in flight; so the first run
  // ends on a later round trip (a notice page), which the push registration sent at sign-in
  // went out before.
  AppRun first = app("home", kSignInDemoUser + openNotice);
  ASSERT_EQ(first.code, 0) << first.err;
  // The three dumps in turn: intro pages, login screen, tab frame.
  const std::string& out = first.out;
  const auto intro = out.find("ScrollView #launchScrollView"), login = out.find("#phoneNumTextField"),
             tabs = out.find("TabBar #tabBar");
  ASSERT_NE(intro, std::string::npos) << out;
  ASSERT_NE(login, std::string::npos) << out;
  ASSERT_NE(tabs, std::string::npos) << out;
  EXPECT_LT(intro, login);
  EXPECT_LT(login, tabs);
  EXPECT_EQ(count(out, "#launchScrollView"), 1u);
  EXPECT_EQ(count(out.substr(tabs), "#phoneNumTextField"), 0u);
  for (const char* t : {"\"任务\"", "\"圈子\"", "\"发现\"", "\"我的\""})
    EXPECT_TRUE(contains(out.substr(tabs), t)) << t;

  // The push registration id reaches the server after the login.
  const std::string id = registrationId("home");
  ASSERT_FALSE(id.empty());
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  auto user = awaitRow(db, "SELECT registration_id FROM users WHERE phone = '13800000000'", 1,
                       [&](const auto& row) { return row[0] == id; });
  ASSERT_TRUE(user);
  EXPECT_EQ((*user)[0], id);

  // The next launch goes straight to the tab frame; a tapped notice push opens its page.
  AppRun second = app("home", "wait-for 圈子 30\ndump\n" + openNotice + "dump\n");
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_FALSE(contains(second.out, "#launchScrollView"));
  EXPECT_FALSE(contains(second.out, "#phoneNumTextField"));
  EXPECT_TRUE(contains(second.out, "TabBar #tabBar"));
  EXPECT_TRUE(contains(second.out, "WebView #webView"));
  EXPECT_TRUE(contains(second.out, "NavigationTitle (0,20,375,44) \"" + noticeTitle + "\""));
}

TEST_F(AppE2ETest, ANewPhoneSignsUpAndReachesTheGuideItsInviteCodeAndTheProfileWizard) {
  const std::string phone = "13912345678";
  // The code request: the app shows the server's answer; the server logged the code before it.
  AppRun ask = app("newcomer", askForCode(phone));
  ASSERT_EQ(ask.code, 0) << ask.err;
  const std::string code = loggedCode(phone);
  ASSERT_EQ(code.size(), 6u) << readText(tmp / "server.log");

  // The next launch opens the login screen (nobody signed in, version seen): sign in as new.
  AppRun join = app("newcomer", signInWithCode(phone, code) +
                                    "wait-for 填写邀请码 30\ndump\n"
                                    "tap #inviteField\ntype BEXO88\ntap #commitClickEvent\n"
                                    "wait-for 您和您的好友均可获得10金币奖励 30\n"
                                    "# the message stays 2 s on the app's clock, then takes the cover with it\n"
                                    "wait 2\nwait-still\ndump\n"
                                    "tap 下一步\nwait-for 请选择你的性别 30\ndump\n");
  ASSERT_EQ(join.code, 0) << join.out << join.err;
  // Three dumps: the guide under its cover, the guide once the code is redeemed, the wizard.
  EXPECT_EQ(count(join.out, "#coverView"), 1u) << "the cover goes once the code is redeemed\n" << join.out;
  std::smatch reward;
  ASSERT_TRUE(std::regex_search(join.out, reward, std::regex("\"\\+ (\\d+)金币\""))) << "the reward on the card";
  EXPECT_TRUE(contains(join.out, "请选择你的性别"));

  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  const std::string registration = registrationId("newcomer");
  auto user = awaitRow(db, "SELECT id, sex, registration_id, coin FROM users WHERE phone = '" + phone + "'", 4,
                       [&](const auto& row) { return row[2] == registration; });
  ASSERT_TRUE(user) << "the server stored the new user";
  EXPECT_EQ((*user)[1], "-1");
  EXPECT_EQ((*user)[2], registration);
  // The card showed the registration reward; the friend's code added 10 more.
  EXPECT_EQ((*user)[3], std::to_string(std::stoll(reward[1]) + 10));
  const std::string& id = (*user)[0];
  auto redemption = db.row("SELECT code, inviter_id FROM invite_redemptions WHERE user_id = " + id, 2);
  ASSERT_TRUE(redemption);
  EXPECT_EQ((*redemption)[0], "BEXO88");
  EXPECT_EQ((*redemption)[1], db.value("SELECT id FROM users WHERE phone = '13800000000'"));
  EXPECT_EQ(db.value("SELECT SUM(coin) FROM coin_records WHERE user_id = " + id + " AND reason = '填写邀请码奖励'"),
            "10");
}

}  // namespace
