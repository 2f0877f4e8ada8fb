/*
 * Drives the coin shop and the physical report web pages inside a test host, against a fixture
 * server that serves small HTML pages whose titles the controllers take over. prepare points the
 * network layer at the server and saves an account with token tokS. It also registers one route
 * per page, so every test starts from the same linked shop pages. openShop and waitForTitle pace
 * the tests: after a push the loop runs until the controller's title equals the loaded page's
 * title, then settles. PhysicalReportTest reuses that setup but mounts the report controller in
 * the fourth tab of a tab frame, so badge and stack effects can be checked.
 */
#include "Mine/Coins/QVPhysicalReportController.h"
#include "Mine/QVConvertShoppingController.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "ScreenTestHost.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace {

// Tests learn which page loaded only by reading the controller's title, so each route passes its
// own distinct title here and gets a 200 HTML reply.
FixtureServer::Reply page(const std::string& title, const std::string& body) {
  return {200, "text/html; charset=utf-8",
          "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
}

// The shop's pages: the goods list links to a goods page, which links to an order page.
class CoinWebPagesTest : public ScreenTestHost {
 protected:
  void prepare() override {
    // With the server address set, the controllers' relative paths, such as the goods list, reach
    // the routes registered below.
    net::setServerAddress(server.baseUrl());
    // The saved token is the one the tests later expect to see as token=tokS in each query.
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 10001}})->save();
    server.on("GET", "/rest/3.0/goods/list/", [](const FixtureServer::Request&) {
      // The goods list links to /goods/1 by its visible text, which the tests tap through headless
      // tapText.
      return page("金币商城", "<p><a href=\"/goods/1\">计步手环</a></p>");
    });
    server.on("GET", "/goods/1", [](const FixtureServer::Request&) {
      return page("计步手环", "<p><a href=\"/goods/1/order\">立即兑换</a></p>");
    });
    server.on("GET", "/goods/1/order", [](const FixtureServer::Request&) { return page("确认兑换", "<p>确认</p>"); });
    server.on("GET", "/rest/3.0/goods/records/",
              [](const FixtureServer::Request&) { return page("我的订单", "<p>计步手环 200金币</p>"); });
    // Default report page with no links; TheStandardBackPopsFromAnyDepthOfItsHistory replaces it
    // with one that links deeper.
    server.on("GET", "/rest/3.0/device/aio/report/list/",
              [](const FixtureServer::Request&) { return page("体检报告", "<p>2016-05-12 血压</p>"); });
  }

  std::shared_ptr<QVConvertShoppingController> openShop() {
    // Waits half a second for the push, then for the shop title. EXPECT rather than ASSERT lets
    // the caller still get the controller when the page fails to load.
    auto shop = std::make_shared<QVConvertShoppingController>();
    nav->pushViewController(shop, true);
    runFor(0.5);
    EXPECT_TRUE(waitForTitle(*shop, "金币商城"));
    return shop;
  }
  bool waitForTitle(ui::ViewController& vc, const std::string& title) {
    // runUntil polls the title until it matches or gives up. settle runs in either case, so the
    // next tap meets a resting screen, and the returned bool says whether the title came.
    bool ok = runUntil([&] { return vc.title() == title; });
    settle();
    return ok;
  }
  static std::string rightTitle(ui::ViewController& vc) {
    auto item = vc.navigationItem().rightBarButtonItem();
    // "(none)" marks a missing item, which is not the same as an item with an empty title; the
    // third test needs to tell the two apart.
    return item ? item->title() : "(none)";
  }
};

