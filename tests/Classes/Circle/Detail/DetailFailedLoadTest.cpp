// The post detail page and the praisers list under faulty replies: a failed load empties no list
// and ends no paging. The detail page says "网络不给力..." as it does for a dropped connection, and
// a page left without lists keeps saying it over "点击重试"; so does the praisers list.
#include "Circle/Detail/QVPraiseController.h"
#include "Core/QVLoadFailure.h"
#include "DetailTestSupport.h"
#include "FaultyReplies.h"

namespace {

// Each test runs once for every reply that faultyReplies() yields, and faultyReplyName names each
// run. So one test body covers every kind of broken answer.
class DetailFailedLoadTest : public DetailTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  // Checks the failure message, lets it go and then lets all network work finish. If a retry or a
  // late reply showed a second message, the last check would fail, so each failed load must be
  // reported exactly once.
  void expectFailureSaidOnce() {
    EXPECT_EQ(hudText(), "网络不给力...");
    EXPECT_TRUE(hudIsError());
    clearMessage();
    // Settling here gives a late reply or an automatic retry the chance to raise a second message
    // before visibility is checked.
    settleNetwork();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once a load";
  }
};

TEST_P(DetailFailedLoadTest, AFailedFirstPageKeepsTheCommentsAndPraisers) {
  serveFaulty(server, "GET", cw::kDetailLessPath, GetParam(), ResultKind::Object);
  auto page = open();
  EXPECT_TRUE(page->comtArray().empty());
  expectFailureSaidOnce();
  // A page that got no lists shows the failure text above the retry text, in that order.
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"网络不给力...", QVLoadFailure::kRetryText}));

  // A tap under the post asks again, in place.
  server.setFault("GET", cw::kDetailLessPath, FixtureServer::Fault::None);
  // Both settings are reset, because the fault and the canned reply are set separately on the
  // server.
  server.on("GET", cw::kDetailLessPath, cw::detailLess());
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settleNetwork();
  // Two requests in all: the failed one from open() and the one the tap made. The tap reloads this
  // same page rather than opening a new one.
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 2u);
  ASSERT_EQ(page->comtArray().size(), 3u);
  EXPECT_EQ(tableOf(*page)->numberOfRowsInSection(1), 3);
  EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText));
  // The first page breaks again once the lists exist. This checks that a failed refresh, as after
  // sending a comment, leaves both lists and the footer in place.
  serveFaulty(server, "GET", cw::kDetailLessPath, GetParam(), ResultKind::Object);
  page->getNewCommentData();  // as after a comment was sent
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 3u);
  EXPECT_EQ(page->praiseArray().size(), 3u);
  EXPECT_FALSE(page->footer()->isHidden());
  expectFailureSaidOnce();
  EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText)) << "the lists it shows stay";
}

// A refusal is one fixed reply rather than a kind of fault, so this fixture takes no parameter.
class DetailRefusedLoadTest : public DetailTest {};

TEST_F(DetailRefusedLoadTest, AFirstPageRefusalSaysTheServersWordAndATapAsksAgain) {
  // The server's own reason replaces the generic network text, both in the message and above the
  // retry text.
  server.on("GET", cw::kDetailLessPath, cw::refused("帖子已删除"));
  auto page = open();
  EXPECT_EQ(hudText(), "帖子已删除");
  EXPECT_TRUE(hudIsError());
  EXPECT_TRUE(page->comtArray().empty());
  clearMessage();
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"帖子已删除", QVLoadFailure::kRetryText}));
  server.on("GET", cw::kDetailLessPath, cw::detailLess());
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 3u);
}

TEST_P(DetailFailedLoadTest, AFailedCommentPageIsNoEndOfTheList) {
  // Ten comments make a full page, so the footer stays idle and may ask for more.
  server.on("GET", cw::kDetailLessPath, cw::detailLess(10, 3));
  auto page = open();
  ASSERT_EQ(page->comtArray().size(), 10u);
  serveFaulty(server, "GET", cw::kCommentPath, GetParam(), ResultKind::Array);
  reachEnd(page->footer());
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 10u);
  EXPECT_EQ(page->footer()->state(), ui::RefreshState::Idle);
  // A failed page is not counted, so lastPageAsked stays 0 and the next pull asks for the same
  // page.
  EXPECT_EQ(page->lastPageAsked(), 0) << "the same page is asked again";
  expectFailureSaidOnce();
}

TEST_P(DetailFailedLoadTest, APraisersPageThatFailsIsNoEndOfTheListAndSaysSo) {
  auto list = std::make_shared<QVPraiseController>();
  list->setMid(101);
  // The praisers list is pushed on its own, without a detail page. runFor covers the push
  // animation, and settleNetwork lets its first three praisers arrive.
  nav->pushViewController(list, false);
  runFor(0.5);
  settleNetwork();
  ASSERT_EQ(list->praiseArray().size(), 3u);

  serveFaulty(server, "GET", cw::kPraisePath, GetParam(), ResultKind::Array);
  auto* footer = ui::RefreshFooter::of(*list->tableView());
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
  expectFailureSaidOnce();
  // The failed page number is read back from the request itself rather than assumed.
  const std::string failedPage = server.lastRequest("GET", cw::kPraisePath)->param("pn");
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(server.lastRequest("GET", cw::kPraisePath)->param("pn"), failedPage) << "the same page is asked again";
}

TEST_P(DetailFailedLoadTest, AFailedFirstPraisersPageSaysSoAndATapAsksAgain) {
  // The fault is installed before the push, so the very first praisers page fails.
  serveFaulty(server, "GET", cw::kPraisePath, GetParam(), ResultKind::Array);
  auto list = std::make_shared<QVPraiseController>();
  list->setMid(101);
  nav->pushViewController(list, false);
  runFor(0.5);
  settleNetwork();
  EXPECT_TRUE(list->praiseArray().empty());
  expectFailureSaidOnce();
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"网络不给力...", QVLoadFailure::kRetryText}));

  server.setFault("GET", cw::kPraisePath, FixtureServer::Fault::None);
  server.on("GET", cw::kPraisePath, cw::praisePage(0, 3));
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settleNetwork();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText));
}

INSTANTIATE_TEST_SUITE_P(Faults, DetailFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
