/*
 * Tests the two web pages that push routes open: QVHealthListDetailController for addresses under
 * the API root and QVNotificationJumpController for absolute addresses. The fixture server answers
 * with small HTML documents, and each page must take its title from the document. Every test signs
 * in with "T0K", so requests must carry token=T0K. The tests check that the title follows each
 * finished load, that the content sits below the bar, that the absolute page is scaled to fit, and
 * that the close button exists only when the messagePush flag is set.
 */
#include "App/QVNotificationJumpController.h"
#include "AppFrameTestSupport.h"
#include "ViewLookup.h"
#include "Core/QVAppInfo.h"
#include "Core/QVHealthListDetailController.h"
#include "host/Headless.h"
#include "services/Push.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"

namespace {

// The title goes into <title> and the body into a single paragraph; the body defaults to empty.
FixtureServer::Reply html(const std::string& title, const std::string& body = "") {
  return {200, "text/html; charset=utf-8",
          "<html><head><title>" + title + "</title></head><body><p>" + body + "</p></body></html>"};
}

class PushWebPagesTest : public AppFrameTest {
 protected:
  void SetUp() override {
    AppFrameTest::SetUp();
    ranBefore(QVAppInfo::kBundleShortVersion);
    signIn("T0K");
    server.on("GET", "/rest/3.0/notice/7/",
              [](const FixtureServer::Request&) { return html("春季养生小贴士", "早睡早起"); });
    server.on("GET", "/rest/3.0/notice/8/", [](const FixtureServer::Request&) { return html("第二篇"); });
    server.on("GET", "/pages/activity", [](const FixtureServer::Request&) { return html("金币活动"); });
  }
};

TEST_F(PushWebPagesTest, HealthListPageLoadsWithTheTokenAndTakesTheDocumentTitle) {
  launch();
  delegate->setApplicationState(AppDelegate::ApplicationState::Inactive);
  delegate->didReceiveRemoteNotification({{"type", "12"}, {"url", "notice/7/"}});
  runFor(0.5);
  auto page = presented<QVHealthListDetailController>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(runUntil([&] { return !page->title().empty(); }));
  EXPECT_EQ(page->title(), "春季养生小贴士");
  EXPECT_EQ(presentedNav()->navigationBar()->displayedTitle(), "春季养生小贴士");
  EXPECT_TRUE(presentedNav()->navigationBar()->isTranslucent());
  // The web view fills the whole screen behind the translucent bar.
  EXPECT_EQ(viewNamed<net::WebView>(*page, "webView")->frame(), (ui::Rect{0, 0, 375, 667}));
  auto request = server.lastRequest("GET", "/rest/3.0/notice/7/");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("token"), "T0K");

  // The page's text shows below the bar.
  host::Headless screen;
  auto* text = screen.findText("早睡早起");
  ASSERT_TRUE(text);
  // The visible text must start at y 64 or lower on the screen.
  EXPECT_GE(host::Headless::visibleRect(*text)->y(), 64);

  // The title follows every finished load.
  viewNamed<net::WebView>(*page, "webView")->loadRequest(server.baseUrl() + "/rest/3.0/notice/8/?token=T0K");
  ASSERT_TRUE(runUntil([&] { return page->title() == "第二篇"; }));
  // A page that fails keeps the title it had.
  viewNamed<net::WebView>(*page, "webView")->loadRequest(server.baseUrl() + "/rest/3.0/notice/404/");
  ASSERT_TRUE(runUntil([&] { return !viewNamed<net::WebView>(*page, "webView")->isLoading(); }));
  EXPECT_EQ(page->title(), "第二篇");
}

TEST_F(PushWebPagesTest, NotificationPageLoadsAnAbsoluteAddressScaledToFit) {
  launch(launchedBy({{"type", "30"}, {"url", server.baseUrl() + "/pages/activity"}}));
  runFor(0.5);
  auto page = presented<QVNotificationJumpController>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(viewNamed<net::WebView>(*page, "webView")->scalesPageToFit());
  ASSERT_TRUE(runUntil([&] { return !page->title().empty(); }));
  EXPECT_EQ(page->title(), "金币活动");
  auto request = server.lastRequest("GET", "/pages/activity");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("token"), "T0K");
}

TEST_F(PushWebPagesTest, CloseButtonClearsTheRouteFlagsAndDismisses) {
  // One relative and one absolute payload, so both page types are checked. endRun at the end of
  // each pass lets the next launch start fresh.
  for (const fnd::Json& payload : {fnd::Json{{"type", "12"}, {"url", "notice/7/"}},
                                   fnd::Json{{"type", "12"}, {"url", server.baseUrl() + "/pages/activity"}}}) {
    launch();
    delegate->setApplicationState(AppDelegate::ApplicationState::Inactive);
    delegate->didReceiveRemoteNotification(payload);
    runFor(0.5);
    auto nav = presentedNav();
    ASSERT_TRUE(nav);
    auto page = nav->viewControllers().front();
    EXPECT_EQ(flag("messagePush"), "messagePush");
    auto close = page->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(close) << payload.dump();
    EXPECT_EQ(close->image()->name(), "ic_zhaopianyulan_top_return");
    close->performAction();
    EXPECT_FALSE(flag("messagePush"));
    EXPECT_EQ(flag("push"), "");
    runFor(0.5);
    EXPECT_FALSE(presentedNav());
    endRun();
  }
}

// A page shown without the messagePush flag gets no close button, yet it still loads and takes its
// title.
TEST_F(PushWebPagesTest, PushedWithoutTheFlagThePageHasNoCloseButton) {
  auto page = std::make_shared<QVHealthListDetailController>();
  page->setHealthListURLString(server.baseUrl() + "/rest/3.0/notice/7/");
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(page));
  window->makeKeyAndVisible();
  EXPECT_FALSE(page->navigationItem().leftBarButtonItem());
  ASSERT_TRUE(runUntil([&] { return page->title() == "春季养生小贴士"; }));
}

}  // namespace
