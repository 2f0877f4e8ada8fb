/*
 * Drives the invite-code guide screen through a headless window. Each test starts from a saved
 * account with token tokG, user 7 and sex "-1", a guide with a reward of 5 coins, and a navigation
 * controller around that guide as the window's root. The cover view and its card are looked up on
 * the window itself rather than in the guide's view. Taps, typing and the clock go through the
 * fixture's headless helpers and runFor. Redeeming posts to the invite endpoint on the fixture
 * server, and each test sets that endpoint's replies, delays and dropped connections before
 * tapping.
 */
#include "App/QVGuideController.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "LoginScreenTestSupport.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVSexController.h"
#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ViewLookup.h"
#include "ui/ImageView.h"

namespace {

using Fault = FixtureServer::Fault;
// Path of the redeem request; each test stubs it on the fixture server and reads back what was
// sent to it.
const char* kInvite = "/rest/3.0/invite/code/";

class QVGuideControllerTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    // The saved token and user id come back as the redeem request's token parameter and uid
    // header, so they must match what the redeem test expects.
    QVAccount::accountWithDict({{"token", "tokG"}, {"user_id", 7}, {"sex", "-1"}})->save();
    guide = std::make_shared<QVGuideController>();
    // The reward set here is what the card's label shows, as "+ 5金币".
    guide->setCoin(5);
    nav = std::make_shared<QVNavigationController>(guide);
    window->setRootViewController(nav);
    // Settling lets the guide build and lay out its cover before any test looks for it.
    headless->settle();
  }

  // The card lies on the window, over the navigation stack.
  ui::View* cover() const { return viewNamed(*window, "coverView"); }
  // Checks the parent as well as the lookup: a cover that still exists but has been taken off the
  // window counts as gone.
  bool coverShown() const { return cover() && cover()->superview() == window.get(); }
  ui::ImageView* card() const { return viewNamed<ui::ImageView>(*window, "RegisterImgView"); }
  ui::TextField* codeField() const { return viewNamed<ui::TextField>(*window, "inviteField"); }
  void typeCode(const std::string& code) {
    ASSERT_TRUE(headless->tapIdentifier("inviteField"));
    ASSERT_TRUE(headless->type(code));
  }

  std::shared_ptr<QVGuideController> guide;
  std::shared_ptr<QVNavigationController> nav;
};

TEST_F(QVGuideControllerTest, CoverLiesOverTheWholeWindowWithTheReward) {
  ASSERT_TRUE(coverShown());
  // The height is the screen's 667 plus 64, so the cover starts at the top, where the hidden bar
  // would sit, and reaches past the bottom edge.
  EXPECT_EQ(cover()->frame(), (ui::Rect{0, 0, 375, 667 + 64}));
  EXPECT_EQ(cover()->backgroundColor(), ui::Color::black().withAlpha(0.6f));
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(card()->frame(), (ui::Rect{65, 203.5, 248, 296}));
  EXPECT_TRUE(card()->image()) << "the card picture is in the bundle";

  auto* reward = dynamic_cast<ui::Label*>(headless->findText("+ 5金币"));
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->textColor(), ui::Color::hex(0xfcff00));
  EXPECT_EQ(reward->font(), ui::Font::system(24));
  EXPECT_EQ(codeField()->placeholder(), "填写邀请码");
  EXPECT_EQ(codeField()->textColor(), QVPalette::kTextSecondary);
  EXPECT_EQ(codeField()->borderWidth(), 1);
  // The cover takes the taps meant for the screen beneath it.
  headless->tapIdentifier("nextBtn");
  // Still one controller on the stack: the tap on the button beneath pushed nothing.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(QVGuideControllerTest, RedeemedCodeShowsTheRewardForTwoSecondsThenTheCoverGoes) {
  struct Case {
    nlohmann::json type;
    std::string text;
  };
  // Integer 1 and string "1" both give the two-sided reward message, and 2 and 0 both give the
  // single one, so the type is tried as a number and as a string.
  const std::vector<Case> cases = {
      {1, "您和您的好友均可获得10金币奖励"},
      {"1", "您和您的好友均可获得10金币奖励"},
      {2, "您已成功获得10金币奖励!"},
      {0, "您已成功获得10金币奖励!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.dump());
    // Each case ends with the cover removed, so every case after the first rebuilds it before
    // typing.
    if (!coverShown()) {
      guide->setupCoverView();
      headless->settle();
    }
    server.clearRequests();
    server.on("POST", kInvite, nlohmann::json{{"status", 0}, {"msg", "ok"}, {"result", {{"type", c.type}, {"coin", 10}}}});
    // Empties the field first so the typed code is not appended to the previous case's.
    codeField()->setText("");
    typeCode("BEXO88");
    ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
    ASSERT_TRUE(waitForHud(c.text));
    // The reward message carries the busy style, not success, and its dark mask covers the screen
    // while it shows.
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Busy);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);

    auto request = server.lastRequest("POST", kInvite);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"code", "BEXO88"}, {"token", "tokG"}}));
    EXPECT_TRUE(request->hasHeader("sign"));
    EXPECT_EQ(request->header("uid"), "7");

    // Timeline checked: 1.9 s after the message the cover is still up, by 2.1 s it is gone, and by
    // 2.6 s the HUD has gone too.
    runFor(1.9);
    EXPECT_TRUE(coverShown());
    EXPECT_EQ(hudText(), c.text);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << "the code is spent: nothing more to type";
    runFor(0.2);
    EXPECT_FALSE(coverShown());
    runFor(0.5);
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  }
}

