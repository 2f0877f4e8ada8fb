// An alert over the health circle: its dimming covers the floating "发动态" button, which the
// circle adds to the window on top of the screens, and a tap there does not reach the button.
#include "E2ESupport.h"

namespace {

using namespace e2e;
using screen::dumpsOf;
using screen::title;

class AlertDimE2ETest : public AppE2ETest {
 protected:
  AlertDimE2ETest() { childEnv["TZ"] = "Asia/Shanghai"; }
};

TEST_F(AlertDimE2ETest, DeleteAlertDimsAndShieldsThePublishButton) {
  const std::string before = (tmp / "before.png").string(), asked = (tmp / "asked.png").string();
  // The demo user's own post, with its delete button, is a swipe down the feed.
  AppRun r = app("home", kSignInDemoUser + kPastSignInMessage + kSettle + "tap 圈子\n" + kSettle +
                             "swipe 187 500 187 200\n" + kSettle + "shot " + before + "\ntap #deletBtn\n" + kSettle +
                             "shot " + asked + "\ntap #publishBtn\n" + kSettle + "dump\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto dumps = dumpsOf(r.out);
  ASSERT_FALSE(dumps.empty());
  EXPECT_TRUE(contains(dumps.back(), "\"确定要删除吗？\"")) << dumps.back();
  EXPECT_TRUE(contains(dumps.back(), title("健康圈"))) << dumps.back();
  EXPECT_FALSE(contains(dumps.back(), title("发动态"))) << "the tap went through the alert";

  // The button's purple inside its border: as drawn, then under black at 40 %.
  Picture shown(before), dimmed(asked);
  ASSERT_TRUE(shown.ok() && dimmed.ok());
  const int x = 2 * (375 - 70 + 27), y = 2 * (667 - 169 + 7);  // above its title
  EXPECT_EQ(shown.at(x, y), 0x7c59c4u);
  const uint32_t d = dimmed.at(x, y);
  EXPECT_NEAR(int(d >> 16), 0x7c * 6 / 10, 3);
  EXPECT_NEAR(int(d >> 8 & 0xff), 0x59 * 6 / 10, 3);
  EXPECT_NEAR(int(d & 0xff), 0xc4 * 6 / 10, 3);
}

}  // namespace