TEST_F(CoinWebPagesTest, TheShopAsksForTheUsersGoodsWithTheStoredTotal) {
  // Each case pairs the stored total_coin (or its absence) with the coin value expected in the
  // goods list query; a missing key is sent as 0.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"120", "120"},
      {std::nullopt, "0"},  // the tasks home has not reported yet
  };
  for (const auto& [stored, sent] : cases) {
    SCOPED_TRACE(sent);
    // Cleared so that lastRequest reads only this round's request.
    server.clearRequests();
    auto& defaults = fnd::UserDefaults::standard();
    if (stored)
      defaults.setString("total_coin", *stored);
    else
      defaults.removeObjectForKey("total_coin");
    auto shop = openShop();
    auto r = server.lastRequest("GET", "/rest/3.0/goods/list/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, "/rest/3.0/goods/list/?token=tokS&coin=" + sent);
    EXPECT_EQ(rightTitle(*shop), "兑换记录");
    // Popped without animation and settled, so the next round pushes onto the bare root again.
    nav->popViewController(false);
    settle();
  }
}

// Back taps inside the shop walk the web history one page at a time, keeping the stack at root
// plus shop. Only on the first page does a back tap pop the shop.
TEST_F(CoinWebPagesTest, BackWalksTheShopsHistoryBeforeLeaving) {
  auto shop = openShop();
  ASSERT_TRUE(headless->tapText("计步手环"));
  ASSERT_TRUE(waitForTitle(*shop, "计步手环"));
  ASSERT_TRUE(headless->tapText("立即兑换"));
  ASSERT_TRUE(waitForTitle(*shop, "确认兑换"));

  for (const char* title : {"计步手环", "金币商城"}) {
    ASSERT_TRUE(headless->tapIdentifier("backBtn"));
    EXPECT_TRUE(waitForTitle(*shop, title));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
  }
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  // One second lets the pop animation finish before the stack is counted.
  runFor(1);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Before each load the item looks at the title of the page being left.
TEST_F(CoinWebPagesTest, TheRecordsItemGoesWhileLeavingAPageTitledLikeTheShop) {
  // A goods list titled like the shop, so that leaving it makes the records item change.
  server.on("GET", "/rest/3.0/goods/list/", [](const FixtureServer::Request&) {
    return page("兑换商城", "<p><a href=\"/goods/1\">计步手环</a></p>");
  });
  auto shop = std::make_shared<QVConvertShoppingController>();
  nav->pushViewController(shop, true);
  runFor(0.5);
  // Checked half a second after the push and before any title arrives, so this is the item chosen
  // on the very first load.
  EXPECT_EQ(rightTitle(*shop), "兑换记录") << "the first load starts before any title";
  ASSERT_TRUE(waitForTitle(*shop, "兑换商城"));
  ASSERT_TRUE(headless->tapText("计步手环"));
  ASSERT_TRUE(waitForTitle(*shop, "计步手环"));
  // Leaving the shop-titled page keeps an item but empties its title and removes its action,
  // rather than removing the item.
  ASSERT_TRUE(shop->navigationItem().rightBarButtonItem());
  EXPECT_EQ(rightTitle(*shop), "");
  EXPECT_FALSE(shop->navigationItem().rightBarButtonItem()->hasAction());
  ASSERT_TRUE(headless->tapText("立即兑换"));
  ASSERT_TRUE(waitForTitle(*shop, "确认兑换"));
  // Leaving the goods page, whose title differs, brings the records item and its title back.
  EXPECT_EQ(rightTitle(*shop), "兑换记录");
}

TEST_F(CoinWebPagesTest, TheRecordsPageKeepsItsTitleAndTheStandardBack) {
  auto shop = openShop();
  // Tapping the records item pushes a third controller above root and shop.
  ASSERT_TRUE(headless->tapText("兑换记录"));
  runFor(0.5);
  ASSERT_EQ(nav->viewControllers().size(), 3u);
  auto records = top();
  ASSERT_TRUE(headless->waitFor("计步手环 200金币", 5));
  settle();
  EXPECT_EQ(records->title(), "兑换记录") << "not the document's";
  auto r = server.lastRequest("GET", "/rest/3.0/goods/records/");
  ASSERT_TRUE(r);
  // The records page sends only the token; no coin total goes with it.
  EXPECT_EQ(r->target, "/rest/3.0/goods/records/?token=tokS");
  auto web = headless->findIdentifier("recordsWebView");
  ASSERT_TRUE(web);
  // The web view is checked against the full 375 by 667 rect, starting at the origin.
  EXPECT_EQ(web->frame(), (ui::Rect{0, 0, 375, 667}));
  ASSERT_TRUE(headless->tapIdentifier("button")) << "the navigation's own back button";
  runFor(1);
  EXPECT_EQ(top(), shop);
}

// The report page opened from the me tab of a tab frame, the tab showing 3 unread reports.
class PhysicalReportTest : public CoinWebPagesTest {
 protected:
  void openFromMeTab(FixtureServer::Fault fault = FixtureServer::Fault::None) {
    // The fault is set before the push, so the first load of the report list meets it.
    server.setFault("GET", "/rest/3.0/device/aio/report/list/", fault);
    // physicalNum 3 and the badge "3" are set to agree, so the test can see that opening the page
    // clears both.
    fnd::UserDefaults::standard().setInteger("physicalNum", 3);
    meNav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    frame = std::make_shared<ui::TabBarController>();
    frame->setViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(),
                               std::make_shared<ui::ViewController>(), meNav});
    // The fourth tab holds meNav and is selected, so the report is pushed inside the visible tab.
    frame->setSelectedIndex(3);
    window->setRootViewController(frame);
    frame->tabBar()->items()[3]->setBadgeValue("3");
    settle();
    report = std::make_shared<QVPhysicalReportController>();
    meNav->pushViewController(report, true);
    runFor(0.5);
  }
  void TearDown() override {
    // Drops the test's own references to the report, its navigation and the frame before the base
    // teardown runs.
    report.reset();
    meNav.reset();
    frame.reset();
    CoinWebPagesTest::TearDown();
  }
  std::shared_ptr<ui::TabBarController> frame;
  std::shared_ptr<QVNavigationController> meNav;
  std::shared_ptr<QVPhysicalReportController> report;
};

