/*
 * Checks two coin pages against a fixture server. The coins page is given its total before it is
 * shown and must display it. The shop page must load the goods-list route with the archived token
 * and the stored total_coin, and take its title from the HTML that comes back.
 */
#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVConvertShoppingController.h"
#include "QVMyGoldController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"

#include <nlohmann/json.hpp>
#include "ui/Label.h"

namespace {

class CoinPagesTest : public UiTest {
 protected:
  // The API address points at this test's fixture server before any page is built, and the key
  // window is shown so pages put on it get loaded.
  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
    showKeyWindow();
  }
  // Each test gets its own TempHome and FixtureServer, so accounts and defaults written here do
  // not reach other tests.
  TempHome home;
  FixtureServer server;
};

TEST_F(CoinPagesTest, CoinsPageShowsTheTotalItWasGiven) {
  auto gold = std::make_shared<QVMyGoldController>();
  gold->setTotleScore(777);
  window->setRootViewController(gold);
  ASSERT_TRUE(gold->coinsLabel);
  EXPECT_EQ(gold->coinsLabel->text(), "777");
}

TEST_F(CoinPagesTest, ShopLoadsTheServersPageForTheUserAndTheStoredTotal) {
  QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 3}})->save();
  fnd::UserDefaults::standard().setString("total_coin", "320");
  server.on("GET", "/rest/3.0/goods/list/", [](const FixtureServer::Request&) {
    return FixtureServer::Reply{200, "text/html", "<html><head><title>金币商城</title></head><body>商品</body></html>"};
  });
  auto shop = std::make_shared<QVConvertShoppingController>();
  window->setRootViewController(shop);
  // The title changing to the HTML's own title is the sign that the reply arrived and was loaded,
  // so the request is inspected only after that.
  ASSERT_TRUE(runUntil([&] { return shop->title() == "金币商城"; }));
  auto request = server.lastRequest("GET", "/rest/3.0/goods/list/");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"token", "tokS"}, {"coin", "320"}}));
}

}  // namespace
