/*
 * Covers the coins page, its record model and the older page that shares its lists, against a
 * fixture server that answers the earn and spend routes page by page. prepare installs one handler
 * per route. Each handler looks up the pn query value in earnPages or spendPages under pagesMutex,
 * so a test can change answers with answer() while the page loads. open pushes a
 * QVMyGoldController with a starting total. The list helpers find the two tables by identifier on
 * each call. loadMore, pullDown and waitMessageGone imitate the user, and a failure's message is
 * always waited out before a tap because it blocks touches.
 */
#include "Mine/QVMyGoldController.h"

#include "Core/QVAccount.h"
#include "Device/QVBindingWebController.h"
#include "Mine/Coins/EnergyExchangeVC.h"
#include "Mine/Coins/QVRecordModel.h"
#include "Mine/Coins/energyCell.h"
#include "Mine/QVConvertShoppingController.h"
#include "ScreenTestHost.h"
#include "Replies.h"
#include "ViewLookup.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Fault = FixtureServer::Fault;

// Both routes take pn and token in the query and answer with a records list.
constexpr const char* kEarn = "/rest/3.0/incentive/earn/";
constexpr const char* kSpend = "/rest/3.0/incentive/consumption/";

using replies::ok;

// `n` records "<what>1" … "<what>n", worth 10, 20, …, recorded on 12 May 2016 in the afternoon.
json records(const std::string& what, int n) {
  // With n of 0 this is an empty array, the same thing the handlers send for a page no test has
  // answered.
  json out = json::array();
  for (int k = 1; k <= n; ++k)
    out.push_back({{"coin_title", what + std::to_string(k)}, {"item_coin", 10 * k}, {"record_time", "20160512143000"}});
  return out;
}

TEST(QVRecordModelTest, DateTextShowsTheDatePiecesTheTextHas) {
  // Going by these cases, dateText keeps at most the first eight characters and puts a dash after
  // the fourth and after the sixth, stopping where the text ends. For example, "2016051" becomes
  // "2016-05-1" and "20" stays "20".
  const std::map<std::string, std::string> cases = {
      {"20160512143000", "2016-05-12"},
      {"20160512", "2016-05-12"},
      {"2016051", "2016-05-1"},
      {"201605", "2016-05"},
      {"20160", "2016-0"},
      {"2016", "2016"},
      {"20", "20"},
      {"", ""},
  };
  for (const auto& [time, shown] : cases) {
    QVRecordModel record;
    record.record_time = time;
    EXPECT_EQ(record.dateText(), shown) << time;
  }
}

TEST(QVRecordModelTest, NumbersBecomeTextsAndMissingFieldsStayEmpty) {
  // Three elements: numeric item_coin and record_time turn into their decimal texts, missing
  // fields stay empty, and the bare 5 still yields a record. The result therefore lines up index
  // by index with the reply; a null json yields no records.
  auto got = QVRecordModel::arrayFromJson(json::array(
      {{{"coin_title", "每日签到"}, {"item_coin", 20}, {"record_time", 20160512143000}}, {{"coin_title", "水果"}}, 5}));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].item_coin, "20");
  EXPECT_EQ(got[0].record_time, "20160512143000");
  EXPECT_EQ(got[1].coin_title, "水果");
  EXPECT_EQ(got[1].item_coin, "");
  EXPECT_EQ(got[2].coin_title, "") << "a stray element keeps its place";
  EXPECT_TRUE(QVRecordModel::arrayFromJson(json()).empty());
}

