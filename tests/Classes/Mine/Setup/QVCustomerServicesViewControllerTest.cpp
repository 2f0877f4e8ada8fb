// The feedback page: the submit button follows the text, sending posts it as typed (and empties
// the box once the server took it), and what
// the user sees for a success, a refusal and a failed connection.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "Circle/Emotion/QVEmotionTextView.h"
#include "Core/QVAccount.h"
#include "Core/QVPalette.h"
#include "Mine/Setup/QVCustomerServicesViewController.h"
#include "ScreenTestHost.h"
#include "ViewLookup.h"
#include "net/Config.h"
#include "ui/Button.h"
#include "widgets/ProgressHUD.h"

namespace {

using json = nlohmann::json;
using Fault = FixtureServer::Fault;
// Taken from the controller, so the stub matches the exact path the page posts to.
constexpr const char* kPath = QVCustomerServicesViewController::kFeedbackPath;

class QVCustomerServicesViewControllerTest : public ScreenTestHost {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    // Every post must carry this account's token, "tokC".
    QVAccount::accountWithDict({{"token", "tokC"}, {"user_id", 7}, {"user_name", "小明"}})->save();
  }
  void TearDown() override {
    // The HUD is global; dismissing it here keeps one test's HUD from being current in the next.
    ui::ProgressHUD::dismiss();
    ScreenTestHost::TearDown();
  }

  std::shared_ptr<QVCustomerServicesViewController> openPage() {
    page = std::make_shared<QVCustomerServicesViewController>();
    nav->pushViewController(page, false);
    // Lets the push and the page's first layout complete before lookups.
    runFor(0.5);
    settle();
    return page;
  }
  // Both lookups go by identifier and return null when the view is missing, so callers assert
  // first.
  ui::TextView* textView() { return viewNamed<ui::TextView>(*page, "customerServiceTextView"); }
  ui::Button* submit() { return viewNamed<ui::Button>(*page, "submitBtn"); }
  void expectButton(bool enabled) {
    ASSERT_TRUE(submit());
    EXPECT_EQ(submit()->isEnabled(), enabled);
    // Enabled and disabled differ in colour as well as state: accent when enabled, inactive when
    // disabled.
    EXPECT_EQ(submit()->backgroundColor(), (enabled ? QVPalette::kAccent : QVPalette::kInactive));
  }
  void typeInto(const std::string& text) {
    // Tapping first makes the text view the first responder, so the typed text goes into it.
    ASSERT_TRUE(headless->tapIdentifier("customerServiceTextView"));
    ASSERT_TRUE(headless->type(text));
  }

  std::shared_ptr<QVCustomerServicesViewController> page;
};

TEST_F(QVCustomerServicesViewControllerTest, AnyTextAtAllEnablesSubmitAndADragPutsTheKeyboardAway) {
  openPage();
  EXPECT_EQ(page->title(), "Quovia客服");
  EXPECT_FALSE(page->extendsUnderTopBar());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(page->view()->backgroundColor(), QVPalette::kBackground);
  ASSERT_TRUE(textView());
  EXPECT_EQ(textView()->placeholder(), "您的建议和反馈对我们非常重要!");
  EXPECT_TRUE(textView()->alwaysBounceVertical());
  expectButton(false);

  // A lone space is enough; the button does not trim whitespace.
  typeInto(" ");
  expectButton(true);
  ASSERT_TRUE(headless->deleteBackward());
  expectButton(false);
  ASSERT_TRUE(headless->type("多些步数任务"));
  expectButton(true);

  EXPECT_TRUE(textView()->isFirstResponder());
  const ui::Rect b = textView()->bounds();
  // An upward drag inside the text view, from 20 points above its bottom to 20 below its top,
  // resigns the keyboard without touching the text.
  ASSERT_TRUE(headless->swipe(textView()->convertToScreen({b.midX(), b.maxY() - 20}),
                              textView()->convertToScreen({b.midX(), b.minY() + 20})));
  runFor(0.5);
  EXPECT_FALSE(textView()->isFirstResponder());
  expectButton(true);
}

TEST_F(QVCustomerServicesViewControllerTest, SendingPostsTheTextAsTypedAndTellsHowItWent) {
  struct Case {
    const char* name;
    std::optional<json> reply;  // none: the connection drops
    std::optional<ui::ProgressHUDStyle> style;
    std::string status;
  };
  // "taken" comes last because it empties the box; each earlier case resends the same text. A
  // refusal without msg shows nothing, and a reply without status is treated like a refusal with
  // its msg.
  const Case cases[] = {
      {"refused", json{{"status", 400002}, {"msg", "反馈内容不能超过500字"}}, ui::ProgressHUDStyle::Info,
       "反馈内容不能超过500字"},
      {"refused without a word", json{{"status", 1}}, std::nullopt, ""},
      {"no status", json{{"msg", "?"}}, ui::ProgressHUDStyle::Info, "?"},
      {"connection dropped", std::nullopt, ui::ProgressHUDStyle::Error, "网络不给力"},
      {"taken", json{{"status", 0}, {"msg", "感谢您的反馈"}}, ui::ProgressHUDStyle::Success, "感谢您的反馈"},
  };
  openPage();
  const std::string typed = " 希望 加上 喝水提醒 ";
  typeInto(typed);
  // Posts so far; each case waits for one more.
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each case, so the "refused without a word" case cannot see a HUD left by the
    // previous one.
    ui::ProgressHUD::dismiss();
    runFor(0.5);
    if (c.reply) {
      server.on("POST", kPath, *c.reply);
      server.setFault("POST", kPath, Fault::None);
    } else {
      // Never delivered, because the drop fault cuts the connection; its text must not show up
      // anywhere.
      server.on("POST", kPath, json{{"status", 0}, {"msg", "不该出现"}});
      server.setFault("POST", kPath, Fault::Drop);
    }
    ASSERT_TRUE(headless->tapIdentifier("submitBtn"));
    ASSERT_TRUE(server.waitForRequests("POST", kPath, ++sent));
    settleNetwork();

    auto request = server.lastRequest("POST", kPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("token"), "tokC");
    // Sent untrimmed, inner and outer spaces included.
    EXPECT_EQ(request->param("suggest"), typed);
    // Only the header's presence is checked, not its value.
    EXPECT_TRUE(request->hasHeader("sign"));

    auto hud = ui::ProgressHUD::current();
    if (!c.style) {
      EXPECT_FALSE(hud);
    } else {
      ASSERT_TRUE(hud);
      EXPECT_EQ(hud->style(), *c.style);
      EXPECT_EQ(hud->status(), c.status);
      // Every HUD shown here uses the black mask.
      EXPECT_EQ(hud->maskType(), ui::ProgressHUDMaskType::Black);
    }
    // The page stays; a text not taken is kept to send again, a taken one is gone so it cannot
    // be sent twice.
    EXPECT_EQ(nav->topViewController(), page);
    const bool taken = std::string(c.name) == "taken";
    EXPECT_EQ(textView()->text(), taken ? "" : typed);
    expectButton(!taken);
  }
}

}  // namespace
