/*
 * Drives the login screen in a headless window against a fixture server. It covers input checks
 * that answer before anything is sent, the SMS code countdown, phone sign-in, the WeChat chain of
 * access token, user information and third-party login, and the screen's shift above the keyboard.
 * SetUp stubs the code, voice code and push registration endpoints as successful and shows a fresh
 * login controller; show() is called again whenever a case needs a new screen. A sign-in is judged
 * by the archived account, the user defaults, the push registration request and what replaces the
 * login screen: the guide in a navigation controller for a new user whose sex is "-1", the tab bar
 * otherwise.
 */
#include "App/QVLoginController.h"

#include "App/QVGuideController.h"
#include "App/QVTabBarController.h"
#include "Core/QVAccount.h"
#include "Core/QVAppInfo.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "LoginScreenTestSupport.h"
#include "ViewLookup.h"
#include "WriteFaults.h"
#include "foundation/FileUtil.h"
#include "foundation/UserDefaults.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Fault = FixtureServer::Fault;

// Endpoint paths on the app's server; the tests stub them and count or read the requests sent to
// them.
const char* kCode = "/rest/3.0/user/verification/";
const char* kVoice = "/rest/3.0/user/verification/voice/";
const char* kPhoneLogin = "/rest/3.0/user/login/phone/";
const char* kThirdLogin = "/rest/3.0/user/login/third/";
const char* kJPush = "/rest/3.0/user/jpush/";

// Successful sign-in reply shared by the phone and WeChat tests: user 42 with token tok42. isNew
// and sex decide whether the guide follows, and coin becomes the guide's reward. The phone is a
// number here but is archived as the string "13800000000".
nlohmann::json loginReply(int isNew, const std::string& sex, int coin = 30) {
  return {{"status", 0},
          {"msg", "登录成功"},
          {"result",
           {{"user_id", 42},
            {"coin", coin},
            {"token", "tok42"},
            {"is_new", isNew},
            {"user",
             {{"sex", sex}, {"user_name", "小明"}, {"phone", 13800000000LL}, {"register_time", "20260101080000"}}}}}};
}

class QVLoginControllerTest : public LoginScreenTest {
 protected:
  void SetUp() override {
    LoginScreenTest::SetUp();
    // Successful by default, so tests about sign-in can tap the code button or get past push
    // registration without stubbing these themselves.
    server.on("GET", kCode, nlohmann::json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}});
    server.on("GET", kVoice, nlohmann::json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}});
    server.on("POST", kJPush, nlohmann::json{{"status", 0}, {"msg", "ok"}, {"result", nullptr}});
    show();
  }

  // A new login screen as the window's root.
  void show() {
    // login always points at the controller now on screen.
    login = std::make_shared<QVLoginController>();
    window->setRootViewController(login);
    headless->settle();
  }

  void enter(const std::string& phone, const std::string& code) {
    viewNamed<ui::TextField>(*login, "phoneNumTextField")->setText(phone);
    viewNamed<ui::TextField>(*login, "captchaTextField")->setText(code);
  }
  ui::Button& codeButton() { return *viewNamed<ui::Button>(*login, "captchaBtn"); }
  // Lets a message's indicator go away, so its mask no longer takes the taps.
  void clearHud() {
    // Six seconds are long enough for every message in these tests to go; the assertion fails the
    // test if one still shows.
    runFor(6);
    ASSERT_FALSE(ui::ProgressHUD::isVisible());
  }

  std::shared_ptr<QVLoginController> login;
};

TEST_F(QVLoginControllerTest, OutletsCarryTheirNamesAndTheBlocksFollowTheScreenHeight) {
  for (const char* id : {"phoneNumTextField", "captchaTextField", "captchaBtn", "loginBtn", "weiChatBtn", "NoAuthCodeLbale"})
    EXPECT_TRUE(headless->findIdentifier(id)) << id;
  // Tags 1 and 2 tell the code and login buttons apart.
  EXPECT_EQ(codeButton().tag(), 1);
  EXPECT_EQ(viewNamed<ui::Button>(*login, "loginBtn")->tag(), 2);
  // Each block's top is its share of the screen height: the wordmark 56 points into the title
  // block, the phone row a row above the code row.
  const auto top = [](ui::View* v) { return v->convertRectTo(v->bounds(), nullptr).y(); };
  // On a 667-point screen: 0.12·667 + 56 = 136.04 for the wordmark, 0.44·667 − 57 = 236.48 for the
  // phone row, 293.48 for the code row, 426.88 for the login button and 533.6 for the WeChat
  // button.
  EXPECT_NEAR(top(headless->findText("Bexo")), 0.12 * 667 + 56, 0.01);
  EXPECT_NEAR(top(viewNamed(*login, "phoneNumTextField")), 0.44 * 667 - 57, 0.01);
  auto codeField = viewNamed<ui::TextField>(*login, "captchaTextField");
  EXPECT_NEAR(top(codeField), 0.44 * 667, 0.01);
  auto loginButton = viewNamed<ui::Button>(*login, "loginBtn");
  EXPECT_NEAR(top(loginButton), 0.64 * 667, 0.01);
  EXPECT_NEAR(top(viewNamed(*login, "weiChatBtn")), 0.8 * 667, 0.01);
  EXPECT_EQ(codeButton().width(), 80);
  // Half the height gives the code button fully rounded ends.
  EXPECT_EQ(codeButton().cornerRadius(), codeButton().height() / 2);
  EXPECT_EQ(codeButton().borderColor(), QVPalette::kAccent);
  EXPECT_EQ(loginButton->cornerRadius(), 1.7);
  EXPECT_EQ(viewNamed<ui::TextField>(*login, "phoneNumTextField")->placeholder(), "请输入手机号码");
  EXPECT_EQ(codeField->keyboardType(), ui::KeyboardType::NumberPad);
}

