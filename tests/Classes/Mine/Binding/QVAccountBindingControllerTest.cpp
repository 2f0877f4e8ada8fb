// The account binding page: its rows, the phone overlay (code, countdown, bind), the WeChat bind
// and the sign-out, against a fixture server in the app server's and WeChat's place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "App/QVLoginController.h"
#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVPalette.h"
#include "Mine/Binding/QVAccountBindingCell.h"
#include "WriteFaults.h"
#include "Mine/Binding/QVAccountBindingView.h"
#include "Mine/QVAccountBindingController.h"
#include "ScreenTestHost.h"
#include "Replies.h"
#include "ViewLookup.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/TextField.h"
#include "widgets/ProgressHUD.h"

namespace {

using Fault = FixtureServer::Fault;

// The app-server routes the page calls: the code request by GET, the phone and WeChat bindings by
// PUT. Tests count and inspect requests by these exact strings, so a change in the page's paths
// must be made here too.
constexpr const char* kCodePath = "/rest/3.0/user/verification/bind/";
constexpr const char* kPhonePath = "/rest/3.0/user/bind/phone/";
constexpr const char* kThirdPath = "/rest/3.0/user/bind/third/";

using replies::envelope;

// Builds on ScreenTestHost, whose server, nav, window, headless driver and settling helpers every
// test here uses. prepare() sets the state each test starts from.
class QVAccountBindingControllerTest : public ScreenTestHost {
 protected:
  // Points both the API and the image host at the fixture server, archives an account with nothing
  // bound, and gives every route a success reply, so each test overrides only the route it breaks.
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    // A phone of "-1" and an empty open id are what the rows read as unbound (the "nothing bound"
    // case below).
    saveAccount("-1", "");
    server.on("GET", kCodePath, envelope(0, "验证码已发送"));
    server.on("PUT", kPhonePath, envelope(0, "绑定成功"));
    server.on("PUT", kThirdPath, envelope(0, "微信绑定成功"));
    // The WeChat token and user-info endpoints answer as text/plain JSON through textPlain rather
    // than in the app envelope. AT-7, OID-7 and these user fields are what the WeChat bind request
    // must later carry.
    server.on("GET", "/sns/oauth2/access_token", [](const FixtureServer::Request&) {
      return textPlain({{"access_token", "AT-7"}, {"expires_in", 7200}, {"openid", "OID-7"}});
    });
    server.on("GET", "/sns/userinfo", [](const FixtureServer::Request&) {
      return textPlain({{"openid", "OID-7"}, {"nickname", "小雨 & 朋友"}, {"sex", 1}, {"headimgurl", "http://wx.example/h.png"}});
    });
  }

  // Status 200 with the JSON serialised by dump(); the nickname's "&" stays in the body as is.
  static FixtureServer::Reply textPlain(const nlohmann::json& body) { return {200, "text/plain", body.dump()}; }
  // The token tokB and user id 10001 are fixed. Only phone and third_open_id vary, because they
  // decide which rows show as bound.
  static void saveAccount(const std::string& phone, const std::string& openId) {
    QVAccount::accountWithDict({{"token", "tokB"}, {"user_id", 10001}, {"phone", phone}, {"third_open_id", openId}})
        ->save();
  }