TEST_F(PhysicalReportTest, OpeningMarksTheReportsSeenWhetherOrNotThePageLoads) {
  // One round loads normally and one gets a 500; in both the count and the badge are checked
  // before the request is even waited for.
  for (auto fault : {FixtureServer::Fault::None, FixtureServer::Fault::Status500}) {
    SCOPED_TRACE(int(fault));
    server.clearRequests();
    openFromMeTab(fault);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("physicalNum"), 0);
    EXPECT_FALSE(frame->tabBar()->items()[3]->badgeValue()) << "gone at once";
    ASSERT_TRUE(server.waitForRequests("GET", "/rest/3.0/device/aio/report/list/", 1));
    auto r = server.lastRequest("GET", "/rest/3.0/device/aio/report/list/");
    // The report list query carries app_version and token, in that order.
    EXPECT_EQ(r->target, "/rest/3.0/device/aio/report/list/?app_version=3100&token=tokS");
    if (fault == FixtureServer::Fault::None) {
      EXPECT_TRUE(waitForTitle(*report, "体检报告"));
    } else {
      settle();
      EXPECT_EQ(report->title(), "") << "a failed page leaves the title";
    }
  }
}

// After following a link inside the report page, the navigation's own back button pops the report
// outright instead of walking its web history, leaving only meNav's root.
TEST_F(PhysicalReportTest, TheStandardBackPopsFromAnyDepthOfItsHistory) {
  server.on("GET", "/rest/3.0/device/aio/report/list/",
            [](const FixtureServer::Request&) { return page("体检报告", "<p><a href=\"/report/7\">5月12日</a></p>"); });
  server.on("GET", "/report/7", [](const FixtureServer::Request&) { return page("报告详情", "<p>血压正常</p>"); });
  openFromMeTab();
  ASSERT_TRUE(waitForTitle(*report, "体检报告"));
  ASSERT_TRUE(headless->tapText("5月12日"));
  ASSERT_TRUE(waitForTitle(*report, "报告详情"));
  ASSERT_TRUE(headless->tapIdentifier("button"));
  runFor(1);
  EXPECT_EQ(meNav->viewControllers().size(), 1u);
}

}  // namespace