TEST_F(QVLoginControllerTest, InputChecksAnswerInOrderAndSendNothing) {
  struct Case {
    const char* button;
    std::string phone;
    std::string code;
    std::string message;
  };
  // The two buttons word the empty-number message differently. The phone is checked for emptiness
  // first, then for length and pattern, and only after that does the login button ask for the
  // code.
  const std::vector<Case> cases = {
      {"captchaBtn", "", "", "请填写手机号码"},
      {"captchaBtn", "1380000000", "", "请输入正确的手机号码"},    // 10 digits
      {"captchaBtn", "12800000000", "", "请输入正确的手机号码"},   // 11 digits, no pattern
      {"captchaBtn", "138000000001", "", "请输入正确的手机号码"},  // 12 digits
      {"loginBtn", "", "", "请输入手机号码"},
      {"loginBtn", "", "123456", "请输入手机号码"},
      {"loginBtn", "1380000000", "", "请输入正确的手机号码"},  // the length comes before the code
      {"loginBtn", "1380000000", "123456", "请输入正确的手机号码"},
      {"loginBtn", "13800000000", "", "请输入验证码"},
      {"loginBtn", "12800000000", "123456", "请输入正确的手机号码"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " phone=" + c.phone + " code=" + c.code);
    enter(c.phone, c.code);
    ASSERT_TRUE(headless->tapIdentifier(c.button));
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->status(), c.message);
    EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Info);
    EXPECT_EQ(hud->maskType(), ui::ProgressHUDMaskType::Dark);
    // An enabled code button shows that no countdown was started.
    EXPECT_TRUE(codeButton().isEnabled()) << "no countdown";
    if (std::string(c.button) == "loginBtn") {
      // After a refused tap the login button is left in its pressed color.
      EXPECT_EQ(viewNamed<ui::Button>(*login, "loginBtn")->backgroundColor(), QVPalette::kAccentPressed);
    }
    // Each message's dark mask would take the next case's tap, so it is waited out.
    clearHud();
  }
  settleNetwork();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey("app_version")) << "only a sent login stores it";
}

TEST_F(QVLoginControllerTest, TheNumberFieldTakesElevenDigitsHoweverTheyCome) {
  ASSERT_TRUE(headless->tapIdentifier("phoneNumTextField"));
  // Letters are dropped and input past eleven digits is ignored: the three digits typed next never
  // arrive.
  ASSERT_TRUE(headless->type("13800000000abc"));
  ASSERT_TRUE(headless->type("123"));
  EXPECT_EQ(viewNamed<ui::TextField>(*login, "phoneNumTextField")->text(), "13800000000");
  ASSERT_TRUE(headless->tapIdentifier("captchaTextField"));
  // The code field keeps digits only.
  ASSERT_TRUE(headless->type("12a34b56"));
  EXPECT_EQ(viewNamed<ui::TextField>(*login, "captchaTextField")->text(), "123456");
}

TEST_F(QVLoginControllerTest, MobileNumberPatterns) {
  // Accepted: eleven digits starting 130, 133, 134, 139, 150, 153, 155, 157, 176, 180, 182, 185 or
  // 189.
  for (const char* good : {"13912345678", "15012345678", "18012345678", "17612345678", "13412345678", "15712345678",
                           "18212345678", "13012345678", "15512345678", "18512345678", "13312345678", "15312345678",
                           "18912345678", "13491234567"})
    EXPECT_TRUE(QVLoginController::isMobileNumber(good)) << good;
  // Rejected: empty, ten or twelve digits, prefixes 120, 154, 170, 179 and 199, a letter, and a
  // leading space.
  for (const char* bad : {"", "1391234567", "139123456789", "12012345678", "15412345678", "17012345678",
                          "17912345678", "19912345678", "1391234567a", " 13912345678"})
    EXPECT_FALSE(QVLoginController::isMobileNumber(bad)) << bad;
}