  // A fresh controller each call, pushed without animation. The table is laid out before returning
  // so that cell() finds its cells. page keeps the controller alive after it is popped.
  std::shared_ptr<QVAccountBindingController> open() {
    page = std::make_shared<QVAccountBindingController>();
    nav->pushViewController(page, false);
    settle();
    viewNamed<ui::TableView>(*page, "tableView")->layoutIfNeeded();
    return page;
  }
  // Lays the table out again first so the cell reflects any change since the last look. Returns
  // null when the row's cell is not a QVAccountBindingCell.
  std::shared_ptr<QVAccountBindingCell> cell(int row) {
    viewNamed<ui::TableView>(*page, "tableView")->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVAccountBindingCell>(viewNamed<ui::TableView>(*page, "tableView")->cellForRowAtIndexPath({0, row}));
  }
  // The cell holds its button weakly, so this is null if either the cell or the button is gone.
  std::shared_ptr<ui::Button> rowButton(int row) {
    auto c = cell(row);
    return c ? c->accountBindingBtn.lock() : nullptr;
  }
  // Taps the view's centre in screen coordinates, so anything covering it (the HUD, the overlay's
  // cover) takes the touch instead. Its ASSERTs end only this helper, not the test that calls it.
  void tapView(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(headless->tap(view->convertToScreen({view->bounds().midX(), view->bounds().midY()})));
    headless->settle();
  }
  // The phone overlay opened by the phone row's button.
  std::shared_ptr<QVAccountBindingView> openOverlay() {
    // Row 0 is the phone row. The overlay is read back from the cell after the tap. A missing
    // overlay is only an EXPECT failure here, so callers that go on to use it ASSERT again.
    tapView(rowButton(0));
    auto overlay = cell(0)->bindingView();
    EXPECT_TRUE(overlay);
    return overlay;
  }
  // Taps the field first so that the text the headless driver types goes into it.
  void typeInto(const std::weak_ptr<ui::TextField>& field, const std::string& text) {
    tapView(field.lock());
    ASSERT_TRUE(headless->type(text));
  }
  // Until the reply to the `n`-th request of the route has been dealt with (the main loop runs
  // meanwhile: the WeChat road takes several turns before it asks).
  void replied(const char* method, const char* path, size_t n = 1) {
    // n counts requests on the route since the test began, not since the last call, so loops over
    // cases pass a running total. The wait gives up after the 10 passed to runUntil.
    ASSERT_TRUE(runUntil([&] { return server.count(method, path) >= n; }, 10));
    settleNetwork();
  }
  // Empty when no HUD is up, so a missing HUD fails any comparison with an expected message.
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  // nullopt when no HUD is up, so a missing HUD fails any style comparison.
  static std::optional<ui::ProgressHUDStyle> hudStyle() {
    auto hud = ui::ProgressHUD::current();
    return hud ? std::optional(hud->style()) : std::nullopt;
  }
  // The indicator goes, so the next touch reaches the page.
  void clearHud() {
    // Without this the HUD could take the next tap meant for the page.
    ui::ProgressHUD::dismiss();
    headless->settle();
  }
  // -1 for a missing view, so a width check fails rather than dereferencing null.
  static double width(const std::shared_ptr<ui::View>& v) { return v ? v->frame().width() : -1; }

  std::shared_ptr<QVAccountBindingController> page;
};

// Each case archives its own account and opens a fresh page, then pops it. Each row must then show
// its name, its icon and height 50, and a button whose tag is the row, with title, colour and
// touchability set by whether that side is bound.
TEST_F(QVAccountBindingControllerTest, RowsShowWhatTheArchivedAccountHasBound) {
  struct Case {
    const char* name;
    std::string phone, openId;
    bool phoneBound, wechatBound;
  };
  // A phone other than "-1" counts as bound, and so does a non-empty open id; the four cases cover
  // every pairing.
  for (const Case& c : {Case{"nothing bound", "-1", "", false, false}, Case{"both bound", "13800000000", "OID", true, true},
                        Case{"phone only", "13800000000", "", true, false}, Case{"WeChat only", "-1", "OID", false, true}}) {
    SCOPED_TRACE(c.name);
    saveAccount(c.phone, c.openId);
    open();
    ASSERT_EQ(viewNamed<ui::TableView>(*page, "tableView")->numberOfRowsInSection(0), 2);
    const char* names[2] = {"手机", "微信"};
    const char* images[2] = {"icon_Bind-on-Account", "icon_weixin_03"};
    const bool bound[2] = {c.phoneBound, c.wechatBound};
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      auto r = cell(row);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->accountBindingNameLabel.lock()->text(), names[row]);
      EXPECT_EQ(r->accountBindingImgView.lock()->image()->name(), images[row]);
      EXPECT_EQ(r->frame().height(), 50);
      auto button = r->accountBindingBtn.lock();
      // The tag equals the row (0 phone, 1 WeChat).
      EXPECT_EQ(button->tag(), row);
      EXPECT_EQ(button->currentTitle(), bound[row] ? "已绑定" : "绑定");
      EXPECT_EQ(button->backgroundColor(), bound[row] ? ui::Color::white() : QVPalette::kDestructive);
      if (bound[row]) {
        EXPECT_EQ(button->currentTitleColor(), QVPalette::kTextHint);
      }
      // A bound row's button takes no touches, so a second binding cannot be started from it.
      EXPECT_EQ(button->isUserInteractionEnabled(), !bound[row]);
    }
    // Popping returns the stack to its start, so the next case's push is the only page on it.
    nav->popViewController(false);
    settle();
  }
}