// The coins page pushed over a plain page, its two lists answered page by page from `earnPages`
// and `spendPages` (an unlisted page: an empty list).
class QVMyGoldControllerTest : public ScreenTestHost {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokG"}, {"user_id", 10001}})->save();
    // The map is captured by pointer, so an answer() made later is seen by the handler registered
    // here.
    for (auto [path, pages] : {std::pair{kEarn, &earnPages}, std::pair{kSpend, &spendPages}}) {
      server.on("GET", path, [this, pages](const FixtureServer::Request& r) {
        // The handler runs off the test thread while answer() writes the same maps, hence the
        // shared lock.
        std::lock_guard lock(pagesMutex);
        auto at = pages->find(r.param("pn"));
        // An unanswered pn gets a successful reply with an empty list, which the page takes as the
        // end of the list.
        return FixtureServer::Reply{200, "application/json", (at == pages->end() ? ok(json::array()) : at->second).dump()};
      });
    }
  }
  void TearDown() override {
    // The controller is released before the base teardown, so it does not outlive the host's
    // window and navigation.
    gold.reset();
    ScreenTestHost::TearDown();
  }
  void answer(std::map<std::string, json>& pages, const std::string& pn, json reply) {
    std::lock_guard lock(pagesMutex);
    pages[pn] = std::move(reply);
  }

  void open(int total = 777) {
    gold = std::make_shared<QVMyGoldController>();
    // The total is handed in before the push, the way a caller would pass it. runFor covers the
    // push, and settle lets both first pages arrive.
    gold->setTotleScore(total);
    nav->pushViewController(gold, true);
    runFor(0.5);
    settle();
  }
  std::shared_ptr<ui::TableView> list(std::string_view identifier) const {
    // The table is looked up on each call and turned from a raw pointer into a shared one through
    // shared(); the result is nullptr when no view has that identifier.
    auto* table = viewNamed<ui::TableView>(*gold, identifier);
    return table ? std::static_pointer_cast<ui::TableView>(table->shared()) : nullptr;
  }
  std::shared_ptr<ui::TableView> earn() const { return list("gainRecordTableView"); }
  std::shared_ptr<ui::TableView> spend() const { return list("consumeRecordTableView"); }
  static ui::RefreshFooter& footer(const std::shared_ptr<ui::TableView>& t) { return *ui::RefreshFooter::of(*t); }
  static ui::RefreshHeader& header(const std::shared_ptr<ui::TableView>& t) { return *ui::RefreshHeader::of(*t); }
  // The user opens the list's tab, scrolls to its end and taps the footer; the replies come in.
  void loadMore(const std::shared_ptr<ui::TableView>& t) {
    // A leftover failure message would swallow the footer tap, so it is waited out first.
    waitMessageGone();
    // The list's tab is selected first, since the list hidden behind the other tab could not be
    // tapped.
    if (t == earn())
      gold->gainRecordBtnClick();
    else
      gold->consumeRecordBtnClick();
    // Scrolling to the end brings the footer on screen; its centre is then converted to screen
    // points for the tap.
    t->setContentOffset(t->maximumContentOffset());
    headless->settle();
    auto& f = footer(t);
    ASSERT_TRUE(headless->tap(f.convertToScreen({f.bounds().midX(), f.bounds().midY()})));
    settle();
  }
  // A failure's message blocks touches while it shows.
  void waitMessageGone() {
    if (!ui::ProgressHUD::isVisible()) return;
    // Six seconds of loop time are given for the message to hide itself before the screen is
    // settled.
    runFor(6);
    headless->settle();
  }
  static std::string said() {
    auto hud = ui::ProgressHUD::current();
    // An empty result when no message shows means a test can't match a stale message that has
    // already gone.
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
  void pullDown(const std::shared_ptr<ui::TableView>& t) {
    // beginRefreshing stands in for the pull gesture and starts the same reload of page 0.
    header(t).beginRefreshing();
    settle();
  }
  std::vector<std::string> titles(const std::shared_ptr<ui::TableView>& t) {
    std::vector<std::string> out;
    for (int r = 0; r < t->numberOfRowsInSection(0); ++r) {
      // Cells come from the controller's data source, not from the screen, so rows scrolled off
      // still count; a row that is not an energyCell reads as "?".
      auto cell = std::dynamic_pointer_cast<energyCell>(gold->cellForRowAtIndexPath(t.get(), {0, r}));
      out.push_back(cell ? cell->nameLabel.lock()->text() : "?");
    }
    return out;
  }
  std::vector<std::string> askedPages(const char* path) const {
    std::vector<std::string> out;
    // Page numbers in request order, so a repeated request shows up as a repeated number.
    for (const auto& r : server.requests("GET", path)) out.push_back(r.param("pn"));
    return out;
  }

  std::mutex pagesMutex;
  std::map<std::string, json> earnPages, spendPages;
  std::shared_ptr<QVMyGoldController> gold;
};

