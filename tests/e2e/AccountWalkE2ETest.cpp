// What a user who signs in on a new phone finds of their account, against the stand-in server's
// demo world in China time.
#include "E2ESupport.h"

namespace {

using namespace e2e;

class AccountWalkE2ETest : public AppE2ETest {
 protected:
  AccountWalkE2ETest() {
    childEnv["TZ"] = "Asia/Shanghai";
    serverArgs = {"--clock", kToday};
  }
  AppRun run(const std::string& script) { return app("home", script, {"--clock", kToday}); }

  // How many notifications the app keeps under each reminder key.
  std::map<std::string, int> notificationsByKey() {
    std::map<std::string, int> keys;
    auto j = nlohmann::json::parse(readText(tmp / "home" / "System" / "LocalNotifications.json"), nullptr, false);
    if (!j.is_object() || !j["notifications"].is_array()) return keys;
    for (const auto& n : j["notifications"]) ++keys[n["userInfo"].value("CREATKEY", "")];
    return keys;
  }
};

// The demo user's walking reminder is on every day at 21:00; the weekend one is off.
TEST_F(AccountWalkE2ETest, SigningInSchedulesTheRemindersThatAreOnOnce) {
  Database db(tmp / "server.sqlite");
  ASSERT_TRUE(db.isOpen());
  ASSERT_EQ(db.value("SELECT status || days FROM reminders WHERE ct = '201603010830001'"), "11111111");
  ASSERT_EQ(db.value("SELECT status FROM reminders WHERE ct = '201603010830002'"), "0");

  AppRun signIn = run(kSignInDemoUser + kHomeReady + "wait-idle 15\n");
  ASSERT_EQ(signIn.code, 0) << signIn.err;
  const std::map<std::string, int> expected = {{"201603010830001", 7}};
  EXPECT_EQ(notificationsByKey(), expected);

  // Starting again signed in adds none.
  AppRun again = run("wait-for 健走 30\nwait 2\nwait-idle 15\n");
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(notificationsByKey(), expected);
}

}  // namespace