// On a 375×667 screen the table fills the height less the 64-point bar and the 50-point strip: 667
// - 64 - 50 = 553. The strip starts at y 553 in the page's view.
TEST_F(QVAccountBindingControllerTest, PageHasItsTitleTableAndSignOutStrip) {
  open();
  EXPECT_EQ(page->title(), "账号绑定");
  EXPECT_EQ(page->view()->backgroundColor(), QVPalette::kBackground);
  EXPECT_EQ(viewNamed<ui::TableView>(*page, "tableView")->frame(), (ui::Rect{0, 0, 375, 667 - 64 - 50}));
  EXPECT_FALSE(viewNamed<ui::TableView>(*page, "tableView")->isScrollEnabled());
  EXPECT_EQ(viewNamed<ui::Button>(*page, "bindingBackBtn")->frame(), (ui::Rect{0, 667 - 50 - 64, 375, 50}));
  EXPECT_EQ(viewNamed<ui::Button>(*page, "bindingBackBtn")->currentTitle(), "退出登录");
  EXPECT_EQ(viewNamed<ui::Button>(*page, "bindingBackBtn")->backgroundColor(), QVPalette::kAccent);
  // Below the bar, the strip is the page's last 50 points on screen.
  EXPECT_EQ(viewNamed<ui::Button>(*page, "bindingBackBtn")->convertToScreen({0, 50}).y, 667);
}

