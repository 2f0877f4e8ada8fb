/*
 * Drives the coin activity, activity notice and system message lists through a navigation
 * controller against a local fixture server that serves the notice path. kinds() describes each
 * list once: how to build it, the type query it must send, its title and how to read a row's
 * texts. Most tests loop over all three lists, and SCOPED_TRACE names the list that failed. The
 * fixture signs in account 7 with token tokA and answers every notice GET with ten notices by
 * default. Each test overrides that reply or injects a fault before open() pushes a list and waits
 * for its first page, and close() pops back and clears the request log for the next kind.
 */
#include "Core/QVAccount.h"
#include "Core/QVHealthListDetailController.h"
#include "Core/QVIntegralMessageList.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "FixtureServer.h"
#include "MessageTestSupport.h"
#include "Mine/Message/QVACNotificationCell.h"
#include "Mine/Message/QVActivityNoticeController.h"
#include "Mine/Message/QVIntegralCell.h"
#include "Mine/Message/QVIntegralDetailController.h"
#include "Mine/Message/QVSystemMessageCell.h"
#include "Mine/Message/QVSystemMessageController.h"
#include "ReplySettle.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

namespace {

using nlohmann::json;
using message_tests::kNow;
using message_tests::ok;
using message_tests::refused;

// Every list requests this one path and differs only in its type query value, so request checks
// filter on the path and then read type and pn.
constexpr const char* kNoticePath = "/rest/3.0/notice/";

// Builds n notices numbered from `from`: content "通知k", coin "+k", empty i and u, and a t whose
// last two digits are 10 + k % 50. For example, notices(10, 4) yields 通知10 to 通知13, with suffixes
// 20 to 23.
json notices(int from, int n) {
  json out = json::array();
  for (int k = from; k < from + n; ++k)
    out.push_back({{"i", ""},
                   {"u", ""},
                   {"c", "通知" + std::to_string(k)},
                   {"coin", "+" + std::to_string(k)},
                   {"t", "2026030814" + std::to_string(10 + k % 50)}});
  return out;
}

// One entry of kinds(): type is the query value the list must send, and title is the controller
// title it must show.
struct ListKind {
  const char* name;
  std::function<std::shared_ptr<QVNoticeListController>()> make;
  const char* type;
  const char* title;
  // The texts a row shows: content, coin ("" when the cell has none), time.
  std::function<std::vector<std::string>(ui::TableViewCell&)> texts;
};

// Precondition: the label must still be alive while its cell is, because the locked pointer is
// used without a check.
std::string textOf(const std::weak_ptr<ui::Label>& label) { return label.lock()->text(); }

// Built once, on the first call. Tests index it directly, [0] for coin activity, [1] for activity
// notices and [2] for system messages, so the order matters.
const std::vector<ListKind>& kinds() {
  static const std::vector<ListKind> all = {
      {"coin activity", [] { return std::make_shared<QVIntegralDetailController>(); }, "11", "积分动态",
       [](ui::TableViewCell& c) {
         // A failed dynamic_cast to a reference throws std::bad_cast, so a list that builds the
         // wrong cell class fails the test instead of reading the wrong labels.
         auto& cell = dynamic_cast<QVIntegralCell&>(c);
         return std::vector<std::string>{textOf(cell.contentLabel), textOf(cell.integralCoinLabel),
                                         textOf(cell.integralTimeLabel)};
       }},
      {"activity notices",
       [] { return std::make_shared<QVActivityNoticeController>(ui::TableViewStyle::Grouped); }, "13", "活动通知",
       [](ui::TableViewCell& c) {
         auto& cell = dynamic_cast<QVACNotificationCell&>(c);
         // Activity and system cells have no coin label, so the middle text is fixed at "" and one
         // shape of expected rows serves all three kinds.
         return std::vector<std::string>{textOf(cell.noticeContentLabel), "", textOf(cell.noticeTimeLabel)};
       }},
      {"system messages",
       [] { return std::make_shared<QVSystemMessageController>(ui::TableViewStyle::Grouped); }, "14", "系统消息",
       [](ui::TableViewCell& c) {
         auto& cell = dynamic_cast<QVSystemMessageCell&>(c);
         return std::vector<std::string>{textOf(cell.systemListContentLabel), "", textOf(cell.systemListTimeLabel)};
       }},
  };
  return all;
}

class QVNoticeListsTest : public UiTest {
 protected:
  QVNoticeListsTest() : UiTest(kNow) {}

