#include "Discovery/QVHealthAssistantController.h"

#include "Core/QVAccount.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVIntegralMessageList.h"
#include "Core/QVNavigationController.h"
#include "Discovery/QVHealthAssistantCell.h"
#include "FixtureServer.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Label.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"
#include "Replies.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {

using nlohmann::json;

constexpr const char* kNoticePath = "/rest/3.0/notice/";

using replies::ok;
json refused() { return {{"status", 1}, {"msg", "稍后再试"}, {"result", nullptr}}; }

// Notices `from` … `from + n - 1` of the health assistant, newest first.
json notices(int from, int n) {
  json out = json::array();
  for (int k = from; k < from + n; ++k)
    out.push_back({{"i", "/n/" + std::to_string(k) + ".png"},
                   {"u", "notice/page/" + std::to_string(k) + "/"},
                   {"c", "小助手提醒" + std::to_string(k)},
                   {"t", "2016051214" + std::to_string(10 + k % 50)}});
  return out;
}

class QVHealthAssistantControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokA"}, {"user_id", 7}, {"user_name", "小明"}})->save();
    showKeyWindow();
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    headless = std::make_unique<host::Headless>();
    headless->settle();
    server.on("GET", kNoticePath, ok(notices(0, 10)));
  }
  void TearDown() override {
    list.reset();
    nav.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  void open() {
    list = std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped);
    nav->pushViewController(list, true);
    runFor(0.5);
    settleNetwork();
  }
  void settleNetwork() {
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
    runUntil([] { return false; }, 0.2);
    if (headless) headless->settle();
  }
  ui::RefreshFooter* footer() const { return ui::RefreshFooter::of(*list->tableView()); }
  int sections() const { return list->tableView()->numberOfSections(); }
  void loadMore() {
    ASSERT_TRUE(footer());
    ASSERT_FALSE(footer()->isHidden());
    ASSERT_EQ(footer()->state(), ui::RefreshState::Idle);
    footer()->beginRefreshing();
    settleNetwork();
  }
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", kNoticePath)) out.push_back(r.param("pn"));
    return out;
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && hud->style() == ui::ProgressHUDStyle::Error && hud->maskType() == ui::ProgressHUDMaskType::Dark
               ? hud->status()
               : "";
  }
  void clearMessage() {
    runFor(6);
    headless->settle();
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVHealthAssistantController> list;
};

TEST_F(QVHealthAssistantControllerTest, TheFirstPageShowsOneCardANotice) {
  auto page = ok(notices(0, 3));
  page["result"][0]["t"] = 201605121430;  // a number reads as its digits
  server.on("GET", kNoticePath, page);
  open();
  EXPECT_EQ(list->title(), "健康小助手");
  auto request = server.lastRequest("GET", kNoticePath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"token", "tokA"}, {"type", "12"}, {"pn", "0"}}));
  EXPECT_TRUE(request->hasHeader("sign"));
  EXPECT_FALSE(ui::GifIndicator::isShowing());

  ASSERT_EQ(sections(), 3);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(list->tableView()->numberOfRowsInSection(s), 1);
  EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({1, 0}).height(), 296);
  EXPECT_FALSE(footer()->isHidden());

  EXPECT_TRUE(headless->findText("小助手提醒0"));
  EXPECT_TRUE(headless->findText("2016-05-12"));
  EXPECT_TRUE(headless->findText("周四 14:30"));
  auto card = std::dynamic_pointer_cast<QVHealthAssistantCell>(list->tableView()->cellForRowAtIndexPath({1, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->healthListTitleLabel.lock()->text(), "小助手提醒1");
  EXPECT_EQ(card->healthListTimeLabel.lock()->text(), "周四 14:11");
  EXPECT_EQ(card->selectionStyle(), ui::TableViewCellSelectionStyle::None);
}

TEST_F(QVHealthAssistantControllerTest, AFirstPageThatBringsNothingLeavesAnEmptyListWithoutFooter) {
  struct Case {
    const char* name;
    json reply;
    FixtureServer::Fault fault;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty result", ok(json::array()), FixtureServer::Fault::None, ""},
      {"result no array", ok(json::object()), FixtureServer::Fault::None, "服务器繁忙"},
      {"refused", refused(), FixtureServer::Fault::None, ""},
      {"transport failure", ok(notices(0, 10)), FixtureServer::Fault::Drop, "服务器繁忙"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kNoticePath, c.reply);
    server.setFault("GET", kNoticePath, c.fault);
    open();
    EXPECT_EQ(sections(), 0);
    EXPECT_TRUE(footer()->isHidden());
    EXPECT_EQ(hudText(), c.message);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    clearMessage();
    nav->popToRootViewController(false);
  }
}

TEST_F(QVHealthAssistantControllerTest, AFailedNextPageIsAskedForAgainAndAnEmptyOneEndsTheList) {
  open();
  ASSERT_EQ(sections(), 10);

  server.on("GET", kNoticePath, ok(notices(10, 10)));
  loadMore();
  EXPECT_EQ(sections(), 20);
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);

  server.setFault("GET", kNoticePath, FixtureServer::Fault::Drop);
  loadMore();
  EXPECT_EQ(hudText(), "服务器繁忙");
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  EXPECT_EQ(list->lastPage(), 1);
  clearMessage();

  server.setFault("GET", kNoticePath, FixtureServer::Fault::None);
  server.on("GET", kNoticePath, refused());
  loadMore();
  EXPECT_EQ(hudText(), "") << "a refusal says nothing";
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  EXPECT_EQ(sections(), 20);

  server.on("GET", kNoticePath, ok(notices(20, 5)));
  loadMore();
  EXPECT_EQ(sections(), 25);
  EXPECT_TRUE(headless->findText("小助手提醒0")) << "what was shown stays";

  server.on("GET", kNoticePath, ok(json::array()));
  loadMore();
  EXPECT_EQ(footer()->state(), ui::RefreshState::NoMoreData);
  EXPECT_EQ(footer()->stateLabel()->text(), "已经全部加载完毕");
  EXPECT_EQ(sections(), 25);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "2", "2", "2", "3"}));
}