TEST_F(QVMyGoldControllerTest, OpensOnTheGivenTotalAndBothFirstPages) {
  answer(earnPages, "0", ok(records("签到", 3)));
  answer(spendPages, "0", ok(records("兑换", 2)));
  open(777);
  EXPECT_EQ(gold->title(), "我的金币");
  EXPECT_EQ(viewNamed<ui::Label>(*gold, "goldLabel")->text(), "777");
  EXPECT_TRUE(headless->findText("兑换商城")) << "the bar's shop label";
  for (const char* path : {kEarn, kSpend}) {
    auto r = server.lastRequest("GET", path);
    ASSERT_TRUE(r) << path;
    // The query holds exactly pn and token; the signature travels as a header.
    EXPECT_EQ(r->query, (std::map<std::string, std::string>{{"pn", "0"}, {"token", "tokG"}}));
    EXPECT_FALSE(r->header("sign").empty()) << "signed";
  }
  EXPECT_EQ(titles(earn()), (std::vector<std::string>{"签到1", "签到2", "签到3"}));
  EXPECT_EQ(titles(spend()), (std::vector<std::string>{"兑换1", "兑换2"}));
  EXPECT_FALSE(header(earn()).isRefreshing());
  EXPECT_FALSE(header(spend()).isRefreshing());

  // A row as the user sees it: the earn list adds the sign, both show the date alone.
  struct Case {
    std::shared_ptr<ui::TableView> list;
    const char* money;
  };
  // Row 1 is the second record, worth 20: the earn list shows it as "+20", the spend list as "20",
  // and both cut the time to the date and use 62-point rows.
  for (const Case& c : {Case{earn(), "+20"}, Case{spend(), "20"}}) {
    auto cell = std::dynamic_pointer_cast<energyCell>(gold->cellForRowAtIndexPath(c.list.get(), {0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->moneyLabel.lock()->text(), c.money);
    EXPECT_EQ(cell->timeLabel.lock()->text(), "2016-05-12");
    EXPECT_DOUBLE_EQ(c.list->rectForRowAtIndexPath({0, 1}).height(), 62);
  }
  // "+10" is the first earn row, which is on screen.
  EXPECT_TRUE(headless->findText("+10"));
}

// The total handed in is older than a sign-in or an exchange: each appearance shows the server's,
// and keeps it for the shop; a failed read keeps what shows.
TEST_F(QVMyGoldControllerTest, EachAppearanceShowsTheServersTotal) {
  constexpr const char* kMine = QVMyGoldController::kBalancePath;
  // The server's 25 replaces the 20 handed in, both on the label and in total_coin, which the shop
  // sends as its coin value.
  server.on("GET", kMine, ok({{"info", 0}, {"activity", 0}, {"aio", 0}, {"coin", 25}}));
  open(20);
  auto asked = server.lastRequest("GET", kMine);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->param("token"), "tokG");
  EXPECT_EQ(viewNamed<ui::Label>(*gold, "goldLabel")->text(), "25");
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("total_coin"), "25");

  // Back from the shop after an exchange.
  server.on("GET", kMine, ok({{"info", 0}, {"coin", 65}}));
  // Pushing and popping a plain page is one more appearance, so one more balance request.
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  settle();
  nav->popViewController(false);
  settle();
  EXPECT_EQ(viewNamed<ui::Label>(*gold, "goldLabel")->text(), "65");

  // Four failed reads: a non-zero status, a null result, a result without coin, and a coin that is
  // not a number. Each one leaves 65 on the label.
  for (const json& failed : {json{{"status", 500001}, {"msg", "x"}}, ok(nullptr), ok({{"info", 0}}), ok({{"coin", "abc"}})}) {
    SCOPED_TRACE(failed.dump());
    server.on("GET", kMine, failed);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    nav->popViewController(false);
    settle();
    EXPECT_EQ(viewNamed<ui::Label>(*gold, "goldLabel")->text(), "65");
  }
  // Six reads, one per appearance: the open, the return after the exchange, and the four failed
  // returns.
  EXPECT_EQ(server.requests("GET", kMine).size(), 6u);
}