TEST_F(QVLoginControllerTest, CodeButtonCountsDownSixtySecondsOnTheClock) {
  ASSERT_TRUE(headless->tapIdentifier("phoneNumTextField"));
  ASSERT_TRUE(headless->type("13800000000"));
  // The reply waits until the second tap is made: its message would take that tap.
  server.hold("GET", kCode);
  ASSERT_TRUE(headless->tapIdentifier("captchaBtn"));

  // The countdown starts at the tap, and the button widens from 80 to 105 to fit the longer title.
  EXPECT_EQ(codeButton().currentTitle(), "60s后重新获取");
  EXPECT_EQ(codeButton().width(), 105);
  EXPECT_FALSE(codeButton().isEnabled());
  EXPECT_EQ(codeButton().backgroundColor(), ui::Color::white());
  // A second tap lands on a disabled button: nothing more is asked.
  headless->tapIdentifier("captchaBtn");
  server.unhold("GET", kCode);
  ASSERT_TRUE(waitForHud("短信验证码发送成功"));
  settleNetwork();
  ASSERT_EQ(server.count("GET", kCode), 1u);
  auto request = server.lastRequest("GET", kCode);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"phone", "13800000000"}}));
  EXPECT_TRUE(request->hasHeader("sign"));
  EXPECT_FALSE(request->hasHeader("uid")) << "nobody is signed in";

  // Each second of the test clock takes one off the title, from 59 down to 1; at 60 s the button
  // gets back its title, its width of 80 and its enabled state.
  for (int left = 59; left >= 1; --left) {
    runFor(1);
    ASSERT_EQ(codeButton().currentTitle(), std::to_string(left) + "s后重新获取");
    ASSERT_FALSE(codeButton().isEnabled());
    ASSERT_EQ(codeButton().width(), 105);
  }
  runFor(1);
  EXPECT_EQ(codeButton().currentTitle(), "获取验证码");
  EXPECT_EQ(codeButton().width(), 80);
  EXPECT_TRUE(codeButton().isEnabled());
  runFor(5);
  EXPECT_EQ(codeButton().currentTitle(), "获取验证码") << "the timer is gone";

  // A fresh tap restarts at 60 and sends a second request.
  ASSERT_TRUE(headless->tapIdentifier("captchaBtn"));
  EXPECT_EQ(codeButton().currentTitle(), "60s后重新获取");
  EXPECT_TRUE(server.waitForRequests("GET", kCode, 2));
}

TEST_F(QVLoginControllerTest, CodeRequestMessageFollowsTheReply) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> serve;
    std::string message;
    ui::ProgressHUDStyle style;
    bool focusesCode;
  };
  // A dropped connection shows the network message in Error style, while a refusal shows the
  // server's msg in Info style. Only a sent code moves focus to the code field.
  const std::vector<Case> cases = {
      {"sent", [](FixtureServer& s) { s.on("GET", kCode, nlohmann::json{{"status", 0}, {"msg", "ok"}}); },
       "短信验证码发送成功", ui::ProgressHUDStyle::Success, true},
      {"refused",
       [](FixtureServer& s) { s.on("GET", kCode, nlohmann::json{{"status", 400201}, {"msg", "发送太频繁，请稍后再试"}}); },
       "发送太频繁，请稍后再试", ui::ProgressHUDStyle::Info, false},
      {"no network", [](FixtureServer& s) { s.setFault("GET", kCode, Fault::Drop); }, "网络不给力",
       ui::ProgressHUDStyle::Error, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve(server);
    // The reply must not be able to arrive while the tap itself is being handled.
    server.setDelay("GET", kCode, 0.2);
    // A fresh screen per case, so no countdown carries over from the previous one.
    show();
    enter("13800000000", "");
    ASSERT_TRUE(headless->tapIdentifier("captchaBtn"));
    EXPECT_EQ(codeButton().currentTitle(), "60s后重新获取") << "the countdown starts at the tap";
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "nothing is announced before the reply";
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    EXPECT_EQ(viewNamed<ui::TextField>(*login, "captchaTextField")->isFirstResponder(), c.focusesCode);
    // The countdown keeps running whatever the reply.
    EXPECT_FALSE(codeButton().isEnabled());
    // Focus is taken away so the next case starts without the keyboard.
    viewNamed<ui::TextField>(*login, "captchaTextField")->resignFirstResponder();
    clearHud();
  }
}

