#include "QVScrollViewInfoController.h"

#include "FixtureServer.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/NavigationItem.h"
#include "widgets/WebProgressView.h"

#include <nlohmann/json.hpp>

namespace {

FixtureServer::Reply page(const std::string& title, const std::string& body) {
  return {200, "text/html; charset=utf-8", "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
}

class QVScrollViewInfoControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    server.on("GET", "/pages/one", [](const FixtureServer::Request&) {
      return page("活动一", "<p>第一页</p><a href=\"/pages/two\">下一页</a>");
    });
    server.on("GET", "/pages/two", [](const FixtureServer::Request&) { return page("活动二", "<p>第二页</p>"); });
    showKeyWindow();
    headless = std::make_unique<host::Headless>();
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    info = std::make_shared<QVScrollViewInfoController>();
    info->setUrlstr(server.baseUrl() + "/pages/one?name=健康 走");
    nav->pushViewController(info, true);
    runFor(1);
    headless->settle();
  }
  void TearDown() override {
    headless.reset();
    info.reset();
    nav.reset();
    svc::Share::reset();
    UiTest::TearDown();
  }
  bool waitForTitle(const std::string& title) {
    bool ok = runUntil([&] { return info->title() == title; });
    headless->settle();
    return ok;
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVScrollViewInfoController> info;
};

TEST_F(QVScrollViewInfoControllerTest, LoadsTheEscapedAddressTitledByTheDocumentWithProgress) {
  ASSERT_TRUE(waitForTitle("活动一"));
  auto request = server.lastRequest("GET", "/pages/one");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target, "/pages/one?name=%E5%81%A5%E5%BA%B7%20%E8%B5%B0");
  EXPECT_EQ(info->progressView->progress(), 1) << "the bar ran to its end";
  EXPECT_TRUE(headless->findText("分享"));
}

TEST_F(QVScrollViewInfoControllerTest, BackStepsThroughTheHistoryBeforeLeaving) {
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

TEST_F(QVScrollViewInfoControllerTest, ShareOffersThePageToWeChat) {
  ASSERT_TRUE(waitForTitle("活动一"));
  ASSERT_TRUE(headless->tapText("分享"));
  runFor(1);
  ASSERT_TRUE(ui::AlertController::current());
  ASSERT_TRUE(headless->tapText("微信好友"));
  runFor(1);
  ASSERT_TRUE(runUntil([] { return !svc::Share::history().empty(); }));
  const auto record = svc::Share::history().back();
  EXPECT_EQ(record.platform, "wxsession");
  EXPECT_EQ(record.content.title, "活动一");
  EXPECT_EQ(record.content.url, info->webView->url());
}

}  // namespace