// Coins moved while a page above was shown (an exchange in the shop): back on the page, a list
// whose first page changed shows it; a list whose first page is the same keeps its rows, its
// later pages and its scroll.
TEST_F(QVMyGoldControllerTest, ComingBackShowsRecordsMadeMeanwhile) {
  struct Case {
    const char* name;
    int spentBefore;
  };
  for (const Case& c : {Case{"an empty spend list", 0}, Case{"a spend list with records", 2}}) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    answer(earnPages, "0", ok(records("签到", 10)));
    answer(earnPages, "1", ok(records("步数", 3)));
    answer(spendPages, "0", ok(records("兑换", c.spentBefore)));
    open();
    // After the first page of 10 and the second of 3, the earn list holds 13 rows and earnPage is
    // 1.
    loadMore(earn());
    gold->gainRecordBtnClick();
    headless->settle();
    ASSERT_EQ(earn()->numberOfRowsInSection(0), 13);
    // A scroll offset is set so the test can check that an unchanged list keeps it.
    earn()->setContentOffset({0, 120});
    const ui::Point scrolled = earn()->contentOffset();

    nav->pushViewController(std::make_shared<QVConvertShoppingController>(), false);
    settle();
    json spent = records("兑换", c.spentBefore);
    const json exchange = {{"coin_title", "兑换健康食谱手册"}, {"item_coin", -100}, {"record_time", "20160513090000"}};
    // The exchange goes first, so the spend list's first page differs from the one shown before
    // the push.
    spent.insert(spent.begin(), exchange);
    answer(spendPages, "0", ok(spent));
    nav->popViewController(false);
    settle();

    std::vector<std::string> expected = {"兑换健康食谱手册"};
    for (int k = 1; k <= c.spentBefore; ++k) expected.push_back("兑换" + std::to_string(k));
    EXPECT_EQ(titles(spend()), expected);
    EXPECT_FALSE(spend()->tableFooterView() && spend()->tableFooterView()->identifier() == "emptyLabel");
    EXPECT_EQ(earn()->numberOfRowsInSection(0), 13) << "an unchanged list keeps its later pages";
    EXPECT_EQ(gold->earnPage(), 1);
    EXPECT_EQ(earn()->contentOffset(), scrolled);

    // Back again with nothing changed: nothing doubles.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    nav->popViewController(false);
    settle();
    EXPECT_EQ(titles(spend()), expected);
    EXPECT_EQ(earn()->numberOfRowsInSection(0), 13);
    // The spend route is asked for page 0 three times, on the open and on each return, and never
    // for a later page.
    EXPECT_EQ(askedPages(kSpend), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    // Pops the coins page so the next case opens a fresh one.
    nav->popViewController(false);
    settle();
  }
}

// A next page asked for before the rows were replaced belongs to the old rows: it is dropped.
TEST_F(QVMyGoldControllerTest, ANextPageOfReplacedRowsIsDropped) {
  answer(earnPages, "0", ok(records("签到", 10)));
  answer(earnPages, "1", ok(records("步数", 10)));
  open();
  // Earn requests are now held by the server until released.
  server.hold("GET", kEarn);
  earn()->setContentOffset(earn()->maximumContentOffset());
  headless->settle();
  // The footer asks for page 1, which stays held.
  footer(earn()).beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", kEarn, 1));
  // A pull asks for page 0 again while page 1 is still held, so the rows are about to be replaced.
  header(earn()).beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", kEarn, 2));
  ASSERT_TRUE(server.releaseHeld("GET", kEarn, 1));  // the first page
  settleNetwork(1);
  ASSERT_EQ(earn()->numberOfRowsInSection(0), 10);
  // Once both replies are in, the rows are the first page's ten and earnPage is 0: the late next
  // page never joins them.
  server.unhold("GET", kEarn);
  settle();
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 10);
  EXPECT_EQ(gold->earnPage(), 0) << "the footer asks for page 1 next";
  EXPECT_EQ(footer(earn()).state(), ui::RefreshState::Idle);
}