TEST_F(QVLoginControllerTest, PhoneLoginArchivesTheAccountAndChoosesTheNextScreen) {
  struct Case {
    const char* name;
    int isNew;
    std::string sex;
    std::string regID;
    bool guide;
  };
  // Only a new user whose sex is "-1" goes to the guide; a known user, even one without a sex, and
  // a new user with one go to the tab bar.
  const std::vector<Case> cases = {
      {"known user", 0, "1", "reg-1", false},
      {"known user, no registration id", 0, "1", "", false},
      {"known user without a sex", 0, "-1", "", false},
      {"new user without a sex", 1, "-1", "reg-2", true},
      {"new user with a sex", 1, "0", "", false},
  };
  // The version set here is what the login stores under app_version; it is reset to nullopt after
  // the loop.
  QVAppInfo::setBundleShortVersionString("3.4.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    // Each case starts signed out.
    QVAccount::Loginout();
    auto& defaults = fnd::UserDefaults::standard();
    defaults.removeObjectForKey("app_version");
    if (c.regID.empty())
      defaults.removeObjectForKey("regIDString");
    else
      defaults.setString("regIDString", c.regID);
    // What another user of the phone left: the account's own sex replaces it, or none stays.
    defaults.setString("sex", c.sex == "1" ? "0" : "1");
    server.on("POST", kPhoneLogin, loginReply(c.isNew, c.sex));
    show();

    ASSERT_TRUE(headless->tapIdentifier("phoneNumTextField"));
    ASSERT_TRUE(headless->type("13800000000"));
    ASSERT_TRUE(headless->tapIdentifier("captchaTextField"));
    ASSERT_TRUE(headless->type("123456"));
    ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
    EXPECT_EQ(defaults.stringForKey("app_version").value_or(""), "3.4.0") << "stored as soon as it is sent";

    // The root changes once the reply is handled; pumpUntil fails the test if it never does.
    ASSERT_TRUE(pumpUntil([&] { return window->rootViewController() != login; }));
    EXPECT_EQ(hudText(), "登录成功");
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Success);

    auto request = server.lastRequest("POST", kPhoneLogin);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"phone", "13800000000"}, {"verification", "123456"}}));
    EXPECT_TRUE(request->hasHeader("sign"));
    // Phone and code travel in the query; the body stays empty.
    EXPECT_TRUE(request->body.empty());

    auto account = QVAccount::accountFromSandBox();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, "tok42");
    EXPECT_EQ(account->user_id, 42);
    EXPECT_EQ(account->coin, 30);
    EXPECT_EQ(account->is_new, c.isNew);
    EXPECT_EQ(account->sex, c.sex);
    // A sex of "-1" removes the key; any other value replaces the opposite value set before the
    // login.
    EXPECT_EQ(defaults.stringForKey("sex"), c.sex == "-1" ? std::nullopt : std::optional(c.sex));
    EXPECT_EQ(account->user_name, "小明");
    EXPECT_EQ(account->phone, "13800000000");

    if (c.guide) {
      auto nav = std::dynamic_pointer_cast<QVNavigationController>(window->rootViewController());
      ASSERT_TRUE(nav);
      ASSERT_EQ(nav->viewControllers().size(), 1u);
      auto guide = std::dynamic_pointer_cast<QVGuideController>(nav->topViewController());
      ASSERT_TRUE(guide);
      EXPECT_EQ(guide->reward(), 30);
      headless->settle();
      EXPECT_TRUE(headless->findText("+ 30金币"));
    } else {
      EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(window->rootViewController()));
    }

    settleNetwork();
    // Push registration is only sent when a registration id is stored, and it carries the new
    // token and uid 42.
    if (c.regID.empty()) {
      EXPECT_EQ(server.count("POST", kJPush), 0u);
    } else {
      auto jpush = server.lastRequest("POST", kJPush);
      ASSERT_TRUE(jpush);
      EXPECT_EQ(jpush->query, (std::map<std::string, std::string>{{"registration_id", c.regID}, {"token", "tok42"}}));
      EXPECT_EQ(jpush->header("uid"), "42");
      EXPECT_TRUE(jpush->hasHeader("sign"));
    }
    // Dismissing the message and running one second clears it before the next case.
    ui::ProgressHUD::dismiss();
    runFor(1);
    // The guide's cover lies on the window; the next case starts from a clean one.
    if (auto cover = headless->findIdentifier("coverView")) cover->removeFromSuperview();
  }
  QVAppInfo::setBundleShortVersionString(std::nullopt);
}

TEST_F(QVLoginControllerTest, RefusedPhoneLoginShowsTheServersMessageAndStays) {
  server.on("POST", kPhoneLogin, nlohmann::json{{"status", 400301}, {"msg", "验证码错误"}, {"result", nullptr}});
  // A registration id is stored, yet the refused login sends no push registration.
  fnd::UserDefaults::standard().setString("regIDString", "reg-1");
  enter("13800000000", "000000");
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(waitForHud("验证码错误"));
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  EXPECT_EQ(window->rootViewController(), login);
  EXPECT_FALSE(QVAccount::accountFromSandBox());
  settleNetwork();
  EXPECT_EQ(server.count("POST", kJPush), 0u);
  // The test sets no version, so the stored value is QVAppInfo::kBundleShortVersion.
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("app_version").value_or(""), QVAppInfo::kBundleShortVersion)
      << "stored whatever the reply";
}

TEST_F(QVLoginControllerTest, PhoneLoginTransportFailureSaysSoAndStays) {
  server.setFault("POST", kPhoneLogin, Fault::Drop);
  enter("13800000000", "123456");
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(server.waitForRequests("POST", kPhoneLogin, 1));
  settleNetwork();
  ASSERT_TRUE(waitForHud("网络不给力"));
  // A dropped phone login is shown in Info style, unlike the Error style of a dropped code
  // request.
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  EXPECT_EQ(window->rootViewController(), login);
}

