#include "Mine/QVMesInformationController.h"
#include "ReplySettle.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "MessageTestSupport.h"
#include "Mine/Message/QVMesInfoCell.h"
#include "Mine/Message/QVMessInfoModel.h"
#include "Mine/Message/QVNoticeTime.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {

using nlohmann::json;
using message_tests::ok;
using message_tests::refused;

constexpr const char* kInfoPath = "/rest/3.0/system/info/";

// Messages `from` … `from + n - 1`, the even ones unread.
json messages(int from, int n) {
  json out = json::array();
  for (int k = from; k < from + n; ++k)
    out.push_back({{"new", k % 2 == 0 ? 1 : 0},
                   {"tid", 11},
                   {"c", "消息内容" + std::to_string(k)},
                   {"t", 201605121400 + k % 60},
                   {"ti", "/icon/" + std::to_string(k) + ".png"},
                   {"tn", "标题" + std::to_string(k)}});
  return out;
}

class QVMesInformationControllerTest : public UiTest {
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
    server.on("GET", kInfoPath, ok(messages(0, 10)));
  }
  void TearDown() override {
    list.reset();
    nav.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  // As the tasks home opens it.
  void open() {
    list = std::make_shared<QVMesInformationController>();
    nav->pushViewController(list, true);
    runFor(0.5);
    settleNetwork();
  }
  // As push routing opens it.
  void present() {
    list = std::make_shared<QVMesInformationController>();
    nav->presentViewController(std::make_shared<ui::NavigationController>(list), true);
    runFor(0.5);
    settleNetwork();
  }
  void settleNetwork() {
    settleReplies();
    if (headless) headless->settle();
  }
  ui::RefreshFooter* footer() const { return ui::RefreshFooter::of(*list->tableView()); }
  int rows() const { return list->tableView()->numberOfRowsInSection(0); }
  std::shared_ptr<QVMesInfoCell> cell(int row) const {
    return std::dynamic_pointer_cast<QVMesInfoCell>(list->tableView()->cellForRowAtIndexPath({0, row}));
  }
  void loadMore() {
    ASSERT_TRUE(footer());
    ASSERT_FALSE(footer()->isHidden());
    ASSERT_EQ(footer()->state(), ui::RefreshState::Idle);
    footer()->beginRefreshing();
    settleNetwork();
  }
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", kInfoPath)) out.push_back(r.param("pn"));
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
  static std::optional<std::string> flag(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVMesInformationController> list;
};

TEST_F(QVMesInformationControllerTest, TheFirstPageShowsOneRowAMessageWithTheServersUnreadDot) {
  auto page = ok(messages(0, 4));
  page["result"][0]["t"] = "201605121430";  // a text reads as its digits
  page["result"][1]["new"] = "1";
  page["result"][2]["new"] = 0;
  page["result"][3].erase("new");
  server.on("GET", kInfoPath, page);
  open();
  EXPECT_EQ(list->title(), "消息");
  auto request = server.lastRequest("GET", kInfoPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"token", "tokA"}, {"pn", "0"}}));
  EXPECT_TRUE(request->hasHeader("sign"));
  EXPECT_FALSE(ui::GifIndicator::isShowing());

  ASSERT_EQ(rows(), 4);
  EXPECT_FALSE(footer()->isHidden());
  EXPECT_TRUE(headless->findText("标题0"));
  EXPECT_TRUE(headless->findText("消息内容0"));
  EXPECT_TRUE(headless->findText("05-12 14:30"));
  const bool dotShown[] = {true, true, false, false};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    auto row = cell(r);
    ASSERT_TRUE(row);
    EXPECT_EQ(!row->redDiot.lock()->isHidden(), dotShown[r]);
    EXPECT_EQ(row->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  }
  EXPECT_EQ(cell(1)->messTimeLabel.lock()->text(), "05-12 14:01");

  // The row grows with its text, and the table gives it that height.
  auto longPage = ok(messages(0, 2));
  longPage["result"][1]["c"] = std::string(30, 'x') + "今天记得量血压，饭后散步半小时，早点休息。今天记得量血压，饭后散步半小时。";
  server.on("GET", kInfoPath, longPage);
  nav->popToRootViewController(false);
  open();
  const double shortRow = list->tableView()->rectForRowAtIndexPath({0, 0}).height();
  const double longRow = list->tableView()->rectForRowAtIndexPath({0, 1}).height();
  EXPECT_GT(longRow, shortRow + 14);
  auto text = cell(1)->messContentLabel.lock();
  EXPECT_LE(text->convertRectTo(text->bounds(), cell(1).get()).maxY(), longRow);
}

TEST_F(QVMesInformationControllerTest, AFirstPageThatBringsNothingLeavesAnEmptyListWithoutFooter) {
  struct Case {
    const char* name;
    json reply;
    FixtureServer::Fault fault;
    const char* message;
    ui::RefreshState footerState;
  };
  const std::vector<Case> cases = {
      {"empty result", ok(json::array()), FixtureServer::Fault::None, "", ui::RefreshState::NoMoreData},
      {"result no array", ok(json::object()), FixtureServer::Fault::None, "服务器繁忙", ui::RefreshState::Idle},
      {"refused", refused(), FixtureServer::Fault::None, "", ui::RefreshState::Idle},
      {"transport failure", ok(messages(0, 10)), FixtureServer::Fault::Drop, "服务器繁忙", ui::RefreshState::Idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kInfoPath, c.reply);
    server.setFault("GET", kInfoPath, c.fault);
    open();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(footer()->isHidden());
    EXPECT_EQ(footer()->state(), c.footerState);
    EXPECT_EQ(list->lastPage(), 0);
    EXPECT_EQ(hudText(), c.message);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    clearMessage();
    nav->popToRootViewController(false);
  }
}