// Pages 0 and 1 come, page 2 fails in each way, is asked for again and comes empty: the end.
TEST_F(QVMyGoldControllerTest, AFailedNextPageIsAskedForAgainAndAnEmptyOneEndsTheList) {
  struct Case {
    const char* name;
    json reply;  // page 2's first answer
    Fault fault;
    const char* said;
  };
  // Page 2 fails three ways: a dropped connection, a non-zero status that carries records, and a
  // reply without status. The message is the reply's msg when there is one, otherwise the network
  // one.
  const std::vector<Case> cases = {
      {"dropped connection", ok(records("x", 1)), Fault::Drop, "网络不给力"},
      {"non-zero status", {{"status", 400002}, {"msg", "稍后再试"}, {"result", records("坏", 2)}}, Fault::None, "稍后再试"},
      {"no status", {{"result", records("坏", 2)}}, Fault::None, "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    answer(earnPages, "0", ok(records("第一页", 10)));
    answer(earnPages, "1", ok(records("第二页", 10)));
    answer(earnPages, "2", c.reply);
    open();
    loadMore(earn());
    ASSERT_EQ(gold->earnPage(), 1);
    ASSERT_EQ(earn()->numberOfRowsInSection(0), 20);

    // The fault is set only for this one request and cleared right after, so the retry goes
    // through.
    server.setFault("GET", kEarn, c.fault);
    loadMore(earn());
    server.setFault("GET", kEarn, Fault::None);
    EXPECT_EQ(gold->earnPage(), 1) << "the number is taken back";
    EXPECT_EQ(earn()->numberOfRowsInSection(0), 20) << "nothing of the failed page shows";
    EXPECT_EQ(footer(earn()).state(), ui::RefreshState::Idle);
    EXPECT_EQ(said(), c.said);

    // Retried page 2 brings three records, so earnPage becomes 2 and the last row is the third of
    // them.
    answer(earnPages, "2", ok(records("第三页", 3)));
    loadMore(earn());
    EXPECT_EQ(gold->earnPage(), 2);
    EXPECT_EQ(titles(earn()).back(), "第三页3");

    answer(earnPages, "3", ok(json::array()));
    loadMore(earn());
    EXPECT_EQ(footer(earn()).state(), ui::RefreshState::NoMoreData);
    EXPECT_EQ(footer(earn()).stateLabel()->text(), "最后一页～");
    EXPECT_EQ(gold->earnPage(), 3) << "an empty page keeps its number";
    // With the list ended, another footer tap asks for nothing: page 2 appears twice, once failed
    // and once retried, and page 4 never.
    loadMore(earn());
    EXPECT_EQ(askedPages(kEarn), (std::vector<std::string>{"0", "1", "2", "2", "3"}));

    // Pulling down starts again from the first page and lifts the end.
    pullDown(earn());
    EXPECT_EQ(askedPages(kEarn).back(), "0");
    EXPECT_EQ(gold->earnPage(), 0);
    EXPECT_EQ(earn()->numberOfRowsInSection(0), 10);
    EXPECT_EQ(footer(earn()).state(), ui::RefreshState::Idle);
    nav->popViewController(false);
    settle();
  }
}

TEST_F(QVMyGoldControllerTest, AFailedFirstPageKeepsTheListAndEndsTheRefresh) {
  struct Case {
    const char* name;
    json reply;
    Fault fault;
    const char* said;
  };
  // Five ways a refresh of the first page fails: error envelopes with and without records, a reply
  // that is an array, a dropped connection and an HTTP 500.
  const std::vector<Case> cases = {
      {"non-zero status without records", {{"status", 1}, {"msg", "服务器繁忙"}, {"result", nullptr}}, Fault::None, "服务器繁忙"},
      {"non-zero status with records", {{"status", 1}, {"msg", "x"}, {"result", records("坏", 1)}}, Fault::None, "x"},
      {"a reply that is no object", json::array(), Fault::None, "网络不给力"},
      {"dropped connection", ok(json::array()), Fault::Drop, "网络不给力"},
      {"HTTP 500", ok(json::array()), Fault::Status500, "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Page 0 is reset each round because the previous round replaced its answer with a failing
    // one.
    answer(spendPages, "0", ok(records("兑换", 3)));
    open();
    // Page 1 is unanswered and comes back empty, yet spendPage becomes 1; a failed refresh that
    // reset it to 0 would therefore show.
    loadMore(spend());
    ASSERT_EQ(gold->spendPage(), 1);

    answer(spendPages, "0", c.reply);
    server.setFault("GET", kSpend, c.fault);
    pullDown(spend());
    server.setFault("GET", kSpend, Fault::None);
    EXPECT_FALSE(header(spend()).isRefreshing());
    EXPECT_EQ(titles(spend()), (std::vector<std::string>{"兑换1", "兑换2", "兑换3"}));
    EXPECT_EQ(gold->spendPage(), 1) << "the page number stays with the rows shown";
    EXPECT_FALSE(spend()->tableFooterView() && spend()->tableFooterView()->identifier() == "emptyLabel");
    EXPECT_EQ(said(), c.said);
    nav->popViewController(false);
    settle();
  }
}

TEST_F(QVMyGoldControllerTest, AnEmptySpendListSaysSoUntilRecordsCome) {
  open();
  auto label = std::dynamic_pointer_cast<ui::Label>(spend()->tableFooterView());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "暂无消费记录哦~");
  // The empty-list label is 375 wide and as tall as the table, with its text centred.
  EXPECT_EQ(label->frame().size, (ui::Size{375, spend()->bounds().height()}));
  EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
  EXPECT_EQ(spend()->numberOfRowsInSection(0), 0);
  // While the list is empty the footer is hidden and set to hide itself automatically.
  EXPECT_TRUE(footer(spend()).isHidden());
  EXPECT_TRUE(footer(spend()).automaticallyHidden());
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::Label>(earn()->tableFooterView())) << "an empty earn list says nothing";

  answer(spendPages, "0", ok(records("兑换", 2)));
  // A pull that brings records removes the label and shows the footer again.
  pullDown(spend());
  EXPECT_EQ(spend()->numberOfRowsInSection(0), 2);
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::Label>(spend()->tableFooterView())) << "the words go";
  EXPECT_FALSE(footer(spend()).automaticallyHidden());
  EXPECT_FALSE(footer(spend()).isHidden());
  gold->consumeRecordBtnClick();
  headless->settle();
  // On the spend tab the empty-list words no longer appear anywhere on screen.
  EXPECT_FALSE(headless->findText("暂无消费记录哦~"));
}