  void SetUp() override {
    UiTest::SetUp();
    // A fixed phone-sized screen keeps label wrapping and row heights the same between runs, which
    // the height comparisons depend on.
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    // This saved account supplies the token tokA that every notice request must carry in its
    // query.
    QVAccount::accountWithDict({{"token", "tokA"}, {"user_id", 7}})->save();
    showKeyWindow();
    nav = std::make_shared<QVNavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    headless = std::make_unique<host::Headless>();
    headless->settle();
    // Default reply for tests that do not set their own; the empty-first-page test replaces it in
    // each case.
    server.on("GET", kNoticePath, ok(notices(0, 10)));
  }
  void TearDown() override {
    // Releases the list and the stack before the final network settle. The host is destroyed last
    // because settleNetwork still uses headless while it exists.
    list.reset();
    nav.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  // Pushes with animation, runs half a second for the push, then settles the network so the first
  // page's reply has been applied before the test reads rows.
  void open(const ListKind& kind) {
    list = kind.make();
    nav->pushViewController(list, true);
    runFor(0.5);
    settleNetwork();
  }
  // Clearing the request log lets lastRequest and pagesAsked see only the next kind's requests
  // when a test loops over kinds().
  void close() {
    nav->popToRootViewController(false);
    runFor(0.5);
    server.clearRequests();
  }
  void settleNetwork() {
    settleReplies();
    if (headless) headless->settle();
  }
  // Null when the table has no refresh footer attached, which is why loadMore asserts on it before
  // use.
  ui::RefreshFooter* footer() const { return ui::RefreshFooter::of(*list->tableView()); }
  int rows() const { return list->tableView()->numberOfRowsInSection(0); }
  std::shared_ptr<ui::TableViewCell> cell(int row) const { return list->tableView()->cellForRowAtIndexPath({0, row}); }
  // Requires a visible, idle footer, so each call starts exactly one page request from a known
  // state. A failed assert returns before beginRefreshing, so no request is made for it.
  void loadMore() {
    ASSERT_TRUE(footer());
    ASSERT_FALSE(footer()->isHidden());
    ASSERT_EQ(footer()->state(), ui::RefreshState::Idle);
    footer()->beginRefreshing();
    settleNetwork();
  }
  // Returns the pn of every recorded notice GET in request order. For example, a first page, two
  // failed tries, a success and an empty page give 0, 1, 1, 1, 2.
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", kNoticePath)) out.push_back(r.param("pn"));
    return out;
  }
  // Only an error-styled HUD with a dark mask counts; any other HUD reads as "", which is how a
  // refusal is checked to show nothing.
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud && hud->style() == ui::ProgressHUDStyle::Error && hud->maskType() == ui::ProgressHUDMaskType::Dark
               ? hud->status()
               : "";
  }
  // Runs six seconds of clock and settles, so the error HUD from the last step has time to go
  // before the next hudText check.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVNoticeListController> list;
};

