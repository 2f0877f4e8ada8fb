/*
 * Tests the account archive. accountWithDict builds an account from a login reply's user record,
 * save() writes it to account.data under Documents, and accountFromSandBox() reads it back or
 * returns nothing. Loginout removes the archive and every scheduled local notification but keeps
 * user defaults. TempHome gives each test its own home, and local notifications are reloaded
 * before each test and reset after it.
 */
#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "TempHome.h"
#include "foundation/FileUtil.h"
#include "services/LocalNotifications.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

class QVAccountTest : public ::testing::Test {
 protected:
  void SetUp() override { svc::LocalNotifications::reload(); }
  void TearDown() override { svc::LocalNotifications::reset(); }
  TempHome home;
  std::filesystem::path archive() const { return QVCategory::appendDocumentDir("account.data"); }
};

TEST_F(QVAccountTest, ReplyFieldsRoundTripThroughTheArchiveAndMissingOnesStayEmpty) {
  // A login reply's user record as the server sends it: numbers and texts mixed, some fields absent.
  auto dict = fnd::Json::parse(R"({"token":"t0k","user_id":42,"is_new":1,"coin":20,"sex":"-1",
      "phone":13800000000,"register_time":"20261212083000","user_name":"","portrait":"/p/1.png",
      "unrelated":"ignored"})");
  auto account = QVAccount::accountWithDict(dict);
  ASSERT_TRUE(account->save());

  auto back = QVAccount::accountFromSandBox();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->token, "t0k");
  EXPECT_EQ(back->user_id, 42);
  EXPECT_EQ(back->is_new, 1);
  EXPECT_EQ(back->coin, 20);
  EXPECT_EQ(back->sex, "-1");
  EXPECT_EQ(back->phone, "13800000000");
  EXPECT_EQ(back->register_time, "20261212083000");
  EXPECT_EQ(back->portrait, "/p/1.png");
  EXPECT_EQ(back->weight, "");
  EXPECT_EQ(back->third_open_id, "");
}

TEST_F(QVAccountTest, NoArchiveOrADamagedOneMeansSignedOut) {
  EXPECT_FALSE(QVAccount::accountFromSandBox());
  // Saves an archive, then keeps only its first half of bytes.
  QVAccount::accountWithDict({{"token", "abc"}, {"user_id", 7}})->save();
  auto bytes = fnd::readFile(archive());
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(fnd::writeFileAtomically(archive(), bytes->substr(0, bytes->size() / 2)));
  // A truncated archive reads as no account, with no partial account returned.
  EXPECT_FALSE(QVAccount::accountFromSandBox());
}

TEST_F(QVAccountTest, LoginoutRemovesTheArchiveAndEveryLocalNotificationButNotTheDefaults) {
  QVAccount::accountWithDict({{"token", "abc"}})->save();
  fnd::UserDefaults::standard().setString("user_name", "小明");
  svc::LocalNotification reminder;
  reminder.fireDate = 2000000000;
  reminder.alertBody = "Bexo提醒您:喝水";
  svc::LocalNotifications::schedule(reminder);
  ASSERT_EQ(svc::LocalNotifications::scheduled().size(), 1u);

  QVAccount::Loginout();

  EXPECT_FALSE(QVAccount::accountFromSandBox());
  EXPECT_FALSE(std::filesystem::exists(archive()));
  EXPECT_TRUE(svc::LocalNotifications::scheduled().empty());
  // The user_name default outlives the logout.
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("user_name").value_or(""), "小明");
}

}  // namespace
