// The invitations page, the code entry page and the already-entered page, against a fixture server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "Core/QVAccount.h"
#include "Core/QVPalette.h"
#include "Core/UIImageTLCategory.h"
#include "Mine/Invite/QVCompleteWriteInvitationController.h"
#include "Mine/Invite/QVInvitationFriendsController.h"
#include "Mine/Invite/QVWriteInvitationController.h"
#include "ScreenTestHost.h"
#include "Replies.h"
#include "ViewLookup.h"
#include "net/Config.h"
#include "services/Share.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "widgets/ProgressHUD.h"

namespace {

using Fault = FixtureServer::Fault;

// One route serves both the GET of the page's figures and the POST of an entered code.
constexpr const char* kInvitePath = "/rest/3.0/invite/code/";

// A successful envelope, with status 0 and an empty msg, around the given result.
nlohmann::json codeInfo(const nlohmann::json& result) { return {{"status", 0}, {"msg", ""}, {"result", result}}; }
using replies::envelope;

class QVInvitationTest : public ScreenTestHost {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    // The image host is pointed at the fixture server too.
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokI"}, {"user_id", 10001}})->save();
    // By default the page learns count 1, coin 100, code BEXO88 and hic 0, and any code POST is
    // accepted.
    server.on("GET", kInvitePath, codeInfo({{"count", 1}, {"coin", 100}, {"code", "BEXO88"}, {"hic", 0}}));
    server.on("POST", kInvitePath, envelope(0, "填写成功"));
  }

  // The invitations page pushed and its first reply in.
  std::shared_ptr<QVInvitationFriendsController> open() {
    page = std::make_shared<QVInvitationFriendsController>();
    // The count is taken before the push, so the wait below looks for this page's request and not
    // for an earlier one.
    const size_t asked = server.count("GET", kInvitePath);
    nav->pushViewController(page, false);
    settle();
    EXPECT_TRUE(server.waitForRequests("GET", kInvitePath, asked + 1));
    // The second settle lets the reply reach the labels.
    settle();
    return page;
  }
  std::string text(std::string_view identifier) {
    auto* l = viewNamed<ui::Label>(*page, identifier);
    // "no label" keeps a missing label apart from one with empty text.
    return l ? l->text() : "no label";
  }
  void tapView(ui::View* view) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(headless->tap(view->convertToScreen({view->bounds().midX(), view->bounds().midY()})));
    runFor(0.5);  // a push comes to rest
    settle();
  }
  static ui::TextField* codeField(QVWriteInvitationController& entry) {
    return viewNamed<ui::TextField>(entry, "writeInvitationTextField");
  }
  std::shared_ptr<ui::ViewController> topPage() { return nav->topViewController(); }
  // Reads the current HUD's status without checking whether it is still showing.
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }

  std::shared_ptr<QVInvitationFriendsController> page;
};

TEST_F(QVInvitationTest, PageShowsTheRewardRuleAndTheFiguresOfTheReply) {
  struct Case {
    const char* name;
    nlohmann::json result;
    std::string friends, coins, code;
  };
  // Count and coin given as numbers or as numeric texts show the same way; a reply without hic
  // still fills the three labels.
  const Case cases[] = {
      {"numbers", {{"count", 3}, {"coin", 300}, {"code", "BEXO88"}, {"hic", 0}}, "3", "300", "BEXO88"},
      {"numeric texts", {{"count", "3"}, {"coin", "300"}, {"code", "BEXO88"}, {"hic", "1"}}, "3", "300", "BEXO88"},
      {"nothing yet", {{"count", 0}, {"coin", 0}, {"code", "QX7Z"}}, "0", "0", "QX7Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kInvitePath, codeInfo(c.result));
    open();
    EXPECT_EQ(page->title(), "邀请好友");
    EXPECT_EQ(server.lastRequest("GET", kInvitePath)->query, (std::map<std::string, std::string>{{"token", "tokI"}}));
    EXPECT_EQ(text("invitationFriendsLabel"), c.friends);
    EXPECT_EQ(text("rewardGold"), c.coins);
    EXPECT_EQ(text("myInvitationCodeLabel"), c.code);
    nav->popViewController(false);
    settle();
  }

  // The rule is read from the last page opened, after it has been popped; its text does not depend
  // on the reply.
  auto rule = viewNamed<ui::Label>(*page, "topInvitationrewardLabel")->attributedText();
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->string(), "成功邀请一位好友可获得100枚金币,每日最多可获1000枚");
  std::vector<ui::TextRange> grey;
  for (const auto& run : rule->runs())
    if (run.attributes.color == QVPalette::kTextSecondary) grey.push_back(run.range);
  // Counting characters in the string above, the two grey runs cover exactly the figures 100 and
  // 1000.
  EXPECT_EQ(grey, (std::vector<ui::TextRange>{{11, 3}, {24, 4}}));
}

