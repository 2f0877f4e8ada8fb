/*
 * Tests how the app delegate turns a push payload into a screen presented over the tab frame, both
 * for pushes that arrive while the app runs and for the one that launched it. Each case signs in,
 * launches, delivers the payload and then reads the result through opened(). The result is checked
 * four ways: the screen, its address (with {root} and {base} expanded against the fixture server),
 * which of the three route flags is in user defaults, and whether a "pushNotification" broadcast
 * was seen. Further tests cover signed-out sessions, stale flags, the push client's at-launch
 * payload, a second route stacking over the first, and close buttons clearing flags.
 */
#include "App/QVNotificationJumpController.h"
#include "App/QVTabBarController.h"
#include "AppFrameTestSupport.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/QVCommentController.h"
#include "Core/QVAppInfo.h"
#include "Core/QVHealthListDetailController.h"
#include "Mine/QVMesInformationController.h"
#include "services/Push.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"

namespace {

using State = AppDelegate::ApplicationState;

// What one route opened, read off the screen presented over the root.
struct Opened {
  // Both fields start empty, so a route that presents nothing compares equal to a case whose
  // screen and address are "".
  std::string screen;   // "" when nothing is presented
  std::string address;  // the web page's address
};

class PushRoutingTest : public AppFrameTest {
 protected:
  void SetUp() override {
    AppFrameTest::SetUp();
    ranBefore(QVAppInfo::kBundleShortVersion);
    // Each broadcast's userInfo is kept in order, so a test can both count the broadcasts and
    // compare the first one with the whole payload; the token is reset in TearDown ahead of the
    // base tear-down.
    pushes = fnd::NotificationCenter::defaultCenter().addObserver(
        "pushNotification", [this](const fnd::Notification& n) { broadcasts.push_back(n.userInfo); });
  }
  void TearDown() override {
    pushes.reset();
    AppFrameTest::TearDown();
  }

  // Types are tried in a fixed order and the first match wins. Any other presented navigation
  // reports "?", so an unexpected screen still fails the check. Only the two web pages fill the
  // address. The comment page reports cid and mid joined by a slash: cid "3" and mid "9" give
  // "3/9".
  Opened opened() {
    runFor(0.5);  // the presentation's animation
    Opened o;
    if (auto page = presented<QVHealthListDetailController>()) {
      o = {"QVHealthListDetailController", page->healthListURLString()};
    } else if (auto jump = presented<QVNotificationJumpController>()) {
      o = {"QVNotificationJumpController", jump->notificationUrlString()};
    } else if (presented<QVMesInformationController>()) {
      o.screen = "QVMesInformationController";
    } else if (auto comment = presented<QVCommentController>()) {
      o = {"QVCommentController", comment->pushCid() + "/" + comment->pushMid()};
    } else if (presentedNav()) {
      o.screen = "?";
    }
    return o;
  }
  std::string apiRoot() const { return server.baseUrl() + "/rest/3.0/"; }