// Only one of the three t values is empty, and its row shows an empty time label. Across kinds the
// expected texts differ only in the coin column, which only type 11 fills.
TEST_F(QVNoticeListsTest, EachListAsksForItsTypeAndShowsOneRowANotice) {
  auto page = ok(notices(0, 3));
  page["result"][0]["t"] = "202603100905";
  page["result"][1]["t"] = "";
  page["result"][2]["t"] = "201903030905";
  server.on("GET", kNoticePath, page);
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    open(kind);
    EXPECT_EQ(list->title(), kind.title);
    auto request = server.lastRequest("GET", kNoticePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query,
              (std::map<std::string, std::string>{{"token", "tokA"}, {"type", kind.type}, {"pn", "0"}}));
    EXPECT_TRUE(request->hasHeader("sign"));
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(list->tableView()->backgroundColor(), QVPalette::kBackground);
    ASSERT_EQ(rows(), 3);
    EXPECT_FALSE(footer()->isHidden());
    const bool hasCoin = std::string(kind.type) == "11";
    const std::vector<std::vector<std::string>> expected = {
        {"通知0", hasCoin ? "+0" : "", "今天 09:05"},
        {"通知1", hasCoin ? "+1" : "", ""},
        {"通知2", hasCoin ? "+2" : "", "3-03 09:05"},
    };
    for (int r = 0; r < 3; ++r) {
      auto c = cell(r);
      ASSERT_TRUE(c);
      EXPECT_EQ(kind.texts(*c), expected[std::size_t(r)]) << r;
      EXPECT_EQ(c->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    }
    close();
  }
}

TEST_F(QVNoticeListsTest, AFailedNextPageIsAskedForAgainAndAnEmptyOneEndsTheList) {
  for (const auto& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    server.on("GET", kNoticePath, ok(notices(0, 10)));
    open(kind);
    ASSERT_EQ(rows(), 10);

    // A dropped connection on page 1 shows the busy message, leaves the footer idle and keeps
    // lastPage at 0, so the next load asks for page 1 again.
    server.setFault("GET", kNoticePath, FixtureServer::Fault::Drop);
    loadMore();
    EXPECT_EQ(hudText(), "服务器繁忙");
    EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(list->lastPage(), 0);
    clearMessage();

    server.setFault("GET", kNoticePath, FixtureServer::Fault::None);
    // A refused page 1 also leaves the footer idle but shows no HUD, so the third try is again
    // page 1.
    server.on("GET", kNoticePath, refused());
    loadMore();
    EXPECT_EQ(hudText(), "") << "a refusal says nothing";
    EXPECT_EQ(footer()->state(), ui::RefreshState::Idle) << "the footer stops loading";

    server.on("GET", kNoticePath, ok(notices(10, 4)));
    loadMore();
    ASSERT_EQ(rows(), 14);
    EXPECT_EQ(list->notices()[13]->c, "通知13");
    // The four new rows are appended after the ten already shown, not in place of them.
    EXPECT_EQ(kind.texts(*cell(0))[0], "通知0") << "what was shown stays";

    server.on("GET", kNoticePath, ok(json::array()));
    loadMore();
    // An empty page 2 switches the footer to NoMoreData and adds no rows.
    EXPECT_EQ(footer()->state(), ui::RefreshState::NoMoreData);
    EXPECT_EQ(rows(), 14);
    // Page 1 is asked three times (dropped, refused, then served) and page 2 once; the loop below
    // shows every retry kept the list's own type.
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "1", "1", "2"}));
    for (const auto& r : server.requests("GET", kNoticePath)) EXPECT_EQ(r.param("type"), kind.type);
    close();
  }
}

// Runs only on the system message list. Whatever the first page brings, the table stays empty and
// the footer is hidden; only the dropped connection shows the busy message, and no loading
// indicator remains.
TEST_F(QVNoticeListsTest, AFirstPageThatBringsNothingLeavesAnEmptyListWithoutFooter) {
  struct Case {
    const char* name;
    json reply;
    FixtureServer::Fault fault;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty result", ok(json::array()), FixtureServer::Fault::None, ""},
      {"refused", refused(), FixtureServer::Fault::None, ""},
      {"transport failure", ok(notices(0, 10)), FixtureServer::Fault::Drop, "服务器繁忙"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kNoticePath, c.reply);
    server.setFault("GET", kNoticePath, c.fault);
    open(kinds()[2]);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(footer()->isHidden());
    EXPECT_EQ(hudText(), c.message);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    clearMessage();
    close();
  }
}