// The overlay is built on the window, not inside the page. This test checks its geometry and its
// code button, then closes it by its cancel button without any request being sent.
TEST_F(QVAccountBindingControllerTest, PhoneOverlayCoversTheWindowAndClosesByItsButton) {
  open();
  auto overlay = openOverlay();
  ASSERT_TRUE(overlay);
  auto cover = cell(0)->accountBindingCoverView;
  ASSERT_TRUE(cover);
  // The cover hangs on the window, so it lies over the navigation bar as well: the full 375×667 at
  // 60% black.
  EXPECT_EQ(cover->superview(), window.get());
  EXPECT_EQ(cover->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(cover->backgroundColor(), ui::Color::black().withAlpha(0.6));
  // The overlay is 30 points in from each side (375 - 2 × 30 = 315) and starts 18% down the screen
  // (0.18 × 667 = 120.06).
  EXPECT_EQ(overlay->frame(), (ui::Rect{30, 0.18 * 667, 315, 300}));
  auto code = overlay->accountBindingCaptchaBtn.lock();
  EXPECT_EQ(code->currentTitle(), "获取验证码");
  // The corner radius is half the height, so the button's ends are fully round.
  EXPECT_EQ(code->cornerRadius(), code->frame().height() / 2);
  EXPECT_EQ(code->borderColor(), QVPalette::kAccent);
  EXPECT_EQ(code->borderWidth(), 1);

  ASSERT_TRUE(headless->tapIdentifier("cancelBtn"));
  headless->settle();
  // Cancel clears the cell's reference and takes the cover off the window. No code was asked for
  // along the way.
  EXPECT_FALSE(cell(0)->accountBindingCoverView);
  EXPECT_FALSE(cover->superview());
  EXPECT_EQ(server.count("GET", kCodePath), 0u);
}

// The same limit as the sign-in's number field, for what is typed and what is pasted.
TEST_F(QVAccountBindingControllerTest, TheNumberFieldTakesElevenDigitsHoweverTheyCome) {
  // Seven digits are typed, then "0000abc123". The first four digits of that bring the number to
  // eleven and nothing after them is kept, giving 13800000000. A fifteen-digit paste likewise
  // keeps only its first eleven digits.
  open();
  auto overlay = openOverlay();
  ASSERT_TRUE(overlay);
  auto field = overlay->accountBindingTextField.lock();
  ASSERT_TRUE(field);
  ASSERT_TRUE(headless->tapIdentifier("accountBindingTextField"));
  ASSERT_TRUE(headless->type("1380000"));
  ASSERT_TRUE(headless->type("0000abc123"));
  EXPECT_EQ(field->text(), "13800000000");
  field->setText("");
  field->insertText("139000000001234");  // a paste
  EXPECT_EQ(field->text(), "13900000000");
}

// On the manual clock, runFor moves time on, so the whole 60-second countdown runs without
// waiting.
TEST_F(QVAccountBindingControllerTest, CodeButtonCountsSixtySecondsDownAndTakesNoTapMeanwhile) {
  open();
  auto overlay = openOverlay();
  typeInto(overlay->accountBindingTextField, "13912345678");
  auto code = overlay->accountBindingCaptchaBtn.lock();
  tapView(code);
  replied("GET", kCodePath);
  auto request = server.lastRequest("GET", kCodePath);
  // The number is the only query parameter; the request is also signed through a "sign" header.
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"phone", "13912345678"}}));
  EXPECT_TRUE(request->hasHeader("sign"));
  EXPECT_EQ(hudText(), "验证码已发送");
  EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Success);
  clearHud();

  // During the countdown the button is disabled and its width constraint goes from 80 to 105, so
  // the longer title fits.
  EXPECT_EQ(code->currentTitle(), "60s后重新获取");
  EXPECT_FALSE(code->isEnabled());
  EXPECT_EQ(overlay->capBtnWidthconstraint->constant(), 105);
  overlay->layoutIfNeeded();
  EXPECT_EQ(width(code), 105);
  // A tap during the countdown sends nothing: the count stays at 1.
  tapView(code);
  settleNetwork();
  EXPECT_EQ(server.count("GET", kCodePath), 1u);

  // 1 s gives 59s, 58 more give 1s, and the last second brings back the plain title with the
  // button enabled, the timer gone and the width back at 80.
  runFor(1);
  EXPECT_EQ(code->currentTitle(), "59s后重新获取");
  runFor(58);
  EXPECT_EQ(code->currentTitle(), "1s后重新获取");
  EXPECT_FALSE(code->isEnabled());
  runFor(1);
  EXPECT_EQ(code->currentTitle(), "获取验证码");
  EXPECT_TRUE(code->isEnabled());
  EXPECT_FALSE(overlay->countTimer);
  overlay->layoutIfNeeded();
  EXPECT_EQ(width(code), 80);
  // Five more seconds change nothing, which shows that no timer is still ticking.
  runFor(5);
  EXPECT_EQ(code->currentTitle(), "获取验证码");

  // A tap after the countdown asks again (the second request overall) and starts again from 60s.
  tapView(code);
  replied("GET", kCodePath, 2);
  EXPECT_EQ(code->currentTitle(), "60s后重新获取");
}