TEST_F(QVGuideControllerTest, RefusedCodeKeepsTheCoverForAnotherTry) {
  // A refusal is answered with the server's msg as an Info message.
  server.on("POST", kInvite, nlohmann::json{{"status", 460001}, {"msg", "邀请码不存在"}, {"result", nullptr}});
  // No local check: an empty code goes to the server too.
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  ASSERT_TRUE(waitForHud("邀请码不存在"));
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
  auto request = server.lastRequest("POST", kInvite);
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->hasParam("code"));
  EXPECT_EQ(request->param("code"), "");
  // Six seconds outlast the message; the cover is still there afterwards.
  runFor(6);
  EXPECT_TRUE(coverShown());

  // The second attempt loses its connection; waitForRequests counts both attempts, so 2 means the
  // retry did reach the server.
  server.setFault("POST", kInvite, Fault::Drop);
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  ASSERT_TRUE(server.waitForRequests("POST", kInvite, 2));
  settleNetwork();
  runFor(1);
  // No reply is said, never silent; the cover stays for another try.
  ASSERT_TRUE(ui::ProgressHUD::isVisible());
  EXPECT_EQ(ui::ProgressHUD::current()->status(), "网络不给力");
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  EXPECT_TRUE(coverShown());
}

// A second "提交" while the code is being redeemed would only hear that the code was used.
TEST_F(QVGuideControllerTest, TapsWhileTheCodeIsRedeemedSendNothing) {
  server.on("POST", kInvite, nlohmann::json{{"status", 460001}, {"msg", "邀请码不存在"}, {"result", nullptr}});
  // Half a second of delay keeps the first request in flight while the next two taps land.
  server.setDelay("POST", kInvite, 0.5);
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  ASSERT_TRUE(server.waitForRequests("POST", kInvite, 1));
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  ASSERT_TRUE(waitForHud("邀请码不存在"));
  settleNetwork();
  EXPECT_EQ(server.count("POST", kInvite), 1u);

  // Waits out the message first, because its dark mask would otherwise take the next tap.
  runFor(6);
  ASSERT_TRUE(headless->tapIdentifier("commitClickEvent"));
  EXPECT_TRUE(server.waitForRequests("POST", kInvite, 2)) << "the refusal frees the button";
  settleNetwork();
}

TEST_F(QVGuideControllerTest, SkipRemovesTheCoverWithoutARequest) {
  // Skip acts locally: the fixture server gets no request at all.
  ASSERT_TRUE(headless->tapIdentifier("skipClickEvent"));
  EXPECT_FALSE(coverShown());
  settleNetwork();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(headless->findText("+ 5金币"));
}

TEST_F(QVGuideControllerTest, KeyboardRaisesTheCardOntoItAndLowersItAgain) {
  // Focusing the field brings up the keyboard, which moves the card up.
  ASSERT_TRUE(headless->tapIdentifier("inviteField"));
  // Bottom edge on the keyboard: 667 − (296 + 216).
  EXPECT_EQ(card()->frame(), (ui::Rect{65, 155, 248, 296}));
  EXPECT_TRUE(card()->hasAnimations());
  // x 20 lies left of the card, which starts at 65.
  ASSERT_TRUE(headless->tap({20, 40}));  // the cover, outside the card
  EXPECT_FALSE(codeField()->isFirstResponder());
  // The card returns to the frame it had before the keyboard.
  EXPECT_EQ(card()->frame(), (ui::Rect{65, 203.5, 248, 296}));
  EXPECT_TRUE(coverShown());
}

TEST_F(QVGuideControllerTest, NextButtonOpensTheSexPageOfTheWizard) {
  // Skip first: while the cover is up it takes the tap meant for the next button.
  ASSERT_TRUE(headless->tapIdentifier("skipClickEvent"));
  ASSERT_TRUE(headless->tapIdentifier("nextBtn"));
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto sex = std::dynamic_pointer_cast<QVSexController>(nav->topViewController());
  ASSERT_TRUE(sex);
  EXPECT_EQ(sex->mode(), 0);
  EXPECT_EQ(sex->view()->backgroundColor(), ui::Color::white());
  // Half a second lets the push finish before the bar state is checked.
  runFor(0.5);
  EXPECT_FALSE(nav->isNavigationBarHidden()) << "the sex page shows the bar again";
  EXPECT_EQ(sex->title(), "性别");

  // Each choice stores its value under "sex" in the user defaults and pushes the age page; popping
  // returns to the sex page for the next button.
  for (auto [button, stored] : {std::pair{"femaleBtn", "0"}, std::pair{"maleBtn", "1"}}) {
    ASSERT_TRUE(headless->tapIdentifier(button));
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("sex").value_or(""), stored);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVAgeController>(nav->topViewController())) << "on to the birthday";
    nav->popViewController(false);
    headless->settle();
  }

  // Back on the guide the bar hides again.
  nav->popViewController(false);
  EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(QVGuideControllerTest, CoverGoesWithTheGuide) {
  // A forced logout replaces the root while the cover is up; the login screen must not stay behind it.
  window->setRootViewController(std::make_shared<ui::ViewController>());
  // A weak reference shows whether dropping the last strong owners destroys the guide.
  std::weak_ptr<QVGuideController> weak = guide;
  nav.reset();
  guide.reset();
  EXPECT_TRUE(weak.expired());
  // With the guide gone, its cover has left the window too.
  EXPECT_FALSE(headless->findIdentifier("coverView"));
}

}  // namespace