// A second sign-in would replace the first one's token on the server and sign this device out:
// taps while one is in flight send nothing, and the button sends again once the reply is in,
// whether it came back refused or not at all.
TEST_F(QVLoginControllerTest, TapsWhileSigningInSendNothing) {
  server.on("POST", kPhoneLogin, nlohmann::json{{"status", 400301}, {"msg", "验证码错误"}, {"result", nullptr}});
  // The delay keeps the first login in flight while two more taps land.
  server.setDelay("POST", kPhoneLogin, 0.5);
  enter("13800000000", "123456");
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(server.waitForRequests("POST", kPhoneLogin, 1));
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(waitForHud("验证码错误"));
  settleNetwork();
  EXPECT_EQ(server.count("POST", kPhoneLogin), 1u);

  clearHud();
  // Second half: a dropped login must also free the button, shown by a third request once the
  // message clears.
  server.setFault("POST", kPhoneLogin, Fault::Drop);
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  ASSERT_TRUE(server.waitForRequests("POST", kPhoneLogin, 2));
  settleNetwork();
  clearHud();
  ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
  EXPECT_TRUE(server.waitForRequests("POST", kPhoneLogin, 3)) << "a failed sign-in frees the button";
  settleNetwork();
}

TEST_F(QVLoginControllerTest, HintOffersTheVoiceCodeWithoutChecks) {
  ASSERT_TRUE(headless->tapText("收不到验证码？"));
  runFor(0.5);
  // Half a second lets the alert finish presenting before it is read.
  auto* alert = ui::AlertController::current();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "有点儿小意外，可以试试语音验证码～");
  ASSERT_TRUE(alert->attributedTitle());
  EXPECT_EQ(alert->attributedTitle()->string(), "有点儿小意外，可以试试语音验证码～");
  // The attributed title is a single run in a 14-point system font.
  ASSERT_EQ(alert->attributedTitle()->runs().size(), 1u);
  EXPECT_EQ(alert->attributedTitle()->runs()[0].attributes.font, ui::Font::system(14));
  EXPECT_EQ(alert->message(), "确认后您会接到我们的语音电话哦！");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "不需要");
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Cancel);
  EXPECT_EQ(alert->actions()[1]->title(), "确认");
  EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Default);

  ASSERT_TRUE(headless->tapText("不需要"));
  runFor(0.5);
  EXPECT_FALSE(ui::AlertController::current());
  settleNetwork();
  // Cancelling sends nothing.
  EXPECT_EQ(server.count("GET", kVoice), 0u);

  // With an empty number field the voice code is asked for all the same.
  ASSERT_TRUE(headless->tapText("收不到验证码？"));
  runFor(0.5);
  ASSERT_TRUE(headless->tapText("确认"));
  runFor(0.5);
  ASSERT_TRUE(server.waitForRequests("GET", kVoice, 1));
  auto request = server.lastRequest("GET", kVoice);
  // The phone parameter is sent even though it is empty.
  EXPECT_TRUE(request->hasParam("phone"));
  EXPECT_EQ(request->param("phone"), "");
  EXPECT_TRUE(request->hasHeader("sign"));
  settleNetwork();
  // The voice request brings no message, and the code button's countdown does not start.
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
  EXPECT_TRUE(codeButton().isEnabled()) << "no countdown";
}

TEST_F(QVLoginControllerTest, WeChatButtonShowsOnlyWithWeChatInstalled) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed);
    // The installed flag applies to the next screen built, so show() makes one after each change.
    svc::Share::setApplicationInstalled("wechat", installed);
    show();
    EXPECT_EQ(viewNamed<ui::Button>(*login, "weiChatBtn")->isHidden(), !installed);
    EXPECT_EQ(headless->findText("微信登录") != nullptr, installed);
  }
}

TEST_F(QVLoginControllerTest, ScreenMovesAboveTheKeyboardAndBack) {
  auto v = login->view();
  ASSERT_TRUE(headless->tapIdentifier("phoneNumTextField"));
  EXPECT_EQ(v->frame(), (ui::Rect{0, -110, 375, 667}));  // 0.44·667 + 47 − (667 − 216), truncated
  headless->settle();
  for (const char* text : {"Bexo", "每天一点点，养成健康好习惯"}) {
    ui::View* title = headless->findText(text);
    ASSERT_TRUE(title) << text;
    // The status bar ends at 20: the shifted screen must not push the titles under it.
    EXPECT_GE(title->convertToScreen({0, 0}).y, 20) << text << " stays whole below the status bar";
  }
  ASSERT_TRUE(headless->tapIdentifier("captchaTextField"));
  // Moving from the phone field to the code field keeps the same shift.
  EXPECT_EQ(v->frame().y(), -110);
  ASSERT_TRUE(headless->pressReturn());
  EXPECT_FALSE(viewNamed<ui::TextField>(*login, "captchaTextField")->isFirstResponder());
  EXPECT_EQ(v->frame(), (ui::Rect{0, 0, 375, 667})) << "the return key takes the keyboard and the shift away";
  runFor(0.3);
  headless->settle();
  EXPECT_TRUE(headless->findText("收不到验证码？"));

  ASSERT_TRUE(headless->tapIdentifier("phoneNumTextField"));
  ASSERT_TRUE(headless->tap({20, 20}));  // on the screen, outside the fields
  EXPECT_FALSE(viewNamed<ui::TextField>(*login, "phoneNumTextField")->isFirstResponder());
  EXPECT_EQ(v->frame(), (ui::Rect{0, 0, 375, 667}));
  runFor(0.3);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
}