// The refused and failed cases run on one page, each in a freshly opened overlay. After each, the
// button must keep its plain title, stay enabled and have no countdown timer.
TEST_F(QVAccountBindingControllerTest, RefusedOrFailedCodeRequestLeavesTheButtonReady) {
  struct Case {
    const char* name;
    std::string typed;
    nlohmann::json reply;
    Fault fault;
    std::string text;
    ui::ProgressHUDStyle style;
  };
  const Case cases[] = {
      {"empty number still asks", "", envelope(400002, "请输入正确的手机号码"), Fault::None, "请输入正确的手机号码",
       ui::ProgressHUDStyle::Info},
      {"number bound elsewhere", "13800000000", envelope(400301, "该手机号已绑定其他账号"), Fault::None,
       "该手机号已绑定其他账号", ui::ProgressHUDStyle::Info},
      {"transport failure", "13912345678", envelope(0, "验证码已发送"), Fault::Drop, "服务器繁忙",
       ui::ProgressHUDStyle::Error},
  };
  open();
  // A running total of sent requests, because the server's count is never reset between cases.
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the route's reply and its fault, so a Drop set by one case is cleared by
    // the next case's Fault::None.
    server.on("GET", kCodePath, c.reply);
    server.setFault("GET", kCodePath, c.fault);
    auto overlay = openOverlay();
    // The empty case types nothing and the page still sends. The next two checks tell an empty
    // phone parameter apart from a missing one.
    if (!c.typed.empty()) typeInto(overlay->accountBindingTextField, c.typed);
    auto code = overlay->accountBindingCaptchaBtn.lock();
    tapView(code);
    replied("GET", kCodePath, ++sent);
    EXPECT_EQ(server.lastRequest("GET", kCodePath)->param("phone"), c.typed);
    EXPECT_TRUE(server.lastRequest("GET", kCodePath)->hasParam("phone"));
    EXPECT_EQ(hudText(), c.text);
    EXPECT_EQ(hudStyle(), c.style);
    EXPECT_EQ(code->currentTitle(), "获取验证码");
    EXPECT_TRUE(code->isEnabled());
    EXPECT_FALSE(overlay->countTimer);
    clearHud();
    // Closes the overlay directly, so the next case's openOverlay builds a fresh one.
    cell(0)->cancelBtnClick();
  }
}

TEST_F(QVAccountBindingControllerTest, OverlayOpenedAgainDuringACountdownStartsFresh) {
  open();
  auto first = openOverlay();
  auto firstCode = first->accountBindingCaptchaBtn.lock();
  tapView(firstCode);
  replied("GET", kCodePath);
  clearHud();
  runFor(10);
  // Ten seconds into the first overlay's countdown the title reads 50s.
  EXPECT_EQ(firstCode->currentTitle(), "50s后重新获取");
  ASSERT_TRUE(headless->tapIdentifier("cancelBtn"));
  headless->settle();

  auto second = openOverlay();
  // Each opening builds a new overlay object, so no countdown carries over to it.
  ASSERT_NE(second, first);
  auto code = second->accountBindingCaptchaBtn.lock();
  EXPECT_EQ(code->currentTitle(), "获取验证码");
  EXPECT_TRUE(code->isEnabled());
  runFor(60);  // the closed overlay's countdown has nothing left to touch
  EXPECT_EQ(code->currentTitle(), "获取验证码");
  tapView(code);
  replied("GET", kCodePath, 2);
  EXPECT_EQ(code->currentTitle(), "60s后重新获取");
}

