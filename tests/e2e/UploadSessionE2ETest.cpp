// A picture upload whose sign-in was replaced meanwhile by a sign-in on another phone: the image
// host refuses it, and the app tells the user as it does for an API reply of that kind.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::title;

const std::string kSignedInElsewhere = "您的帐号在另一台设备登录，您已被迫下线。如非本人操作，请重新登录。";

class UploadSessionE2ETest : public AppE2ETest {
 protected:
  // Starts bexo-app on the script as app() does, without waiting for it.
  std::unique_ptr<Child> start(const std::string& home, const std::string& script) {
    std::ofstream(tmp / "walk.script") << script;
    std::map<std::string, std::string> env = childEnv;
    env["BEXO_SERVER"] = serverAddress();
    env["BEXO_IMAGE_HOST"] = serverAddress();
    if (!std::getenv("LSAN_OPTIONS")) env["LSAN_OPTIONS"] = "suppressions=" + testpaths::lsanSuppressions();
    return std::make_unique<Child>(
        std::vector<std::string>{testpaths::appBinary(), "--headless", "--script", (tmp / "walk.script").string(),
                                 "--home", (tmp / home).string()},
        env, tmp / "walk.out", tmp / "walk.err");
  }
};

TEST_F(UploadSessionE2ETest, AnAvatarRefusedForASessionReplacedElsewhereShowsTheSignedOutAlert) {
  const std::string script =
      kSignInDemoUser + "wait-for 健走 30\n" + kPastSignInMessage + kSettle + "tap 328 640\nwait-for 我的体检报告 30\n" +
      kSettle + "photo " + samplePhoto("fruit-bowl.jpg") + "\n" + "tap #nameLabel\nwait-for 编辑个人信息 10\n" + kSettle +
      "dump\n"
      "# meanwhile the user signs in on another phone\n"
      "wait 4\ndump\n"
      "tap #iconImageView\nwait-for 手机相册选择 10\ntap 手机相册选择\n" + kSettle + "tap #photoCell0\n" +
      "wait-for " + kSignedInElsewhere + " 30\n" + kSettle + "dump\n" +
      "# the failure's message goes first, taking the touches while it shows\n"
      "wait 3\ntap 确定\nwait-for #phoneNumTextField 30\n" + kSettle + "dump\n";
  auto app = start("home", script);
  // The editor is open: the demo user's token is replaced, as a sign-in elsewhere does.
  ASSERT_TRUE(eventually([&] { return dumpsOf(readText(tmp / "walk.out")).size() >= 4; }, 120s))
      << readText(tmp / "walk.err");
  execute("UPDATE tokens SET superseded = 1 WHERE user_id = " + std::to_string(kDemoUser));
  auto code = app->wait(120s);
  if (!code) {
    app->crash();
    app->wait(30s);
  }
  const std::string out = readText(tmp / "walk.out");
  ASSERT_EQ(code.value_or(-1), 0) << readText(tmp / "walk.err");
  const auto dumps = dumpsOf(out);
  ASSERT_GE(dumps.size(), 4u);
  const std::string &editor = dumps[dumps.size() - 4], &beforeUpload = dumps[dumps.size() - 3],
                    &refused = dumps[dumps.size() - 2], &signedOut = dumps.back();
  EXPECT_TRUE(contains(editor, title("编辑个人信息"))) << editor;
  // Nothing but the upload met the replaced token: no alert until then.
  EXPECT_FALSE(contains(beforeUpload, kSignedInElsewhere)) << beforeUpload;
  EXPECT_TRUE(contains(refused, kSignedInElsewhere)) << refused;
  EXPECT_TRUE(contains(readText(tmp / "walk.err"), "upload refused (401): sign in to upload"));
  // Its button signs the user out to the login screen, as for the API's reply.
  EXPECT_TRUE(contains(signedOut, "phoneNumTextField")) << signedOut;
  EXPECT_FALSE(contains(signedOut, kSignedInElsewhere)) << signedOut;
}

}  // namespace
