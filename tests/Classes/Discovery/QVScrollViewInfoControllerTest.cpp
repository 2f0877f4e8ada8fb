/*
 * Tests the web page screen, QVScrollViewInfoController, against a local fixture server whose HTML
 * pages give the screen the document title it adopts. Each test pushes a fresh screen onto a
 * QVNavigationController through open(), waits for the title with waitForTitle(), and then checks
 * one behaviour. These cover the request target the server receives, where the progress bar sits,
 * how back steps through history, the share fields parsed from the address, and the share panel
 * with what a platform tap records in svc::Share's history. SetUp registers every page before the
 * window shows. TearDown waits for network activity to reach zero before the headless host and the
 * share service are reset.
 */
#include "Discovery/QVScrollViewInfoController.h"
#include "ViewLookup.h"

#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "widgets/WebProgressView.h"

#include <nlohmann/json.hpp>

namespace {

// Builds a 200 HTML reply whose <title> becomes the screen's title once loaded. Title and body are
// spliced in as given, with no escaping.
FixtureServer::Reply page(const std::string& title, const std::string& body) {
  return {200, "text/html; charset=utf-8", "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
}

class QVScrollViewInfoControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    // Page one links to page two, which the history test follows, and to a share page whose query
    // carries title and desc. The &amp; in the HTML reaches the followed link as a plain &.
    auto pageOne = [](const FixtureServer::Request&) {
      return page("活动一", "<p>第一页</p><p><a href=\"/pages/two\">下一页</a></p>"
                            "<p><a href=\"/pages/share?title=控糖食谱&amp;desc=少油少盐&amp;from=app\">分享页</a></p>");
    };
    server.on("GET", "/pages/one", pageOne);
    server.on("GET", "/pages/two", [](const FixtureServer::Request&) { return page("活动二", "<p>第二页</p>"); });
    server.on("GET", "/pages/share", [](const FixtureServer::Request&) { return page("控糖", "<p>食谱</p>"); });
    // Handlers match on path alone, so the activity address with any query still gets this page.
    server.on("GET", "/rest/3.0/activity/list/", [](const FixtureServer::Request&) { return page("有奖活动", ""); });
    showKeyWindow();
    headless = std::make_unique<host::Headless>();
    // A plain root screen under the pushed page makes the stack two deep, which the back test
    // counts.
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    headless->settle();
  }
  void TearDown() override {
    // The screen's custom window is removed while info still exists. The check covers tests that
    // never opened a page.
    if (info) info->removeCustomWindow();
    info.reset();
    nav.reset();
    // Waits, with a limit of 5, until no network activity is left, before the host that runs the
    // loads is dropped.
    runUntil([] { return net::networkActivityCount() == 0; }, 5);
    headless.reset();
    svc::Share::reset();
    UiTest::TearDown();
  }
  // Pushes the page as its openers do and lets it load.
  void open(const std::string& url, const std::string& title = "") {
    // A new controller is built on every call, so the screen from an earlier case is simply
    // replaced. The title is set only when one is given.
    info = std::make_shared<QVScrollViewInfoController>();
    info->setUrlstr(url);
    if (!title.empty()) info->setTitle(title);
    nav->pushViewController(info, true);
    // Read straight after the push, before any run-loop turn, so it records what shows before the
    // first progress report.
    titleOnArrival = info->title();
    runFor(0.5);
    headless->settle();
  }
  bool waitForTitle(const std::string& title) {
    // Uses the default limit, and settles even on failure so that later taps see a laid-out
    // screen.
    bool ok = runUntil([&] { return info->title() == title; });
    headless->settle();
    return ok;
  }
  bool shareShown() const { return !info->shareButton()->isHidden(); }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVScrollViewInfoController> info;
  std::string titleOnArrival;
};

// Each suffix shows one escaping rule. Raw text such as "健康 走" is UTF-8 percent-escaped, with the
// space as %20. Existing escapes like %E5 are kept rather than escaped twice. A stray "%zz" or a
// trailing "%" becomes %25. Reserved punctuation passes through unchanged, and the "#part"
// fragment never reaches the server.
TEST_F(QVScrollViewInfoControllerTest, LoadsTheAddressEscapedOnceMoreTitledByTheDocument) {
  struct Case {
    std::string suffix;  // given after the server address
    std::string target;  // as the server receives it
  };
  const std::vector<Case> cases = {
      {"/pages/one?name=健康 走", "/pages/one?name=%E5%81%A5%E5%BA%B7%20%E8%B5%B0"},
      {"/pages/one?name=%E5%81%A5%20x", "/pages/one?name=%E5%81%A5%20x"},  // an opener's escapes stay
      {"/pages/one?q=%zz&r=5%", "/pages/one?q=%25zz&r=5%25"},
      {"/pages/one?a=(1)+[2];b,c@d!$'*", "/pages/one?a=(1)+[2];b,c@d!$'*"},
      {"/pages/one?a=1#part", "/pages/one?a=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    // Clearing the log makes lastRequest see only this case's load.
    server.clearRequests();
    open(server.baseUrl() + c.suffix, "开启者");
    EXPECT_EQ(titleOnArrival, "开启者") << "the opener's title shows until the first progress report";
    ASSERT_TRUE(waitForTitle("活动一"));
    auto request = server.lastRequest("GET", "/pages/one");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, c.target);
    EXPECT_EQ(info->progressView()->progress(), 1) << "the bar ran to its end";
    // Pops without animation and runs the loop, so the next open pushes onto the root alone.
    nav->popViewController(false);
    runFor(0.5);
  }
}

