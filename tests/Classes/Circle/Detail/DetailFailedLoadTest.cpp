// The post detail page and the praisers list under faulty replies: a failed load empties no list
// and ends no paging. The detail page says "网络不给力..." as it does for a dropped connection;
// the praisers list says nothing.
#include "Circle/Detail/QVPraiseController.h"
#include "DetailTestSupport.h"
#include "FaultyReplies.h"

namespace {

class DetailFailedLoadTest : public DetailTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  void expectFailureSaidOnce() {
    EXPECT_EQ(hudText(), "网络不给力...");
    EXPECT_TRUE(hudIsError());
    clearMessage();
    settleNetwork();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once a load";
  }
};

TEST_P(DetailFailedLoadTest, AFailedFirstPageKeepsTheCommentsAndPraisers) {
  serveFaulty(server, "GET", cw::kDetailLessPath, GetParam(), ResultKind::Object);
  auto fresh = open();
  EXPECT_TRUE(fresh->comtArray.empty());
  expectFailureSaidOnce();
  nav->popToRootViewController(false);
  settleNetwork();

  server.setFault("GET", cw::kDetailLessPath, FixtureServer::Fault::None);
  server.on("GET", cw::kDetailLessPath, cw::detailLess());
  auto page = open();
  ASSERT_EQ(page->comtArray.size(), 3u);
  serveFaulty(server, "GET", cw::kDetailLessPath, GetParam(), ResultKind::Object);
  page->getNewCommentData();  // as after a comment was sent
  settleNetwork();
  EXPECT_EQ(page->comtArray.size(), 3u);
  EXPECT_EQ(page->praiseArray.size(), 3u);
  EXPECT_FALSE(page->footer()->isHidden());
  expectFailureSaidOnce();
}

TEST_P(DetailFailedLoadTest, AFailedCommentPageIsNoEndOfTheList) {
  auto page = open();
  ASSERT_EQ(page->comtArray.size(), 3u);
  serveFaulty(server, "GET", cw::kCommentPath, GetParam(), ResultKind::Array);
  reachEnd(page->footer());
  settleNetwork();
  EXPECT_EQ(page->comtArray.size(), 3u);
  EXPECT_EQ(page->footer()->state(), ui::RefreshState::Idle);
  EXPECT_EQ(page->page, 0) << "the same page is asked again";
  expectFailureSaidOnce();
}

TEST_P(DetailFailedLoadTest, APraisersPageThatFailsIsNoEndOfTheListAndSaysNothing) {
  auto list = std::make_shared<QVPraiseController>();
  list->setMid(101);
  nav->pushViewController(list, false);
  runFor(0.5);
  settleNetwork();
  ASSERT_EQ(list->praiseArray.size(), 3u);

  serveFaulty(server, "GET", cw::kPraisePath, GetParam(), ResultKind::Array);
  auto* footer = ui::RefreshFooter::of(*list->tableView());
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
  EXPECT_EQ(list->page, 0);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

INSTANTIATE_TEST_SUITE_P(Faults, DetailFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