  std::vector<fnd::Json> broadcasts;
  fnd::NotificationCenter::Token pushes;
};

// state is the application state set before a running push is delivered. payload is JSON text that
// may hold {base}. broadcast says whether exactly one "pushNotification" broadcast is expected.
struct RouteCase {
  const char* name;
  State state;
  const char* payload;
  const char* screen;
  const char* address;  // with {root} for the API root; "" for none
  const char* flagSet;  // the route flag set, or ""
  bool broadcast;
};

// {base}: the server address; {root}: the API root below it.
std::string expand(std::string text, const std::string& base) {
  // Only the first occurrence of each mark is replaced, and text without marks, "" included, comes
  // back unchanged. With base B, "{root}notice/7/?token=T0K" becomes B +
  // "/rest/3.0/notice/7/?token=T0K".
  for (auto [mark, value] : {std::pair<std::string, std::string>{"{root}", base + "/rest/3.0/"}, {"{base}", base}}) {
    auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class RunningRouteTest : public PushRoutingTest, public ::testing::WithParamInterface<RouteCase> {
 protected:
  // The payload is parsed afresh on each call, so the broadcast can be compared with a new parse
  // of the same text.
  fnd::Json payload(const RouteCase& c) const { return fnd::Json::parse(expand(c.payload, server.baseUrl())); }
};

TEST_P(RunningRouteTest, RoutesANotificationThatArrivesWhileRunning) {
  const RouteCase& c = GetParam();
  // The token "T0K" is what the expected addresses end with as token=T0K.
  signIn("T0K");
  launch();
  // The state must be set before delivery because routing depends on it. In the table, Active and
  // Background present nothing for coin and notice pushes, while Inactive opens a screen.
  delegate->setApplicationState(c.state);
  delegate->didReceiveRemoteNotification(payload(c));

  Opened o = opened();
  EXPECT_EQ(o.screen, c.screen);
  EXPECT_EQ(o.address, expand(c.address, server.baseUrl()));
  // Each flag must be present exactly when it is the case's flagSet; a flagSet of "" requires all
  // three to be absent.
  for (const char* key : {"push", "infoAndCoin", "messagePush"})
    EXPECT_EQ(flag(key).has_value(), std::string(c.flagSet) == key) << key;
  // ASSERT rather than EXPECT, so broadcasts[0] is never read when the list is empty.
  ASSERT_EQ(broadcasts.size(), c.broadcast ? 1u : 0u);
  if (c.broadcast) {
    EXPECT_EQ(broadcasts[0], payload(c)) << "the whole payload goes along";
  }
}

// Comment pushes broadcast in both Active and Inactive but present nothing. Type "11" and the
// number 11 route alike. A relative notice address is joined to the API root, and the token is
// added with "?" or with "&" when a query already exists. An absolute address opens
// QVNotificationJumpController. A missing, blank or numeric url opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningRouteTest,
    ::testing::Values(
        RouteCase{"CommentActive", State::Active, R"({"type":"10","cid":"1","mid":"2"})", "", "", "", true},
        RouteCase{"CommentTapped", State::Inactive, R"({"type":"10","cid":"1","mid":"2"})", "", "", "", true},
        RouteCase{"CoinTapped", State::Inactive, R"({"type":"11"})", "QVMesInformationController", "", "infoAndCoin",
                  false},
        RouteCase{"SystemTapped", State::Inactive, R"({"type":"14","url":"system/info/1/"})",
                  "QVMesInformationController", "", "infoAndCoin", false},
        RouteCase{"CoinActive", State::Active, R"({"type":"11"})", "", "", "", false},
        RouteCase{"CoinInBackground", State::Background, R"({"type":"11"})", "", "", "", false},
        RouteCase{"NoticeRelative", State::Inactive, R"({"type":"12","url":"notice/7/"})",
                  "QVHealthListDetailController", "{root}notice/7/?token=T0K", "messagePush", false},
        RouteCase{"NoticeRelativeWithQuery", State::Inactive, R"({"type":"12","url":"notice/?id=7"})",
                  "QVHealthListDetailController", "{root}notice/?id=7&token=T0K", "messagePush", false},
        RouteCase{"NoticeAbsolute", State::Inactive, R"({"type":"12","url":"{base}/a?b=1"})",
                  "QVNotificationJumpController", "{base}/a?b=1&token=T0K", "messagePush", false},
        RouteCase{"NoticeActive", State::Active, R"({"type":"12","url":"notice/7/"})", "", "", "", false},
        RouteCase{"NoticeWithoutUrl", State::Inactive, R"({"type":"12"})", "", "", "", false},
        RouteCase{"NoticeWithEmptyUrl", State::Inactive, R"({"type":"12","url":"  "})", "", "", "", false},
        RouteCase{"NoticeWithNumberUrl", State::Inactive, R"({"type":"12","url":7})", "", "", "", false},
        RouteCase{"OtherType", State::Inactive, R"({"type":"99","url":"notice/7/"})", "", "", "", false},
        RouteCase{"NumericType", State::Inactive, R"({"type":11})", "QVMesInformationController", "", "infoAndCoin",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The state field is not read here; the payload reaches the app through the launch options
// instead.
class LaunchRouteTest : public PushRoutingTest, public ::testing::WithParamInterface<RouteCase> {
 protected:
  fnd::Json payload(const RouteCase& c) const { return fnd::Json::parse(expand(c.payload, server.baseUrl())); }
};

TEST_P(LaunchRouteTest, RoutesTheNotificationThatLaunchedTheApp) {
  const RouteCase& c = GetParam();
  signIn("T0K");
  // At launch a comment push does open QVCommentController, unlike the same push while running.
  launch(launchedBy(payload(c)));

  Opened o = opened();
  EXPECT_EQ(o.screen, c.screen);
  EXPECT_EQ(o.address, expand(c.address, server.baseUrl()));
  for (const char* key : {"push", "infoAndCoin", "messagePush"})
    EXPECT_EQ(flag(key).has_value(), std::string(c.flagSet) == key) << key;
  EXPECT_TRUE(broadcasts.empty()) << "no broadcast at launch";
  // Presented over the tab frame, which stays the root.
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTabBarController>(root()));
}

// At launch, an unknown or empty type that has a url still opens a web page with the messagePush
// flag, while a null url opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchRouteTest,
    ::testing::Values(
        RouteCase{"Comment", State::Active, R"({"type":"10","cid":"3","mid":"9"})", "QVCommentController", "3/9",
                  "push", false},
        RouteCase{"Coin", State::Active, R"({"type":"11","url":"activity/1/"})", "QVMesInformationController", "",
                  "infoAndCoin", false},
        RouteCase{"System", State::Active, R"({"type":"14"})", "QVMesInformationController", "", "infoAndCoin", false},
        RouteCase{"Notice", State::Active, R"({"type":"12","url":"notice/1/"})", "QVHealthListDetailController",
                  "{root}notice/1/?token=T0K", "messagePush", false},
        RouteCase{"OtherTypeAbsolute", State::Active, R"({"type":"20","url":"{base}/p"})",
                  "QVNotificationJumpController", "{base}/p?token=T0K", "messagePush", false},
        RouteCase{"OtherTypeRelativeWithQuery", State::Active, R"({"type":"","url":"activity/list/?a=b"})",
                  "QVHealthListDetailController", "{root}activity/list/?a=b&token=T0K", "messagePush", false},
        RouteCase{"OtherTypeWithoutUrl", State::Active, R"({"type":"20"})", "", "", "", false},
        RouteCase{"NoticeWithoutUrl", State::Active, R"({"type":"12","url":null})", "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushRoutingTest, PushesAreIgnoredWhenNobodyIsSignedIn) {
  // Two passes: "" signs in with an empty token, and nullptr skips sign-in. Each pass logs out
  // first and ends the run, so the second pass starts from a fresh launch.
  for (const char* token : std::initializer_list<const char*>{"", nullptr}) {
    QVAccount::Loginout();
    if (token) signIn(token);  // an archive with an empty token counts as signed out
    launch(launchedBy({{"type", "11"}}));
    delegate->setApplicationState(State::Inactive);
    delegate->didReceiveRemoteNotification({{"type", "10"}, {"cid", "1"}, {"mid", "1"}});
    delegate->didReceiveRemoteNotification({{"type", "12"}, {"url", "notice/1/"}});
    EXPECT_EQ(opened().screen, "");
    EXPECT_TRUE(broadcasts.empty());
    EXPECT_FALSE(flag("infoAndCoin"));
    EXPECT_FALSE(flag("messagePush"));
    endRun();
  }
}

TEST_F(PushRoutingTest, StaleRouteFlagsAreClearedAtLaunchBeforeTheLaunchPushIsRouted) {
  signIn();
  auto& defaults = fnd::UserDefaults::standard();
  // Every flag is preset to its own key name, so any survivor of the launch would show up below.
  for (const char* key : {"push", "infoAndCoin", "messagePush"}) defaults.setString(key, key);
  defaults.synchronize();

  launch(launchedBy({{"type", "11"}}));
  EXPECT_EQ(opened().screen, "QVMesInformationController");
  // Only the flag set by routing the launch push remains, so clearing must happen before that
  // routing.
  EXPECT_EQ(flag("infoAndCoin"), "infoAndCoin");
  EXPECT_FALSE(flag("push"));
  EXPECT_FALSE(flag("messagePush"));

  // A page pushed later by another screen no longer gets a close button.
  auto page = std::make_shared<QVHealthListDetailController>();
  page->setHealthListURLString(apiRoot() + "notice/1/");
  auto nav = std::make_shared<ui::NavigationController>(page);
  auto other = std::make_shared<ui::Window>();
  other->setRootViewController(nav);
  other->makeKeyAndVisible();
  EXPECT_FALSE(page->navigationItem().leftBarButtonItem());
}

TEST_F(PushRoutingTest, AnAtLaunchPayloadFromThePushClientIsRoutedLikeTheLaunchOptions) {
  signIn("T0K");
  // true marks the payload as at-launch. It is delivered before launch() and must still end in the
  // same route as launch options.
  svc::Push::deliver({{"type", "12"}, {"url", "notice/1/"}}, true);  // waits for the app's handler
  launch();
  Opened o = opened();
  EXPECT_EQ(o.screen, "QVHealthListDetailController");
  EXPECT_EQ(o.address, apiRoot() + "notice/1/?token=T0K");
}

TEST_F(PushRoutingTest, ASecondRouteGoesOverTheFirstInsteadOfBeingLost) {
  signIn();
  launch(launchedBy({{"type", "14"}}));
  ASSERT_EQ(opened().screen, "QVMesInformationController");
  delegate->setApplicationState(State::Inactive);
  delegate->didReceiveRemoteNotification({{"type", "12"}, {"url", "notice/2/"}});
  runFor(0.5);
  auto first = presentedNav();
  ASSERT_TRUE(first);
  // The notice is presented by the first navigation rather than replacing it, so the message list
  // stays underneath.
  auto second = std::dynamic_pointer_cast<ui::NavigationController>(first->presentedViewController());
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVHealthListDetailController>(second->viewControllers().front()));
}

TEST_F(PushRoutingTest, LaunchCommentPageShowsItsCloseButtonLoadsThePostAndClosesCleanly) {
  net::setImageHost(server.baseUrl());
  server.on("GET", "/rest/3.0/message/detail/",
            fnd::Json{{"status", 0},
                      {"msg", ""},
                      {"result",
                       {{"message", {{"mid", 9}, {"cid", 3}, {"pn", "小红"}, {"m", "早睡"}, {"pt", "202601011200"}}},
                        {"comments", fnd::Json::array()},
                        {"praisers", fnd::Json::array()}}}});
  signIn("T0K");
  launch(launchedBy({{"type", "10"}, {"cid", "3"}, {"mid", "9"}}));
  runFor(0.5);
  auto comment = presented<QVCommentController>();
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->title(), "详情");
  auto close = comment->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->image()->name(), "ic_zhaopianyulan_top_return");

  // The detail request must carry the token and map the payload's cid and mid to circle_id and
  // message_id.
  ASSERT_TRUE(server.waitForRequests("GET", "/rest/3.0/message/detail/", 1));
  auto request = *server.lastRequest("GET", "/rest/3.0/message/detail/");
  EXPECT_EQ(request.param("token"), "T0K");
  EXPECT_EQ(request.param("circle_id"), "3");
  EXPECT_EQ(request.param("message_id"), "9");
  // The post arrives and its text shows in the post cell at the head of the page.
  auto shownText = [&]() -> std::string {
    auto cell = comment->headerCell();
    auto label = cell ? cell->contentLabel.lock() : nullptr;
    return label && label->attributedText() ? label->attributedText()->string() : "";
  };
  ASSERT_TRUE(runUntil([&] { return shownText() == "早睡"; }));
  EXPECT_EQ(comment->headerCell()->nameLabel.lock()->text(), "小红");

  // The circle tab carries a badge; closing the page clears the selected tab's badge.
  auto frame = std::dynamic_pointer_cast<QVTabBarController>(root());
  ASSERT_TRUE(frame);
  frame->setSelectedIndex(1);
  frame->tabBar()->selectedItem()->setBadgeValue("4");
  // A count is planted so the test can show that closing the page leaves it as it was.
  fnd::UserDefaults::standard().setInteger("messageSumCountString", 7);
  close->performAction();
  // Closing sets push to "" rather than removing it.
  EXPECT_EQ(flag("push"), "");
  EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("messageSumCountString"), 7) << "not this page's count";
  EXPECT_FALSE(frame->tabBar()->selectedItem()->badgeValue());
  runFor(0.5);
  EXPECT_FALSE(presentedNav());
}

TEST_F(PushRoutingTest, MessageListCloseButtonClearsItsFlag) {
  signIn();
  launch(launchedBy({{"type", "11"}}));
  runFor(0.5);
  auto list = presented<QVMesInformationController>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "消息");
  auto close = list->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->image()->name(), "ic_zhaopianyulan_top_return");
  // Closing removes infoAndCoin entirely but leaves push set to "".
  close->performAction();
  EXPECT_FALSE(flag("infoAndCoin"));
  EXPECT_EQ(flag("push"), "");
  runFor(0.5);
  EXPECT_FALSE(presentedNav());

  // Pushed by another screen without the flag: no close button.
  auto plain = std::make_shared<QVMesInformationController>();
  auto nav = std::make_shared<ui::NavigationController>(plain);
  root()->presentViewController(nav, false);
  EXPECT_FALSE(plain->navigationItem().leftBarButtonItem());
}

}  // namespace