TEST_F(QVLoginControllerTest, ScreenMovesOnlyWhenTheFieldsWouldBeCovered) {
  struct Case {
    double height;
    double y;
  };
  // For height h the expected y traces as 0.44·h + 47 − (h − 216), truncated: 480 gives −5.8 → −5
  // and 736 gives −149.16 → −149, while 460 gives +5.4, for which the frame stays at 0.
  for (const Case& c : {Case{480, -5}, Case{460, 0}, Case{736, -149}}) {
    SCOPED_TRACE(c.height);
    // The screen size is global, so it is set back to 667 after the loop.
    ui::Application::setScreenSize({375, c.height});
    auto w = std::make_shared<ui::Window>();
    auto screen = std::make_shared<QVLoginController>();
    w->setRootViewController(screen);
    w->makeKeyAndVisible();
    viewNamed<ui::TextField>(*screen, "phoneNumTextField")->becomeFirstResponder();
    EXPECT_EQ(screen->view()->frame().y(), c.y);
    viewNamed<ui::TextField>(*screen, "phoneNumTextField")->resignFirstResponder();
    w->setHidden(true);
  }
  ui::Application::setScreenSize({375, 667});
}

class QVLoginControllerWeChatTest : public QVLoginControllerTest {
 protected:
  void SetUp() override {
    QVLoginControllerTest::SetUp();
    // Every WeChat test gets a token and user information by default; serveToken replaces the
    // token handler when a test needs another.
    serveToken("AT-1", "OID-1");
    server.on("GET", "/sns/userinfo", [this](const FixtureServer::Request&) {
      // The nickname holds spaces and an ampersand; the check of the third login's query shows it
      // arrives whole.
      return textPlain({{"openid", "OID-1"}, {"nickname", "小雨 & 朋友"}, {"sex", 2}, {"headimgurl", "http://wx.example/h.png"}});
    });
  }
  void serveToken(const std::string& token, const std::string& openid) {
    server.on("GET", "/sns/oauth2/access_token", [this, token, openid](const FixtureServer::Request&) {
      return textPlain({{"access_token", token}, {"expires_in", 7200}, {"openid", openid}, {"scope", "snsapi_userinfo"}});
    });
  }
};

TEST_F(QVLoginControllerWeChatTest, SignInLeadsToTheScreenForTheUser) {
  struct Case {
    const char* name;
    int isNew;
    std::string sex;
    bool guide;
  };
  // Coin 20 in the reply becomes the guide's reward; sex "2" is a value other than "-1", so that
  // new user skips the guide.
  for (const Case& c : {Case{"known user", 0, "1", false}, Case{"new user without a sex", 1, "-1", true},
                        Case{"new user with a sex", 1, "2", false}}) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    QVAccount::Loginout();
    fnd::UserDefaults::standard().setString("regIDString", "reg-9");
    server.on("POST", kThirdLogin, loginReply(c.isNew, c.sex, 20));
    show();
    ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
    ASSERT_TRUE(pumpUntil([&] { return window->rootViewController() != login; }));
    EXPECT_EQ(hudText(), "登录成功");

    auto info = server.lastRequest("GET", "/sns/userinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->query, (std::map<std::string, std::string>{{"access_token", "AT-1"}, {"openid", "OID-1"}}));
    // User information goes to WeChat's endpoint, which gets no sign header.
    EXPECT_FALSE(info->hasHeader("sign")) << "not the app's server";

    auto third = server.lastRequest("POST", kThirdLogin);
    ASSERT_TRUE(third);
    // The third login carries WeChat's token and openid, the user's name, portrait and sex, and
    // type "2".
    EXPECT_EQ(third->query, (std::map<std::string, std::string>{{"access_token", "AT-1"},
                                                                {"name", "小雨 & 朋友"},
                                                                {"open_id", "OID-1"},
                                                                {"portrait", "http://wx.example/h.png"},
                                                                {"sex", "2"},
                                                                {"type", "2"}}));
    EXPECT_TRUE(third->hasHeader("sign"));

    auto account = QVAccount::accountFromSandBox();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, "tok42");
    if (c.guide) {
      auto nav = std::dynamic_pointer_cast<QVNavigationController>(window->rootViewController());
      ASSERT_TRUE(nav);
      auto guide = std::dynamic_pointer_cast<QVGuideController>(nav->topViewController());
      ASSERT_TRUE(guide);
      EXPECT_EQ(guide->reward(), 20);
    } else {
      EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(window->rootViewController()));
    }
    // Push registration uses the registration id stored before the tap.
    ASSERT_TRUE(server.waitForRequests("POST", kJPush, 1));
    EXPECT_EQ(server.lastRequest("POST", kJPush)->param("registration_id"), "reg-9");
    settleNetwork();
    ui::ProgressHUD::dismiss();
    runFor(1);
    if (auto cover = headless->findIdentifier("coverView")) cover->removeFromSuperview();
  }
}

