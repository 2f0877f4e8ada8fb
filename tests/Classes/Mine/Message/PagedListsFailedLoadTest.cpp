// The paged lists that say "服务器繁忙" when a page fails (the message list, the message centre's
// three notice lists and the health assistant), each under every faulty reply: a failed page
// says so once, empties nothing and ends no paging, and the same page is asked for again. A list
// left empty offers its first page again with a tap; a refusal says the server's words.
#include "Core/QVAccount.h"
#include "Core/QVLoadFailure.h"
#include "Discovery/QVHealthAssistantController.h"
#include "FaultyReplies.h"
#include "Mine/Message/QVActivityNoticeController.h"
#include "Mine/Message/QVIntegralDetailController.h"
#include "Mine/Message/QVSystemMessageController.h"
#include "Mine/QVMesInformationController.h"
#include "ScreenTestHost.h"
#include "net/Config.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

#include <functional>
#include <tuple>

namespace {

using nlohmann::json;

struct PagedList {
  const char* name;
  const char* path;
  std::function<std::shared_ptr<ui::TableViewController>()> make;
};

const std::vector<PagedList>& pagedLists() {
  static const std::vector<PagedList> all = {
      {"Messages", QVMesInformationController::kInfoPath,
       [] { return std::make_shared<QVMesInformationController>(); }},
      {"CoinActivity", QVNoticeListController::kNoticePath,
       [] { return std::make_shared<QVIntegralDetailController>(); }},
      {"ActivityNotices", QVNoticeListController::kNoticePath,
       [] { return std::make_shared<QVActivityNoticeController>(ui::TableViewStyle::Grouped); }},
      {"SystemMessages", QVNoticeListController::kNoticePath,
       [] { return std::make_shared<QVSystemMessageController>(ui::TableViewStyle::Grouped); }},
      {"HealthAssistant", QVHealthAssistantController::kNoticePath,
       [] { return std::make_shared<QVHealthAssistantController>(ui::TableViewStyle::Grouped); }},
  };
  return all;
}

class PagedListHost : public ScreenTestHost {
 protected:
  virtual const PagedList& screen() const = 0;
  void prepare() override {
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokP"}, {"user_id", 7}})->save();
  }
  void TearDown() override {
    list.reset();
    ScreenTestHost::TearDown();
  }

  void serveRows(int from, int n) {
    json rows = json::array();
    for (int k = from; k < from + n; ++k)
      rows.push_back({{"new", 0}, {"tid", 11}, {"tn", "标题" + std::to_string(k)},
                      {"c", "内容" + std::to_string(k)}, {"t", "201605121430"}, {"ti", ""}, {"i", ""}, {"u", ""}});
    server.setFault("GET", screen().path, FixtureServer::Fault::None);
    server.on("GET", screen().path, json{{"status", 0}, {"msg", ""}, {"result", rows}});
  }

  void open() {
    list = screen().make();
    nav->pushViewController(list, true);
    runFor(0.5);
    settle();
  }
  // Rows over every section: the assistant gives each notice a section of its own.
  int rows() const {
    auto table = list->tableView();
    int n = 0;
    for (int s = 0; s < table->numberOfSections(); ++s) n += table->numberOfRowsInSection(s);
    return n;
  }
  ui::RefreshFooter* footer() const { return ui::RefreshFooter::of(*list->tableView()); }
  void loadMore() {
    ASSERT_FALSE(footer()->isHidden());
    ASSERT_EQ(footer()->state(), ui::RefreshState::Idle);
    footer()->beginRefreshing();
    settle();
  }
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", screen().path)) out.push_back(r.param("pn"));
    return out;
  }
  void expectBusyServerOnce() {
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(hud && ui::ProgressHUD::isVisible());
    EXPECT_EQ(hud->status(), "服务器繁忙");
    EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Error);
    EXPECT_EQ(hud->maskType(), ui::ProgressHUDMaskType::Dark);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    runFor(6);
    settle();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once a load";
  }

  void tapRetry() {
    auto outcome = headless->tapText(QVLoadFailure::kRetryText);
    ASSERT_TRUE(outcome) << outcome.why;
    runFor(0.5);
    settle();
  }

  std::shared_ptr<ui::TableViewController> list;
};

class PagedListFailedLoadTest : public PagedListHost,
                                public ::testing::WithParamInterface<std::tuple<PagedList, FaultyReply>> {
 protected:
  const PagedList& screen() const override { return std::get<0>(GetParam()); }
  void serveFault() { serveFaulty(server, "GET", screen().path, std::get<1>(GetParam()), ResultKind::Array); }
};

class PagedListRefusalTest : public PagedListHost, public ::testing::WithParamInterface<PagedList> {
 protected:
  const PagedList& screen() const override { return GetParam(); }
};

TEST_P(PagedListFailedLoadTest, AFailedFirstPageSaysSoAndLeavesNoEndOfTheList) {
  serveFault();
  open();
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(footer()->isHidden());
  EXPECT_NE(footer()->state(), ui::RefreshState::NoMoreData);
  expectBusyServerOnce();

  ASSERT_TRUE(QVLoadFailure::retryView(*list->tableView()));
  serveRows(0, 4);
  tapRetry();
  EXPECT_EQ(rows(), 4);
  EXPECT_FALSE(QVLoadFailure::retryView(*list->tableView()));
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "0"}));
}

TEST_P(PagedListFailedLoadTest, AFailedNextPageKeepsTheRowsAndIsAskedForAgain) {
  serveRows(0, 10);
  open();
  ASSERT_EQ(rows(), 10);

  serveFault();
  loadMore();
  EXPECT_EQ(rows(), 10);
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  expectBusyServerOnce();

  serveRows(10, 3);
  loadMore();
  EXPECT_EQ(rows(), 13);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "1"}));
}

// A refusal is a failed page too, in the server's words: on the first page and on a later one.
TEST_P(PagedListRefusalTest, ARefusalSaysTheServersWordsAndIsAskedForAgain) {
  const json refusal = {{"status", 500001}, {"msg", "系统维护中"}};
  server.on("GET", screen().path, refusal);
  open();
  EXPECT_EQ(rows(), 0);
  auto hud = ui::ProgressHUD::current();
  ASSERT_TRUE(hud && ui::ProgressHUD::isVisible());
  EXPECT_EQ(hud->status(), "系统维护中");
  ASSERT_TRUE(headless->findText("系统维护中"));
  ui::ProgressHUD::dismiss();
  runFor(1);
  EXPECT_TRUE(headless->findText("系统维护中")) << "the empty list keeps saying it";

  serveRows(0, 10);
  tapRetry();
  ASSERT_EQ(rows(), 10);

  server.on("GET", screen().path, refusal);
  loadMore();
  EXPECT_EQ(rows(), 10);
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(ui::ProgressHUD::current()->status(), "系统维护中");
  EXPECT_FALSE(QVLoadFailure::retryView(*list->tableView())) << "rows shown: nothing to retry in their place";
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "0", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Lists, PagedListRefusalTest, ::testing::ValuesIn(pagedLists()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Faults, PagedListFailedLoadTest,
                         ::testing::Combine(::testing::ValuesIn(pagedLists()),
                                            ::testing::ValuesIn(faultyReplies())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
