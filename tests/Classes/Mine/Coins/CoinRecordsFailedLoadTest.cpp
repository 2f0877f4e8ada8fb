// The coins page's two record lists under faulty replies: a failed page is no empty list and no
// last page. The lists keep their records, the spend list never says "暂无消费记录哦~" for it, the
// earn list's footer never reads "最后一页～" for it, the page says "网络不给力", a list left with
// nothing says it over "点击重试", and the user's tap there or pull asks again.
#include "Core/QVAccount.h"
#include "Core/QVLoadFailure.h"
#include "FaultyReplies.h"
#include "Mine/QVMyGoldController.h"
#include "ScreenTestHost.h"
#include "ViewLookup.h"
#include "net/Config.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

namespace {

using nlohmann::json;

class CoinRecordsFailedLoadTest : public ScreenTestHost, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokG"}, {"user_id", 10001}})->save();
    serveRecords(QVCoinRecordsController::kEarnPath, 10);
    serveRecords(QVCoinRecordsController::kSpendPath, 3);
  }
  void TearDown() override {
    gold.reset();
    ScreenTestHost::TearDown();
  }
  // Every page of the list holds `n` records.
  void serveRecords(const char* path, int n) {
    json records = json::array();
    for (int k = 1; k <= n; ++k)
      records.push_back(
          {{"coin_title", "记录" + std::to_string(k)}, {"item_coin", k}, {"record_time", "20160512"}});
    server.setFault("GET", path, FixtureServer::Fault::None);
    server.on("GET", path, json{{"status", 0}, {"msg", ""}, {"result", records}});
  }
  void serveFault(const char* path) { serveFaulty(server, "GET", path, GetParam(), ResultKind::Array); }

  void open() {
    gold = std::make_shared<QVMyGoldController>();
    nav->pushViewController(gold, true);
    runFor(0.5);
    settle();
  }
  std::shared_ptr<ui::TableView> list(std::string_view identifier) const {
    auto* table = viewNamed<ui::TableView>(*gold, identifier);
    return table ? std::static_pointer_cast<ui::TableView>(table->shared()) : nullptr;
  }
  std::shared_ptr<ui::TableView> earn() const { return list("gainRecordTableView"); }
  std::shared_ptr<ui::TableView> spend() const { return list("consumeRecordTableView"); }
  void pullDown(const std::shared_ptr<ui::TableView>& t) {
    ui::RefreshHeader::of(*t)->beginRefreshing();
    settle();
    EXPECT_FALSE(ui::RefreshHeader::of(*t)->isRefreshing());
  }
  bool spendSaysEmpty() const {
    auto footer = spend()->tableFooterView();
    return footer && footer->identifier() == "emptyLabel";
  }

  // The user's own pull: a drag down from the top of the list, past the header, and let go.
  void pullByHand(const std::shared_ptr<ui::TableView>& t) {
    headless->settle();
    const ui::Point top = t->convertToScreen({t->bounds().midX(), 40});
    ASSERT_TRUE(headless->swipe(top, {top.x, top.y + 200}, 0.5, 12));
    runFor(0.5);
    settle();
  }

  // The lines of the list's retry view, none when it shows none.
  static std::vector<std::string> retryTextsOf(const std::shared_ptr<ui::TableView>& t) {
    std::vector<std::string> out;
    if (ui::View* view = QVLoadFailure::retryView(*t))
      for (const auto& sub : view->subviews())
        if (auto* line = dynamic_cast<const ui::Label*>(sub.get())) out.push_back(line->text());
    return out;
  }

  std::shared_ptr<QVMyGoldController> gold;
};

TEST_P(CoinRecordsFailedLoadTest, FailedFirstPagesAreNoEmptyLists) {
  serveFault(QVCoinRecordsController::kEarnPath);
  serveFault(QVCoinRecordsController::kSpendPath);
  open();
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(spend()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(spendSaysEmpty());
  gold->consumeRecordBtnClick();
  headless->settle();
  EXPECT_FALSE(headless->findText(QVCoinRecordsController::kEmptySpendText));
  expectSaid("网络不给力");
  EXPECT_EQ(retryTextsOf(spend()), (std::vector<std::string>{"网络不给力", QVLoadFailure::kRetryText}));
  EXPECT_EQ(retryTextsOf(earn()), (std::vector<std::string>{"网络不给力", QVLoadFailure::kRetryText}));

  // Once the server is back, a tap on the spend list's words asks again and shows its records
  // (the balance band above offers a retry of its own).
  serveRecords(QVCoinRecordsController::kEarnPath, 10);
  serveRecords(QVCoinRecordsController::kSpendPath, 3);
  ui::View* spendRetry = QVLoadFailure::retryView(*spend());
  ASSERT_TRUE(spendRetry);
  const ui::Rect inWindow = spendRetry->convertRectTo(spendRetry->bounds(), nullptr);
  ASSERT_TRUE(headless->tap({inWindow.origin.x + inWindow.size.width / 2, inWindow.origin.y + inWindow.size.height / 2}));
  settle();
  EXPECT_EQ(server.requests("GET", QVCoinRecordsController::kSpendPath).size(), 2u);
  EXPECT_EQ(spend()->numberOfRowsInSection(0), 3);
  EXPECT_FALSE(QVLoadFailure::retryView(*spend()));
  // Pulled by hand, the earn list does the same.
  gold->gainRecordBtnClick();
  pullByHand(earn());
  EXPECT_EQ(server.requests("GET", QVCoinRecordsController::kEarnPath).size(), 2u);
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(QVLoadFailure::retryView(*earn()));
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

TEST_P(CoinRecordsFailedLoadTest, AFailedReloadKeepsTheRecordsAndAFailedPageIsNoLastPage) {
  open();
  ASSERT_EQ(earn()->numberOfRowsInSection(0), 10);
  ASSERT_EQ(spend()->numberOfRowsInSection(0), 3);

  const double updated = ui::RefreshHeader::of(*earn())->lastUpdatedTime();
  ASSERT_GT(updated, 0);
  runFor(60);
  serveFault(QVCoinRecordsController::kEarnPath);
  serveFault(QVCoinRecordsController::kSpendPath);
  pullDown(spend());
  pullDown(earn());
  EXPECT_EQ(ui::RefreshHeader::of(*earn())->lastUpdatedTime(), updated) << "a failed pull is no fresh list";
  EXPECT_EQ(spend()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(spendSaysEmpty());

  auto* footer = ui::RefreshFooter::of(*earn());
  ASSERT_FALSE(footer->isHidden());
  footer->beginRefreshing();
  settle();
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 10);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
  EXPECT_EQ(gold->earnPage(), 0) << "the same page is asked for again";
  expectSaid("网络不给力");
}


// A refusal says the server's words (no fault parameter: the fixture's lists and helpers).
class CoinRecordsFailedLoadTestRefusal : public CoinRecordsFailedLoadTest {};

TEST_F(CoinRecordsFailedLoadTestRefusal, ARefusedFirstPageSaysTheServersWords) {
  server.on("GET", QVCoinRecordsController::kEarnPath, json{{"status", 500001}, {"msg", "系统维护中"}});
  server.on("GET", QVCoinRecordsController::kSpendPath, json{{"status", 500001}, {"msg", "系统维护中"}});
  open();
  EXPECT_EQ(earn()->numberOfRowsInSection(0), 0);
  expectSaid("系统维护中");
  EXPECT_EQ(retryTextsOf(earn()), (std::vector<std::string>{"系统维护中", QVLoadFailure::kRetryText}));
}

INSTANTIATE_TEST_SUITE_P(Faults, CoinRecordsFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