TEST_F(QVHealthAssistantControllerTest, ACardOpensItsLinkByTheNoticeLinkRule) {
  auto page = ok(notices(0, 4));
  page["result"][0]["u"] = "";
  page["result"][1]["u"] = "http://other.example/a b?x=%zz";
  page["result"][2]["u"] = "notice/page/2/?k=v";
  page["result"][3]["u"] = "/page/notice/3";
  server.on("GET", kNoticePath, page);
  open();
  const std::vector<std::string> expected = {
      "",
      "http://other.example/a b?x=%zz",
      server.baseUrl() + "/rest/3.0/notice/page/2/?k=v",
      server.baseUrl() + "/rest/3.0//page/notice/3",
  };
  for (std::size_t s = 0; s < expected.size(); ++s) {
    SCOPED_TRACE(s);
    list->didSelectRowAtIndexPath(list->tableView().get(), {int(s), 0});
    runFor(0.5);
    if (expected[s].empty()) {
      EXPECT_EQ(nav->topViewController(), list);
      continue;
    }
    auto detail = std::dynamic_pointer_cast<QVHealthListDetailController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->healthListURLString(), expected[s]);
    nav->popViewController(false);
    runFor(0.5);
  }
}

TEST_F(QVHealthAssistantControllerTest, LeavingHidesTheLoadingIndicatorOfAFirstPageOnItsWay) {
  server.hold("GET", kNoticePath);
  list = std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped);
  nav->pushViewController(list, true);
  runFor(0.5);
  ASSERT_TRUE(server.waitForHeld("GET", kNoticePath, 1));
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  nav->popViewController(true);
  runFor(0.5);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  server.unhold("GET", kNoticePath);
}

TEST(QVHealthAssistantCell, DateAndTimeTextsFromT) {
  struct Case {
    std::string t, date, time;
  };
  const std::vector<Case> cases = {
      {"201605121430", "2016-05-12", "周四 14:30"},
      {"20160101000099", "2016-01-01", "周五 00:00"},  // characters past the twelfth are not read
      {"20161231235", "2016-12-31", "周六 23:5"},
      {"2016051214", "2016-05-12", "周四 14"},
      {"20160512", "2016-05-12", "周四"},
      {"2016", "2016", ""},
      {"", "", ""},
      {"abcdefgh1430", "abcd-ef-gh", "14:30"},
      {"201602301430", "2016-02-30", "14:30"},  // no such day: no weekday
      {"000001011430", "0000-01-01", "14:30"},
      {"控糖食谱控糖食谱1430", "控糖食谱-控糖-食谱", "14:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(QVHealthAssistantCell::dateText(c.t), c.date);
    EXPECT_EQ(QVHealthAssistantCell::timeText(c.t), c.time);
  }
  const char* week[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  for (int d = 0; d < 7; ++d) {  // 2016-05-08 was a Sunday
    const std::string day = std::to_string(8 + d);
    EXPECT_EQ(QVHealthAssistantCell::weekdayStringFromDate("201605" + std::string(day.size() < 2 ? "0" : "") + day),
              week[d]);
  }
}

}  // namespace