TEST_F(QVMyGoldControllerTest, TabsSwitchTheListsAndLeaveTheirContents) {
  answer(earnPages, "0", ok(records("签到", 10)));
  answer(earnPages, "1", ok(records("步数", 2)));
  answer(spendPages, "0", ok(records("兑换", 1)));
  open();
  // The earn list grows to 12 rows, 10 plus 2, before the tabs are switched.
  loadMore(earn());
  ASSERT_TRUE(headless->tapIdentifier("consumeRecordBtn"));
  headless->settle();
  EXPECT_TRUE(earn()->isHidden());
  EXPECT_TRUE(viewNamed<ui::Button>(*gold, "consumeRecordBtn")->isSelected());
  EXPECT_FALSE(viewNamed<ui::Button>(*gold, "gainRecordBtn")->isSelected());
  EXPECT_TRUE(viewNamed(*gold, "leftIdentifyView")->isHidden());
  EXPECT_FALSE(viewNamed(*gold, "rightIdentifyView")->isHidden());
  EXPECT_TRUE(headless->findText("兑换1"));

  ASSERT_TRUE(headless->tapIdentifier("gainRecordBtn"));
  headless->settle();
  EXPECT_FALSE(earn()->isHidden());
  EXPECT_TRUE(viewNamed<ui::Button>(*gold, "gainRecordBtn")->isSelected());
  EXPECT_FALSE(viewNamed(*gold, "leftIdentifyView")->isHidden());
  EXPECT_TRUE(viewNamed(*gold, "rightIdentifyView")->isHidden());
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 12);
  EXPECT_EQ(gold->earnPage(), 1);
  EXPECT_EQ(gold->spendPage(), 0);
  // Two earn requests, page 0 on opening and page 1 from loadMore; the tab taps add none.
  EXPECT_EQ(server.count("GET", kEarn), 2u) << "switching asks for nothing";
}