TEST_F(QVMesInformationControllerTest, AFailedPageIsAskedForAgainAndAnEmptyOneEndsTheList) {
  open();
  ASSERT_EQ(rows(), 10);

  server.on("GET", kInfoPath, ok(messages(10, 10)));
  loadMore();
  EXPECT_EQ(rows(), 20);
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);

  server.setFault("GET", kInfoPath, FixtureServer::Fault::Drop);
  loadMore();
  EXPECT_EQ(hudText(), "服务器繁忙");
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  EXPECT_EQ(list->lastPage(), 1);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  clearMessage();

  server.setFault("GET", kInfoPath, FixtureServer::Fault::None);
  server.on("GET", kInfoPath, refused());
  loadMore();
  EXPECT_EQ(hudText(), "") << "a refusal says nothing";
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle) << "the footer stops loading";
  EXPECT_EQ(rows(), 20);

  server.on("GET", kInfoPath, ok(messages(20, 5)));
  loadMore();
  ASSERT_EQ(rows(), 25);
  auto appended = std::dynamic_pointer_cast<QVMesInfoCell>(list->cellForRowAtIndexPath(list->tableView().get(), {0, 20}));
  ASSERT_TRUE(appended);
  EXPECT_EQ(appended->messLabel.lock()->text(), "标题20") << "the next page follows";
  EXPECT_TRUE(headless->findText("标题0")) << "what was shown stays";

  server.on("GET", kInfoPath, ok(json::array()));
  loadMore();
  EXPECT_EQ(footer()->state(), ui::RefreshState::NoMoreData);
  EXPECT_EQ(footer()->stateLabel()->text(), "已经全部加载完毕");
  EXPECT_EQ(rows(), 25);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "2", "2", "2", "3"}));
}

TEST_F(QVMesInformationControllerTest, TheCloseButtonOnlyWhenRoutedAsTheRootOfAPresentedStack) {
  struct Case {
    const char* name;
    bool flagSet;
    bool presented;
    bool closeButton;
    bool flagAfter;
  };
  const std::vector<Case> cases = {
      {"routed", true, true, true, true},
      {"pushed with a leftover flag", true, false, false, false},
      {"pushed", false, false, false, false},
      {"presented without the flag", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.flagSet) fnd::UserDefaults::standard().setString("infoAndCoin", "infoAndCoin");
    c.presented ? present() : open();
    auto left = list->navigationItem().leftBarButtonItem();
    const bool isClose = left && left->image() && left->image()->name() == "ic_zhaopianyulan_top_return";
    EXPECT_EQ(isClose, c.closeButton);
    if (!c.presented) {
      ASSERT_TRUE(left);
      EXPECT_EQ(left->customView(), nav->backButton()) << "the back button stays";
    }
    EXPECT_EQ(flag("infoAndCoin").has_value(), c.flagAfter);
    if (c.presented) {
      nav->dismissViewController(false);
    } else {
      nav->popToRootViewController(false);
    }
    runFor(0.5);
    fnd::UserDefaults::standard().removeObjectForKey("infoAndCoin");
  }

  // A routed list closes with its button: the flag goes, "push" is emptied, the stack leaves.
  fnd::UserDefaults::standard().setString("infoAndCoin", "infoAndCoin");
  fnd::UserDefaults::standard().setString("push", "push");
  present();
  auto close = list->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  close->performAction();
  EXPECT_FALSE(flag("infoAndCoin"));
  EXPECT_EQ(flag("push"), "");
  runFor(0.5);
  EXPECT_FALSE(nav->presentedViewController());

  // The next opening from the tasks home is an ordinary pushed list.
  open();
  EXPECT_EQ(list->navigationItem().leftBarButtonItem()->customView(), nav->backButton());
}

TEST_F(QVMesInformationControllerTest, LeavingHidesTheLoadingIndicatorOfAPageOnItsWay) {
  server.hold("GET", kInfoPath);
  list = std::make_shared<QVMesInformationController>();
  nav->pushViewController(list, true);
  runFor(0.5);
  ASSERT_TRUE(server.waitForHeld("GET", kInfoPath, 1));
  EXPECT_TRUE(ui::GifIndicator::isShowing());
  nav->popViewController(true);
  runFor(0.5);
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  server.unhold("GET", kInfoPath);
}

TEST(QVMessInfoModel, MapsNewAndReadsTheTimeAsFarAsItGoes) {
  auto list = QVMessInfoModel::arrayFromJson(json::array({
      {{"new", 1}, {"tid", "12"}, {"c", "内容"}, {"t", 201605121430}, {"ti", "/i.png"}, {"tn", "标题"}},
      {{"messNew", 1}, {"t", "x"}},
      "not a message",
  }));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->messNew, 1);
  EXPECT_EQ(list[0]->tid, 12);
  EXPECT_EQ(list[0]->c, "内容");
  EXPECT_EQ(list[0]->ti, "/i.png");
  EXPECT_EQ(list[0]->tn, "标题");
  EXPECT_EQ(list[1]->messNew, 0) << "the key is \"new\"";
  EXPECT_EQ(list[1]->t, 0);

  const std::vector<std::pair<int64_t, std::string>> cases = {
      {201605121430, "05-12 14:30"},
      {20160512143059, "05-12 14:30"},  // digits past the twelfth are not read
      {201612312359, "12-31 23:59"},
      {20160512143, "05-12 14:3"},
      {2016051214, "05-12 14"},
      {20160512, "05-12"},
      {201605, "05"},
      {2016, ""},
      {0, ""},
  };
  for (const auto& [t, text] : cases) {
    QVMessInfoModel m;
    m.t = t;
    EXPECT_EQ(m.timeText(), text) << t;
  }
}

}  // namespace