// The three cases run one after another in the same overlay, which stays open after every reply,
// so the number and the code are typed only once.
TEST_F(QVAccountBindingControllerTest, PhoneBindMarksTheRowOnlyWhenTheServerAccepts) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string text;
    ui::ProgressHUDStyle style;
    bool bound;
  };
  const Case cases[] = {
      {"wrong code", envelope(400302, "验证码错误"), Fault::None, "验证码错误", ui::ProgressHUDStyle::Info, false},
      {"transport failure", envelope(0, "绑定成功"), Fault::Drop, "服务器繁忙", ui::ProgressHUDStyle::Error, false},
      {"accepted", envelope(0, "绑定成功"), Fault::None, "绑定成功", ui::ProgressHUDStyle::Success, true},
  };
  open();
  auto overlay = openOverlay();
  typeInto(overlay->accountBindingTextField, "13912345678");
  typeInto(overlay->accountBindingCaptchaTextField, "4321");
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("PUT", kPhonePath, c.reply);
    server.setFault("PUT", kPhonePath, c.fault);
    ASSERT_TRUE(headless->tapIdentifier("immediatelyBindingBtn"));
    replied("PUT", kPhonePath, ++sent);
    auto request = server.lastRequest("PUT", kPhonePath);
    // The bind sends the archived token with the typed number and code as query parameters.
    EXPECT_EQ(request->query, (std::map<std::string, std::string>{
                                  {"token", "tokB"}, {"phone", "13912345678"}, {"verification", "4321"}}));
    EXPECT_EQ(hudText(), c.text);
    EXPECT_EQ(hudStyle(), c.style);
    EXPECT_TRUE(cell(0)->accountBindingCoverView) << "the overlay stays for another try";
    EXPECT_EQ(rowButton(0)->currentTitle(), c.bound ? "已绑定" : "绑定");
    EXPECT_EQ(rowButton(0)->isUserInteractionEnabled(), !c.bound);
    // The account holds the phone the server took, for the screens that ask for one.
    EXPECT_EQ(QVAccount::accountFromSandBox()->phone, c.bound ? "13912345678" : "-1");
    // The bind leaves the token as it was.
    EXPECT_EQ(QVAccount::accountFromSandBox()->token, "tokB");
    clearHud();
  }
  // The WeChat row is not changed by a phone bind.
  EXPECT_EQ(rowButton(1)->currentTitle(), "绑定");
  cell(0)->cancelBtnClick();
}

TEST_F(QVAccountBindingControllerTest, WeChatBindSendsTheWeChatUserAndShowsTheServersAnswer) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    std::string text;
    ui::ProgressHUDStyle style;
    bool bound;
  };
  const Case cases[] = {
      {"open id of another account", envelope(400303, "该微信已绑定其他账号"), "该微信已绑定其他账号",
       ui::ProgressHUDStyle::Info, false},
      {"accepted", envelope(0, "微信绑定成功"), "微信绑定成功", ui::ProgressHUDStyle::Success, true},
  };
  open();
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("PUT", kThirdPath, c.reply);
    // The tap starts the WeChat sign-in. The token and user-info requests come before the bind
    // PUT, which is the one replied() waits for.
    tapView(rowButton(1));
    replied("PUT", kThirdPath, ++sent);
    auto info = server.lastRequest("GET", "/sns/userinfo");
    ASSERT_TRUE(info);
    // The user-info request carries the access token and open id returned by the token endpoint.
    EXPECT_EQ(info->query, (std::map<std::string, std::string>{{"access_token", "AT-7"}, {"openid", "OID-7"}}));
    auto bind = server.lastRequest("PUT", kThirdPath);
    // The bind sends type 2 and the WeChat user fields as strings: sex 1 becomes "1" and the
    // nickname keeps its "&".
    EXPECT_EQ(bind->query, (std::map<std::string, std::string>{{"token", "tokB"},
                                                               {"type", "2"},
                                                               {"open_id", "OID-7"},
                                                               {"access_token", "AT-7"},
                                                               {"name", "小雨 & 朋友"},
                                                               {"sex", "1"},
                                                               {"portrait", "http://wx.example/h.png"}}));
    EXPECT_EQ(hudText(), c.text);
    EXPECT_EQ(hudStyle(), c.style);
    EXPECT_EQ(rowButton(1)->currentTitle(), c.bound ? "已绑定" : "绑定");
    // The phone row stays unbound throughout.
    EXPECT_EQ(rowButton(0)->currentTitle(), "绑定");
    clearHud();
  }
  // The archived open id stays empty even after the accepted case; only the row shows the binding.
  EXPECT_EQ(QVAccount::accountFromSandBox()->third_open_id, "");
}