// The bar is a 2-point strip along the navigation bar's bottom edge: for a bar of height h it sits
// at y = h − 2 across the full width. It leaves the bar while another screen is on top and returns
// when the page shows again.
TEST_F(QVScrollViewInfoControllerTest, TheProgressBarLiesUnderTheNavigationBarWhileThePageShows) {
  open(server.baseUrl() + "/pages/one");
  ASSERT_TRUE(waitForTitle("活动一"));
  const auto& bar = nav->navigationBar();
  ASSERT_EQ(info->progressView()->superview(), bar.get());
  EXPECT_EQ(info->progressView()->frame(), (ui::Rect{0, bar->bounds().height() - 2, bar->bounds().width(), 2}));
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  runFor(0.5);
  EXPECT_EQ(info->progressView()->superview(), nullptr);
  nav->popViewController(false);
  runFor(0.5);
  EXPECT_EQ(info->progressView()->superview(), bar.get());
}

// The first back goes to the previous web page and keeps the stack at two. The second back, with
// no history left, pops the screen.
TEST_F(QVScrollViewInfoControllerTest, BackStepsThroughTheHistoryBeforeLeaving) {
  open(server.baseUrl() + "/pages/one");
  ASSERT_TRUE(waitForTitle("活动一"));
  ASSERT_TRUE(headless->tapText("下一页"));
  ASSERT_TRUE(waitForTitle("活动二"));
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  ASSERT_TRUE(waitForTitle("活动一"));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  runFor(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A load shows the button only when the address has a "?" followed by both title= and desc= fields
// that decode to UTF-8. activity_urlStr keeps the part before the "?". For example, desc=a%26b
// yields "a": the escaped & ends the field just as a plain & would.
TEST_F(QVScrollViewInfoControllerTest, ShareFieldsFollowTheLastLoadThatStarted) {
  open(server.baseUrl() + "/pages/two");
  ASSERT_TRUE(waitForTitle("活动二"));
  struct Case {
    const char* name;
    std::string url;
    bool shown;
    std::string base, title, desc;  // when shown
  };
  const std::string b = server.baseUrl();
  const std::vector<Case> cases = {
      {"title, desc and one more", b + "/p/x?title=控糖食谱&desc=少油少盐&from=app", true, b + "/p/x", "控糖食谱", "少油少盐"},
      {"fields that end the address", b + "/p/y?desc=d1&title=t1", true, b + "/p/y", "t1", "d1"},
      {"escaped text is decoded", b + "/p/z?title=%E6%8E%A7%20%E7%B3%96&desc=a%26b", true, b + "/p/z", "控 糖", "a"},
      {"a token before the fields", b + "/rest/3.0/activity/list/?token=tokH&title=活动&desc=赢金币", true,
       b + "/rest/3.0/activity/list/", "活动", "赢金币"},
      {"no share fields", b + "/pages/two", false, "", "", ""},
      {"only a title", b + "/p/x?title=a", false, "", "", ""},
      {"the words without \"=\"", b + "/p/x?subtitle&description", false, "", "", ""},
      {"no \"?\"", b + "/p/title=a&desc=b", false, "", "", ""},
      {"not UTF-8 once decoded", b + "/p/x?title=%FF&desc=b", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A page that showed the button first, so a hidden one was hidden again.
    viewNamed<net::WebView>(*info, "webView")->loadRequest(b + "/p/x?title=t0&desc=d0");
    ASSERT_TRUE(shareShown());
    // Checked with no run-loop turn after loadRequest, so the button follows a load as it starts,
    // not when it finishes.
    viewNamed<net::WebView>(*info, "webView")->loadRequest(c.url);
    EXPECT_EQ(shareShown(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(info->activity_urlStr(), c.base);
    EXPECT_EQ(info->activity_title(), c.title);
    EXPECT_EQ(info->activity_desc(), c.desc);
  }
}

// Page one has no share fields, so the button stays hidden until the share link is followed.
// Pushing and popping another screen hides it again.
TEST_F(QVScrollViewInfoControllerTest, TheShareButtonFollowsLinksAndHidesOnEachAppearance) {
  open(server.baseUrl() + "/pages/one");
  ASSERT_TRUE(waitForTitle("活动一"));
  EXPECT_FALSE(shareShown());
  ASSERT_TRUE(headless->tapText("分享页"));
  ASSERT_TRUE(waitForTitle("控糖"));
  EXPECT_TRUE(shareShown());
  EXPECT_TRUE(headless->findText("分享"));
  EXPECT_EQ(info->activity_title(), "控糖食谱");

  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  runFor(0.5);
  nav->popViewController(false);
  runFor(0.5);
  EXPECT_FALSE(shareShown()) << "hidden on each appearance until the next load";
}

// The panel is a full-screen key window two levels above alerts. Its four 60-point buttons share
// the leftover width: gap = (375 − 240 − 20) / 5 = 23, so x = 33, 116, 199, 282. Each sits at y =
// 667 − 210 = 457 and is tagged 10 to 13. Cancel is centred at (187.5, 587). Cancelling drops the
// panel, hides the window and shares nothing.
TEST_F(QVScrollViewInfoControllerTest, TheSharePanelRisesAboveEverythingAndCancelCloses) {
  open(server.baseUrl() + "/pages/share?title=控糖食谱&desc=少油少盐");
  ASSERT_TRUE(waitForTitle("控糖"));
  ASSERT_TRUE(shareShown()) << "a share page opened first shows the button";
  ASSERT_TRUE(headless->tapText("分享"));
  ASSERT_TRUE(info->sharePanel());
  const auto overlay = info->sharePanel();
  EXPECT_EQ(overlay->windowLevel(), ui::WindowLevelAlert + 2);
  EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_TRUE(overlay->isKeyWindow());
  const char* names[4] = {"share_wxsession", "share_qq", "share_wxtimeline", "share_qzone"};
  const char* images[4] = {"ic_share_weixin", "ic_share_QQ", "ic_share_circle", "ic_share_space"};
  const double gap = (375 - 240 - 20) / 5.0;
  for (int i = 0; i < 4; ++i) {
    auto* button = dynamic_cast<ui::Button*>(overlay->viewWithIdentifier(names[i]));
    ASSERT_TRUE(button) << names[i];
    EXPECT_EQ(button->tag(), 10 + i);
    EXPECT_EQ(button->frame(), (ui::Rect{gap + 10 + (gap + 60) * i, 667 - 210, 60, 60}));
    EXPECT_EQ(button->image(ui::ControlState::Normal)->name(), images[i]);
  }
  auto cancel = overlay->viewWithIdentifier("shareCancel");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->center(), (ui::Point{187.5, 667 - 80}));

  // Lets the spring animations finish, so the tap lands where cancel finally rests.
  runFor(2);  // the springs settle
  headless->settle();
  ASSERT_TRUE(headless->tapIdentifier("shareCancel"));
  EXPECT_FALSE(info->sharePanel());
  EXPECT_TRUE(overlay->isHidden());
  runFor(1);
  EXPECT_TRUE(svc::Share::history().empty());
}

TEST_F(QVScrollViewInfoControllerTest, APlatformSharesTheTitleTextLinkAndAppIconThenCloses) {
  // The tasks home's activity list: the user's token gives way to "token=share".
  open(server.baseUrl() + "/rest/3.0/activity/list/?token=tokH&title=健康 活动&desc=赢 金币&x=1");
  ASSERT_TRUE(waitForTitle("有奖活动"));
  // Message type 4 is expected for the two WeChat platforms. A 0 leaves the type unchecked.
  const std::vector<std::pair<std::string, int>> platforms = {
      {"wxsession", 4}, {"qq", 0}, {"wxtimeline", 4}, {"qzone", 0}};
  for (const auto& [platform, messageType] : platforms) {
    SCOPED_TRACE(platform);
    // Clearing the history each round makes the single entry belong to this round's tap.
    svc::Share::reset();
    ASSERT_TRUE(headless->tapText("分享"));
    runFor(2);
    headless->settle();
    ASSERT_TRUE(headless->tapIdentifier("share_" + platform));
    EXPECT_FALSE(info->sharePanel()) << "the panel closes at once";
    runFor(1);
    const auto history = svc::Share::history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].platform, platform);
    // The title gets the app's fixed prefix. The shared link keeps the path but replaces the whole
    // query (token, title, desc and x) with token=share.
    EXPECT_EQ(history[0].content.title, "Quovia健康-健康 活动");
    EXPECT_EQ(history[0].content.text, "赢 金币");
    EXPECT_EQ(history[0].content.url, server.baseUrl() + "/rest/3.0/activity/list/?token=share");
    if (messageType) {
      EXPECT_EQ(history[0].messageType, messageType);
    }
    // The shared image decodes to a 120 × 120 icon with a transparent corner and blue dominating
    // red near the top centre.
    auto icon = ui::Image::fromData(std::vector<std::uint8_t>(history[0].content.image.begin(),
                                                              history[0].content.image.end()));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (ui::Size{120, 120}));
    // Our icon, rounded: clear corners, its blue at the top edge.
    EXPECT_EQ(icon->bitmap()->pixel(0, 0).a, 0);
    const auto top = icon->bitmap()->pixel(60, 6);
    EXPECT_GT(int(top.b), int(top.r) + 40);
    // The QQ entry is hidden exactly when QQ is not installed.
    EXPECT_EQ(svc::Share::isPlatformHidden("qq"), !svc::Share::isInstalled("qq"));
  }
}

}  // namespace