TEST_F(QVInvitationTest, TopAreaLeadsToTheEntryUntilACodeWasEntered) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    bool complete;
  };
  // hic 1, as a number or as text, leads to the already-entered page. hic 0, no hic, a refused
  // reply or a dropped one leads to the entry page.
  const Case cases[] = {
      {"hic 1", codeInfo({{"count", 0}, {"coin", 0}, {"code", "A1"}, {"hic", 1}}), Fault::None, true},
      {"hic as text 1", codeInfo({{"code", "A1"}, {"hic", "1"}}), Fault::None, true},
      {"hic 0", codeInfo({{"code", "A1"}, {"hic", 0}}), Fault::None, false},
      {"no hic", codeInfo({{"code", "A1"}}), Fault::None, false},
      {"refused before any reply", envelope(400002, "请重新登录"), Fault::None, false},
      {"failed before any reply", codeInfo({{"hic", 1}}), Fault::Drop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kInvitePath, c.reply);
    server.setFault("GET", kInvitePath, c.fault);
    open();
    runFor(6);  // a failure said goes
    tapView(viewNamed(*page, "invitationFriendsTopView"));
    if (c.complete)
      EXPECT_TRUE(std::dynamic_pointer_cast<QVCompleteWriteInvitationController>(topPage()));
    else
      EXPECT_TRUE(std::dynamic_pointer_cast<QVWriteInvitationController>(topPage()));
    // Resets the stack to the bare root before the next case.
    nav->setViewControllers({root}, false);
    settle();
  }
}

TEST_F(QVInvitationTest, RefusedOrFailedReplyKeepsWhatThePageShowed) {
  open();
  for (Fault fault : {Fault::None, Fault::Drop}) {
    SCOPED_TRACE(int(fault));
    // A refused reply shows its own msg, and a dropped one the network message.
    const std::string said = fault == Fault::None ? "出错了" : "网络不给力";
    server.on("GET", kInvitePath, envelope(400002, "出错了"));
    server.setFault("GET", kInvitePath, fault);
    const size_t asked = server.count("GET", kInvitePath);
    // Coming back to the page asks again.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    nav->popViewController(false);
    settle();
    ASSERT_TRUE(server.waitForRequests("GET", kInvitePath, asked + 1));
    settle();
    // The figures are still those of the default reply that open loaded.
    EXPECT_EQ(text("invitationFriendsLabel"), "1");
    EXPECT_EQ(text("rewardGold"), "100");
    EXPECT_EQ(text("myInvitationCodeLabel"), "BEXO88");
    EXPECT_FALSE(page->friendCodeEntered());
    EXPECT_EQ(hudText(), said);
    EXPECT_TRUE(retryTexts().empty()) << "the figures stay in their place";
    // The message is dismissed and given a second to go before the next round.
    ui::ProgressHUD::dismiss();
    runFor(1);
  }
}

TEST_F(QVInvitationTest, ShareButtonsPostThePictureWithTheCodeAloneToTheirPlatform) {
  open();
  struct Case {
    const char* button;
    std::string platform;
    int messageType;
  };
  // Each button sends to its own platform key with its own message type; the history grows by one
  // share per tap.
  const Case cases[] = {{"shareToWechatBtn", "wxsession", 2}, {"shareToQQBtn", "qq", 1}, {"shareToTimeLineBtn", "wxtimeline", 2}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(headless->tapIdentifier(c.button));
    settle();
    auto history = svc::Share::history();
    ASSERT_EQ(history.size(), i + 1);
    const auto& shared = history.back();
    EXPECT_EQ(shared.platform, c.platform);
    EXPECT_EQ(shared.messageType, c.messageType);
    EXPECT_EQ(shared.code, svc::ShareCode::Success);
    EXPECT_TRUE(shared.content.text.empty());
    EXPECT_TRUE(shared.content.title.empty());
    // Every share carries the same picture as the first one.
    EXPECT_EQ(shared.content.image, history.front().content.image);
  }
  for (const char* platform : {"qq", "qzone", "wxsession", "wxtimeline"}) {
    // Keys starting with 'q' belong to one app and the rest to the other; marking each app as not
    // installed hides its platforms.
    svc::Share::setApplicationInstalled(platform[0] == 'q' ? "qq" : "wechat", false);
    EXPECT_TRUE(svc::Share::isPlatformHidden(platform)) << platform;
  }
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // The picture is the background with the code label's text on it.
  const std::string png = svc::Share::history().front().content.image;
  auto picture = ui::Image::fromData(png.data(), png.size());
  ASSERT_TRUE(picture);
  auto background = ui::Image::named("bg_health");
  // The shared PNG equals one drawn from bg_health with BEXO88 and differs from one drawn with
  // empty text, so the code really is in the picture.
  auto expected = UIImageTLCategory::image(background, "BEXO88")->pngData();
  EXPECT_EQ(std::string(expected.begin(), expected.end()), png);
  auto blank = UIImageTLCategory::image(background, "")->pngData();
  EXPECT_NE(std::string(blank.begin(), blank.end()), png);
}