// Three ways the WeChat road fails before a bind: cancelled in WeChat, user info unreachable, and
// an empty access token. No bind request is sent in any of them.
TEST_F(QVAccountBindingControllerTest, WeChatSignInThatGoesNowhereBindsNothing) {
  open();
  // Cancelled in WeChat: nothing asked, nothing shown.
  svc::Share::setHeadlessOutcome(svc::ShareCode::Cancelled);
  tapView(rowButton(1));
  settleNetwork();
  // A cancelled sign-in asks for no user info and shows nothing.
  EXPECT_EQ(server.count("GET", "/sns/userinfo"), 0u);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // The user information cannot be had: nothing bound, nothing shown.
  svc::Share::setHeadlessOutcome(svc::ShareCode::Success);
  server.setFault("GET", "/sns/userinfo", Fault::Drop);
  tapView(rowButton(1));
  // The dropped user-info request was still made, as its count reaching 1 shows, and no HUD
  // follows.
  replied("GET", "/sns/userinfo");
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // Authorised without an access token.
  server.on("GET", "/sns/oauth2/access_token", [](const FixtureServer::Request&) {
    return textPlain({{"access_token", ""}, {"openid", "OID-7"}});
  });
  tapView(rowButton(1));
  // This is the second token request, because the dropped round above already made one.
  replied("GET", "/sns/oauth2/access_token", 2);
  EXPECT_EQ(hudText(), "授权信息出错");
  EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Error);
  // With an empty token the page stops at 授权信息出错: the user-info count stays at 1 and no bind is
  // sent.
  EXPECT_EQ(server.count("GET", "/sns/userinfo"), 1u);
  EXPECT_EQ(server.count("PUT", kThirdPath), 0u);
  EXPECT_EQ(rowButton(1)->currentTitle(), "绑定");
}

TEST_F(QVAccountBindingControllerTest, SignOutTakesTheUsersStateAndKeepsTheDevicesOwn) {
  // The per-user defaults that sign-out must remove. app_version and regIDString are set below and
  // must survive.
  const char* userKeys[] = {"user_name", "sex", "age", "height", "weight", "physicalNum", "invite_coin", "total_coin",
                            "discoverySumCount"};
  // Runs with and without an avatar file, so sign-out must also cope with there being no file to
  // delete.
  for (bool avatar : {true, false}) {
    SCOPED_TRACE(avatar ? "with an avatar file" : "without an avatar file");
    saveAccount("13800000000", "");
    const std::filesystem::path icon = QVCategory::appendDocumentDir("usericon.png");
    if (avatar) std::ofstream(icon, std::ios::binary) << "png";
    auto& defaults = fnd::UserDefaults::standard();
    for (const char* key : userKeys) defaults.setString(key, "1");
    defaults.setString("app_version", "2.1.0");
    defaults.setString("regIDString", "reg-9");
    defaults.synchronize();
    // The window's root is reset to the navigation stack before each run, because sign-out
    // replaces it with the login page.
    window->setRootViewController(nav);
    nav->setViewControllers({root}, false);
    open();

    ASSERT_TRUE(headless->tapIdentifier("bindingBackBtn"));
    headless->settle();
    // After sign-out the login page is the window's root, the archived account and its file are
    // gone, and so is the avatar file.
    EXPECT_TRUE(std::dynamic_pointer_cast<QVLoginController>(window->rootViewController()));
    EXPECT_FALSE(QVAccount::accountFromSandBox());
    EXPECT_FALSE(std::filesystem::exists(QVCategory::appendDocumentDir("account.data")));
    EXPECT_FALSE(std::filesystem::exists(icon));
    // What is on disk, as the next launch reads it.
    fnd::UserDefaults::resetStandard();
    auto& reread = fnd::UserDefaults::standard();
    // Every per-user key is gone from the reread defaults, while the device's own two keys keep
    // their values.
    for (const char* key : userKeys) EXPECT_FALSE(reread.objectForKey(key)) << key;
    EXPECT_EQ(reread.stringForKey("app_version"), "2.1.0");
    EXPECT_EQ(reread.stringForKey("regIDString"), "reg-9");
    // Sign-out sends no code request.
    EXPECT_EQ(server.count("GET", kCodePath), 0u);
  }
}