TEST_F(QVNoticeListsTest, ActivityRowsAreAsHighAsTheirTextAndOpenTheirLinks) {
  auto page = ok(notices(0, 4));
  page["result"][0]["u"] = "";
  // An absolute link is opened as given, space included. Relative links are joined to the server
  // base and /rest/3.0/ as plain strings, so "/page/3" yields a double slash. An empty link pushes
  // nothing.
  page["result"][1]["u"] = "http://other.example/a b";
  page["result"][2]["u"] = "activity/2/";
  page["result"][3]["u"] = "/page/3";
  // Forty x characters followed by long text make this row wrap onto several lines.
  page["result"][3]["c"] = std::string(40, 'x') + "今天记得量血压，饭后散步半小时，早点休息。今天记得量血压，饭后散步半小时。";
  server.on("GET", kNoticePath, page);
  open(kinds()[1]);
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  auto notices = std::dynamic_pointer_cast<QVActivityNoticeController>(list)->activeListArray();
  ASSERT_EQ(notices.size(), 4u);
  // Each row's height is exactly the height its own notice computes.
  for (int r = 0; r < 4; ++r)
    EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({0, r}).height(), notices[std::size_t(r)]->cellHeight());
  // More than 14 points taller than the one-line first row, so the extra height comes from the
  // wrapped text.
  EXPECT_GT(list->tableView()->rectForRowAtIndexPath({0, 3}).height(),
            list->tableView()->rectForRowAtIndexPath({0, 0}).height() + 14);
  // The text fits inside its row.
  auto tall = std::dynamic_pointer_cast<QVACNotificationCell>(cell(3));
  ASSERT_TRUE(tall);
  auto text = tall->noticeContentLabel.lock();
  // The laid-out label is at least as tall as the label needs at its width with unbounded height.
  EXPECT_GE(text->bounds().height(), text->sizeThatFits({text->bounds().width(), 1e9}).height);

  const std::vector<std::string> expected = {
      "",
      "http://other.example/a b",
      server.baseUrl() + "/rest/3.0/activity/2/",
      server.baseUrl() + "/rest/3.0//page/3",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(r);
    // Calls the selection handler directly, with no tap, then waits for any push animation.
    list->didSelectRowAtIndexPath(list->tableView().get(), {0, int(r)});
    runFor(0.5);
    if (expected[r].empty()) {
      EXPECT_EQ(nav->topViewController(), list);
      continue;
    }
    auto detail = std::dynamic_pointer_cast<QVHealthListDetailController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->healthListURLString(), expected[r]);
    // Pops back so the next row is selected from the list again.
    nav->popViewController(false);
    runFor(0.5);
  }
}

TEST_F(QVNoticeListsTest, CoinAndSystemRowsGrowWithTheirTextAndDoNothingOnATap) {
  auto page = ok(notices(0, 2));
  page["result"][0]["u"] = "activity/0/";
  page["result"][1]["u"] = "activity/1/";
  page["result"][1]["c"] = std::string(40, 'x') + "今天记得量血压，饭后散步半小时，早点休息。今天记得量血压，饭后散步半小时。";
  server.on("GET", kNoticePath, page);
  // Indices 0 and 2 are the coin and system lists; the activity list, which opens links, is
  // covered by the test above.
  for (std::size_t k : {std::size_t(0), std::size_t(2)}) {
    SCOPED_TRACE(kinds()[k].name);
    open(kinds()[k]);
    const double shortRow = list->tableView()->rectForRowAtIndexPath({0, 0}).height();
    const double longRow = list->tableView()->rectForRowAtIndexPath({0, 1}).height();
    EXPECT_GT(longRow, shortRow + 14);
    for (int r = 0; r < 2; ++r) {
      list->didSelectRowAtIndexPath(list->tableView().get(), {0, r});
      runFor(0.5);
      // Even rows that carry links push nothing on these two lists.
      EXPECT_EQ(nav->topViewController(), list);
    }
    close();
  }
  open(kinds()[2]);
  // The system list is opened once more on its own to check its table's top inset of 8.
  EXPECT_DOUBLE_EQ(list->tableView()->contentInset().top, 8);
}

}  // namespace