TEST_F(QVInvitationTest, SharingBeforeTheFirstReplyDrawsWhatTheLabelHolds) {
  // Holding the reply keeps the code label at whatever it held before any reply.
  server.hold("GET", kInvitePath);
  page = std::make_shared<QVInvitationFriendsController>();
  nav->pushViewController(page, false);
  headless->settle();
  ASSERT_TRUE(server.waitForHeld("GET", kInvitePath, 1));
  // The picture must be drawn from this pre-reply text.
  const std::string shown = text("myInvitationCodeLabel");
  ASSERT_TRUE(headless->tapIdentifier("shareToWechatBtn"));
  headless->settle();
  drain();
  auto history = svc::Share::history();
  ASSERT_EQ(history.size(), 1u);
  auto expected = UIImageTLCategory::image(ui::Image::named("bg_health"), shown)->pngData();
  EXPECT_EQ(history[0].content.image, std::string(expected.begin(), expected.end()));
  server.unhold("GET", kInvitePath);
}

TEST_F(QVInvitationTest, EnteringACodeSendsItAsTypedAndOnlyAnAcceptedOneMovesOn) {
  open();
  tapView(viewNamed(*page, "invitationFriendsTopView"));
  auto entry = std::dynamic_pointer_cast<QVWriteInvitationController>(topPage());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->title(), "填写邀请码");
  EXPECT_EQ(viewNamed(*entry, "writeInvitationBtn")->cornerRadius(), 2);

  struct Case {
    const char* name;
    std::string typed;
    nlohmann::json reply;
    Fault fault;
    std::string shown;
  };
  // An empty code, the user's own code and a dropped connection each leave the entry page on top
  // with a message shown.
  const Case cases[] = {
      {"empty code", "", envelope(400002, "请输入邀请码"), Fault::None, "请输入邀请码"},
      {"own code", "BEXO88", envelope(400601, "不能填写自己的邀请码"), Fault::None, "不能填写自己的邀请码"},
      {"transport failure", "FRIEND1", envelope(0, "填写成功"), Fault::Drop, "网络不给力"},
  };
  // Counts the POSTs, so each wait looks for the next one.
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kInvitePath, c.reply);
    server.setFault("POST", kInvitePath, c.fault);
    auto field = codeField(*entry);
    field->setText(c.typed);
    ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
    ASSERT_TRUE(server.waitForRequests("POST", kInvitePath, ++sent));
    settle();
    // The code goes out exactly as typed, empty included, together with the token.
    EXPECT_EQ(server.lastRequest("POST", kInvitePath)->query,
              (std::map<std::string, std::string>{{"code", c.typed}, {"token", "tokI"}}));
    EXPECT_EQ(hudText(), c.shown);
    if (!c.shown.empty()) {
      EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
    }
    EXPECT_EQ(topPage(), entry);
    ui::ProgressHUD::dismiss();
    headless->settle();
  }

  server.on("POST", kInvitePath, envelope(0, "填写成功"));
  server.setFault("POST", kInvitePath, Fault::None);
  // The field is cleared and the code then typed through the keyboard, so the real typing path is
  // used.
  codeField(*entry)->setText("");
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationTextField"));
  ASSERT_TRUE(headless->type("BEXO88"));
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
  ASSERT_TRUE(server.waitForRequests("POST", kInvitePath, ++sent));
  settle();
  runFor(0.5);
  EXPECT_EQ(hudText(), "填写成功");
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Success);
  auto complete = std::dynamic_pointer_cast<QVCompleteWriteInvitationController>(topPage());
  ASSERT_TRUE(complete);
  EXPECT_FALSE(viewNamed<ui::Label>(*complete, "completeInvitationLabel")->text().empty());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << "the code is spent: nothing more to type";
  ui::ProgressHUD::dismiss();

  // Back from the already-entered page lands on the invitations page, which asks again.
  server.on("GET", kInvitePath, codeInfo({{"count", 1}, {"coin", 100}, {"code", "BEXO88"}, {"hic", 1}}));
  const size_t asked = server.count("GET", kInvitePath);
  nav->popViewController(false);
  settle();
  // Popping the already-entered page lands on the invitations page; the entry page is no longer in
  // the stack.
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{root, page}));
  ASSERT_TRUE(server.waitForRequests("GET", kInvitePath, asked + 1));
  settle();
  EXPECT_TRUE(page->friendCodeEntered());
  tapView(viewNamed(*page, "invitationFriendsTopView"));
  EXPECT_TRUE(std::dynamic_pointer_cast<QVCompleteWriteInvitationController>(topPage()));
}

TEST_F(QVInvitationTest, TwoTapsOnSubmitEnterTheCodeOnce) {
  open();
  auto entry = std::make_shared<QVWriteInvitationController>();
  nav->pushViewController(entry, false);
  settle();
  // The POST is held so the second tap comes while the first submission is still in flight.
  server.hold("POST", kInvitePath);
  codeField(*entry)->setText("BEXO88");
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
  ASSERT_TRUE(server.waitForHeld("POST", kInvitePath, 1));
  ASSERT_TRUE(headless->tapIdentifier("writeInvitationBtn"));
  headless->settle();
  server.unhold("POST", kInvitePath);
  settle();
  runFor(0.5);
  // Only one POST reaches the server, and only one already-entered page is pushed.
  EXPECT_EQ(server.count("POST", kInvitePath), 1u);
  EXPECT_EQ(nav->viewControllers().size(), 4u);  // root, invitations, entry, already entered
}

}  // namespace