// Unlike the phone login, a refused WeChat login shows no message at all.
TEST_F(QVLoginControllerWeChatTest, RefusedWeChatLoginShowsNothing) {
  server.on("POST", kThirdLogin, nlohmann::json{{"status", 400401}, {"msg", "登录失败"}, {"result", nullptr}});
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  ASSERT_TRUE(pumpUntil([&] { return server.count("POST", kThirdLogin) == 1; }));
  settleNetwork();
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
  EXPECT_EQ(window->rootViewController(), login);
  EXPECT_FALSE(QVAccount::accountFromSandBox());
}

TEST_F(QVLoginControllerWeChatTest, AuthorisationWithoutATokenIsReported) {
  // An empty access token stops the chain before user information is asked for.
  serveToken("", "OID-1");
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  ASSERT_TRUE(waitForHud("授权信息出错"));
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
  settleNetwork();
  EXPECT_EQ(server.count("GET", "/sns/userinfo"), 0u);
  EXPECT_EQ(server.count("POST", kThirdLogin), 0u);
}

TEST_F(QVLoginControllerWeChatTest, CancelledSignInOrFailedUserInformationDoNothing) {
  // A cancelled authorisation requests nothing from WeChat's endpoints.
  svc::Share::setHeadlessOutcome(svc::ShareCode::Cancelled);
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  settleNetwork();
  EXPECT_EQ(server.count("GET", "/sns/oauth2/access_token"), 0u);
  EXPECT_EQ(server.count("GET", "/sns/userinfo"), 0u);

  svc::Share::setHeadlessOutcome(svc::ShareCode::Success);
  // With authorisation succeeding, a dropped user-information request ends the chain without a
  // message.
  server.setFault("GET", "/sns/userinfo", Fault::Drop);
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  ASSERT_TRUE(pumpUntil([&] { return server.count("GET", "/sns/userinfo") == 1; }));
  settleNetwork();
  EXPECT_EQ(server.count("POST", kThirdLogin), 0u);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
  EXPECT_EQ(window->rootViewController(), login);
}

TEST_F(QVLoginControllerWeChatTest, TapsWhileSigningInSendNothing) {
  server.on("POST", kThirdLogin, nlohmann::json{{"status", 400401}, {"msg", "登录失败"}, {"result", nullptr}});
  server.setDelay("POST", kThirdLogin, 0.5);
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  ASSERT_TRUE(pumpUntil([&] { return server.count("POST", kThirdLogin) == 1; }));
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  settleNetwork();
  // The predicate never holds, so this just runs the loop for 0.8 s, long enough for the reply
  // delayed by 0.5 s.
  runUntil([] { return false; }, 0.8);
  settleNetwork();
  // The extra taps started no second chain: each of the three requests went out once.
  EXPECT_EQ(server.count("GET", "/sns/oauth2/access_token"), 1u);
  EXPECT_EQ(server.count("GET", "/sns/userinfo"), 1u);
  EXPECT_EQ(server.count("POST", kThirdLogin), 1u);

  ASSERT_TRUE(headless->tapIdentifier("weiChatBtn"));
  EXPECT_TRUE(pumpUntil([&] { return server.count("POST", kThirdLogin) == 2; })) << "the refusal frees the button";
  settleNetwork();
}