// Each binding under each way its reply goes wrong: the failure is said, the row stays unbound,
// and the user's second try is the same submission, after which the row shows the binding the
// server holds.
class AccountBindingWriteFaultsTest : public QVAccountBindingControllerTest,
                                      public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  // The base setup runs first, then the API address is pointed at the fault proxy in front of the
  // same server.
  void prepare() override {
    QVAccountBindingControllerTest::prepare();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // Until the `n`-th request of the route went through the proxy and its end was dealt with.
  void throughProxy(const char* path, size_t n) {
    // Waits for the n-th PUT on the route to pass the proxy and then for network activity to reach
    // zero. Only after both does it settle the network and the screen, so a spoiled reply has been
    // fully handled before the checks.
    ASSERT_TRUE(runUntil([&] { return faults.proxy.calls("PUT", path).size() >= n; }, 10));
    ASSERT_TRUE(runUntil([] { return net::networkActivityCount() == 0; }, 10));
    settleNetwork();
    headless->settle();
  }
  // Wraps the base fixture's server, which is already built when this member is initialised.
  WriteFaultProxy faults{server};
};

// For each of the phone and WeChat bindings: the spoiled first try must fail visibly and leave the
// row unbound, and the retry after healing must bind it.
TEST_P(AccountBindingWriteFaultsTest, PhoneAndWeChat) {
  const WriteSpoil spoil = GetParam().spoil;
  struct Case {
    const char* name;
    const char* path;
    int row;
    const char* accepted;
  };
  const Case cases[] = {{"phone", kPhonePath, 0, "绑定成功"}, {"WeChat", kThirdPath, 1, "微信绑定成功"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an account with nothing bound, so the row can show only the binding
    // made here.
    saveAccount("-1", "");
    WriteLedger ledger;
    const std::string accepted = c.accepted;
    // The ledger records the writes the server stores, and this handler accepts every one with the
    // case's message.
    ledger.serve(server, "PUT", c.path,
                 [accepted](const FixtureServer::Request&, std::size_t) { return envelope(0, accepted); });
    open();
    // The same submission each time: the overlay's bind button for the phone, or row 1's button
    // for WeChat. It then waits for the n-th PUT on the route.
    auto bind = [&](size_t n) {
      if (c.row == 0) {
        ASSERT_TRUE(headless->tapIdentifier("immediatelyBindingBtn"));
      } else {
        tapView(rowButton(1));
      }
      throughProxy(c.path, n);
    };
    if (c.row == 0) {
      auto overlay = openOverlay();
      typeInto(overlay->accountBindingTextField, "13912345678");
      typeInto(overlay->accountBindingCaptchaTextField, "4321");
    }
    // Only the first PUT on the route is spoiled.
    faults.spoilFirst(spoil, "PUT", c.path);
    bind(1);
    EXPECT_EQ(hudText(), "服务器繁忙") << "never silent";
    // Whether the spoiled write still reached the server decides whether the ledger holds 1 row or
    // 0; either way the row must stay unbound.
    EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
    EXPECT_EQ(rowButton(c.row)->currentTitle(), "绑定");

    clearHud();
    faults.heal();
    // After heal() the identical second submission goes through untouched, and the server's
    // acceptance is shown.
    bind(2);
    EXPECT_EQ(hudText(), c.accepted);
    expectStoredOnceWithOneId(faults, ledger, "PUT", c.path);
    EXPECT_EQ(rowButton(c.row)->currentTitle(), "已绑定") << "the binding the server holds";
    clearHud();
    // Closes the phone overlay and pops back to the root, so the next case opens the page afresh.
    if (c.row == 0) cell(0)->cancelBtnClick();
    nav->popToRootViewController(false);
    headless->settle();
  }
}

// One instance per spoil from writeSpoils(), each named by writeSpoilName.
INSTANTIATE_TEST_SUITE_P(Spoils, AccountBindingWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
