// The circle tab and its feeds under faulty replies: a failed load is no empty list. The circle
// list says "您的网络不给力" once and is asked again on the next appearance; a feed keeps its
// posts without a word and a failed next page is no end of the list.
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/QVHealthCircleController.h"
#include "FaultyReplies.h"
#include "FeedTestSupport.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "widgets/PullToRefresh.h"

namespace {

class CircleFailedLoadTest : public FeedTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  static std::size_t titleButtons(const QVHealthCircleController& circle) {
    std::size_t n = 0;
    if (circle.titlesScrollView)
      for (const auto& v : circle.titlesScrollView->subviews()) n += dynamic_cast<ui::Button*>(v.get()) != nullptr;
    return n;
  }
  // Lets a shown message go, then whatever the appearance still had on its way.
  void clearMessage() {
    runFor(6);
    settle();
  }
};

TEST_P(CircleFailedLoadTest, TheCircleListSaysSoOnceAndAsksAgainOnTheNextAppearance) {
  serveFaulty(server, "GET", cw::kCirclePath, GetParam(), ResultKind::Array);
  auto circle = std::make_shared<QVHealthCircleController>();
  push(circle);
  EXPECT_EQ(hudText(), "您的网络不给力");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(titleButtons(*circle), 0u);
  clearMessage();
  EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once an appearance";
  EXPECT_EQ(server.count("GET", cw::kCirclePath), 1u);

  server.setFault("GET", cw::kCirclePath, FixtureServer::Fault::None);
  server.on("GET", cw::kCirclePath, cw::circles());
  push(std::make_shared<ui::ViewController>());
  nav->popViewController(false);
  settle();
  EXPECT_EQ(server.count("GET", cw::kCirclePath), 2u);
  EXPECT_EQ(titleButtons(*circle), 4u);
}

TEST_P(CircleFailedLoadTest, AFeedKeepsItsPostsAndAFailedNextPageIsNoEndOfTheList) {
  auto feed = std::make_shared<QVHealthBasicController>();
  feed->setCid(1);
  push(feed);
  ASSERT_EQ(feed->circleMsgArray.size(), 10u);
  auto* header = ui::RefreshHeader::of(*feed->tableView());
  auto* footer = ui::RefreshFooter::of(*feed->tableView());

  serveFaulty(server, "GET", cw::kFeedPath, GetParam(), ResultKind::Array);
  header->beginRefreshing();
  settle();
  EXPECT_EQ(feed->circleMsgArray.size(), 10u);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(header->isRefreshing());

  ASSERT_FALSE(footer->isHidden());
  ASSERT_EQ(footer->state(), ui::RefreshState::Idle);
  footer->beginRefreshing();
  settle();
  EXPECT_EQ(feed->circleMsgArray.size(), 10u);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle) << "a failed page is no end of the list";
  EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "the feed says nothing about failures";
}

INSTANTIATE_TEST_SUITE_P(Faults, CircleFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