// Every request after a sign-in carries the archived token, so a sign-in the home cannot keep (a
// read-only folder, a full disk) is a failed one, said on the login screen, which stays. The home
// is tried before the server is asked: a sign-in there would supersede the user's other sessions
// although this one cannot finish. A regular file where Documents belongs refuses the write even
// to root; a full disk is the writer's own failure. Once the home is writable again, the next try
// signs in.
TEST_F(QVLoginControllerWeChatTest, ASignInTheHomeCannotKeepIsNotAskedOfTheServer) {
  // The Documents folder in the test home, which the first spoil replaces with a regular file.
  const std::filesystem::path documents = home.path() / "Documents";
  struct Road {
    const char* name;
    const char* path;
    std::function<void()> signIn;
  };
  const std::vector<Road> roads = {
      {"phone code", kPhoneLogin,
       [&] {
         enter("13800000000", "123456");
         ASSERT_TRUE(headless->tapIdentifier("loginBtn"));
       }},
      {"WeChat", kThirdLogin, [&] { ASSERT_TRUE(headless->tapIdentifier("weiChatBtn")); }},
  };
  struct Home {
    const char* name;
    std::function<void()> spoil, mend;
  };
  // Each spoil comes with the step that mends it; the failing writer is switched off by passing an
  // empty path.
  const std::vector<Home> homes = {
      {"a file where Documents belongs",
       [&] {
         std::filesystem::remove_all(documents);
         std::ofstream(documents) << "not a folder";
       },
       [&] { std::filesystem::remove(documents); }},
      {"a full disk", [&] { fnd::failWritesUnder(home.path()); }, [] { fnd::failWritesUnder({}); }},
  };
  fnd::UserDefaults::standard().setString("regIDString", "reg-1");
  // Two homes, two kinds of user and two sign-in roads make eight traces, each spoiled and then
  // mended.
  for (const auto& spoilt : homes) {
    for (int isNew : {0, 1}) {
      for (const auto& road : roads) {
        SCOPED_TRACE(std::string(road.name) + ", " + spoilt.name + (isNew ? ", new user" : ", known user"));
        server.clearRequests();
        // Both endpoints are stubbed so either road can sign in; sex "-1" sends a new user to the
        // guide, whose cover is removed at the end of the trace.
        server.on("POST", kPhoneLogin, loginReply(isNew, "-1"));
        server.on("POST", kThirdLogin, loginReply(isNew, "-1"));
        spoilt.spoil();
        show();

        road.signIn();
        ASSERT_TRUE(waitForHud("登录失败：登录信息无法保存，请检查存储空间后重试"));
        EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
        settleNetwork();
        EXPECT_EQ(server.count("POST", road.path), 0u) << "the server is not asked";
        EXPECT_EQ(window->rootViewController(), login);
        EXPECT_FALSE(QVAccount::accountFromSandBox());
        EXPECT_EQ(server.count("POST", kJPush), 0u) << "nothing is sent as the user";
        clearHud();

        spoilt.mend();
        road.signIn();
        ASSERT_TRUE(pumpUntil([&] { return window->rootViewController() != login; }));
        EXPECT_EQ(server.count("POST", road.path), 1u);
        EXPECT_EQ(hudText(), "登录成功");
        ASSERT_TRUE(QVAccount::accountFromSandBox());
        EXPECT_EQ(QVAccount::currentToken(), "tok42");
        EXPECT_FALSE(std::filesystem::exists(documents / ".account.probe")) << "no probe left behind";
        settleNetwork();
        ui::ProgressHUD::dismiss();
        runFor(1);
        if (auto cover = headless->findIdentifier("coverView")) cover->removeFromSuperview();
        // Signing out starts the next trace with no account.
        QVAccount::Loginout();
      }
    }
  }
}

// Both sign-ins under each way their reply goes wrong: said, the login screen stays, and the
// user's second tap is the same submission, which signs in.
class SignInWriteFaultsTest : public QVLoginControllerWeChatTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void SetUp() override {
    QVLoginControllerWeChatTest::SetUp();
    // Requests now go through the fault proxy, which passes them on to the fixture server.
    net::setServerAddress(faults.proxy.baseUrl());
  }
  void signInTwice(const std::string& path, const std::string& button) {
    const WriteSpoil spoil = GetParam().spoil;
    // The ledger answers every sign-in with a known user's reply, so the retry ends on the tab
    // bar.
    ledger.serve(server, "POST", path, [](const FixtureServer::Request&, std::size_t) { return loginReply(0, "1"); });
    // Only the first request on the path is spoiled; heal() clears the spoil before the retry.
    faults.spoilFirst(spoil, "POST", path);
    ASSERT_TRUE(headless->tapIdentifier(button));
    ASSERT_TRUE(waitForHud("网络不给力")) << "never silent";
    EXPECT_EQ(window->rootViewController(), login);
    EXPECT_FALSE(QVAccount::accountFromSandBox());
    // Whether the spoiled attempt reached the server depends on the spoil; the ledger holds one
    // row if reachesServer says it did, none otherwise.
    EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

    clearHud();
    faults.heal();
    ASSERT_TRUE(headless->tapIdentifier(button));
    ASSERT_TRUE(pumpUntil([&] { return window->rootViewController() != login; }));
    settleNetwork();
    // Checked once the network settles, against the proxy and the ledger for this path.
    expectStoredOnceWithOneId(faults, ledger, "POST", path);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(window->rootViewController()));
    auto account = QVAccount::accountFromSandBox();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, "tok42");
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

TEST_P(SignInWriteFaultsTest, Phone) {
  // The phone road needs the number and code entered before the tap.
  enter("13800000000", "123456");
  signInTwice(kPhoneLogin, "loginBtn");
}

TEST_P(SignInWriteFaultsTest, WeChat) { signInTwice(kThirdLogin, "weiChatBtn"); }

// Each instance is named by writeSpoilName from its spoil.
INSTANTIATE_TEST_SUITE_P(Spoils, SignInWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