TEST_F(QVMyGoldControllerTest, TheTipOpensHowToEarnAndTheBarLabelTheShop) {
  open();
  ASSERT_TRUE(headless->tapText("如何赚取金币？"));
  runFor(0.5);
  auto how = std::dynamic_pointer_cast<QVBindingWebController>(top());
  ASSERT_TRUE(how);
  // The how-to page's address is the server base followed by the coin gain path.
  EXPECT_EQ(how->urlstr(), server.baseUrl() + "/page/coin/gain_coin.html");
  nav->popViewController(false);
  settle();

  // The bar's shop label pushes the shop controller.
  ASSERT_TRUE(headless->tapIdentifier("shoppingMarket"));
  runFor(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVConvertShoppingController>(top()));
  settle();
}

// The older twin: its own buttons and labels over the same lists.
TEST_F(QVMyGoldControllerTest, TheOlderPageSharesTheListsWithItsOwnButtons) {
  answer(earnPages, "0", ok(records("签到", 2)));
  // The older page uses its own identifiers: myEnergy for the total, getRecordTab and conTable for
  // the lists.
  auto old = std::make_shared<EnergyExchangeVC>();
  old->setTotleScore(35);
  nav->pushViewController(old, true);
  runFor(0.5);
  settle();
  EXPECT_EQ(old->title(), "我的金币");
  EXPECT_EQ(viewNamed<ui::Label>(*old, "myEnergy")->text(), "35");
  EXPECT_EQ(viewNamed<ui::TableView>(*old, "getRecordTab")->numberOfRowsInSection(0), 2);
  EXPECT_TRUE(viewNamed<ui::TableView>(*old, "conTable")->tableFooterView()) << "an empty spend list";

  // The new total is set while the page is showing and appears only once it appears again.
  old->setTotleScore(40);
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  nav->popViewController(false);
  runFor(0.5);
  EXPECT_EQ(viewNamed<ui::Label>(*old, "myEnergy")->text(), "40") << "set on every appearance";

  // exchangeRecBtn shows the spend list and exchangeBtn brings back the earn list, each marked as
  // selected.
  ASSERT_TRUE(headless->tapIdentifier("exchangeRecBtn"));
  EXPECT_TRUE(viewNamed<ui::TableView>(*old, "getRecordTab")->isHidden());
  EXPECT_TRUE(viewNamed<ui::Button>(*old, "exchangeRecBtn")->isSelected());
  EXPECT_FALSE(viewNamed<ui::Button>(*old, "exchangeBtn")->isSelected());
  ASSERT_TRUE(headless->tapIdentifier("exchangeBtn"));
  EXPECT_FALSE(viewNamed<ui::TableView>(*old, "getRecordTab")->isHidden());

  // getEnergyLabel opens the same how-to page as the new page's tip, and toptipView opens the
  // shop.
  ASSERT_TRUE(headless->tapIdentifier("getEnergyLabel"));
  runFor(0.5);
  auto how = std::dynamic_pointer_cast<QVBindingWebController>(top());
  ASSERT_TRUE(how);
  EXPECT_EQ(how->urlstr(), server.baseUrl() + "/page/coin/gain_coin.html");
  nav->popViewController(false);
  settle();
  ASSERT_TRUE(headless->tapIdentifier("toptipView"));
  runFor(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVConvertShoppingController>(top()));
  settle();
}

}  // namespace
