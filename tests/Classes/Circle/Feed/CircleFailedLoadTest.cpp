// The circle tab and its feeds under faulty replies: a failed load is no empty list, says
// "您的网络不给力" once and can be tried again in place. The circle list keeps saying it over
// "点击重试" and is asked again on a tap or the next appearance; a feed keeps its posts, a pull asks again,
// and a failed next page is no end of the list.
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/QVHealthCircleController.h"
#include "Core/QVLoadFailure.h"
#include "FaultyReplies.h"
#include "FeedTestSupport.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "widgets/PullToRefresh.h"

namespace {

class CircleFailedLoadTest : public FeedTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  static std::size_t titleButtons(QVHealthCircleController& circle) {
    std::size_t n = 0;
    if (auto* bar = circle.view()->viewWithIdentifier("titlesScrollView"))
      for (const auto& v : bar->subviews()) n += dynamic_cast<ui::Button*>(v.get()) != nullptr;
    return n;
  }
  // Lets a shown message go, then whatever the appearance still had on its way.
  void clearMessage() {
    runFor(6);
    settle();
  }
  // The user pulls the list down past its header and lets go.
  void pullDown(QVHealthBasicController& feed) {
    auto table = feed.tableView();
    const ui::Rect area = table->convertRectTo(table->bounds(), nullptr);
    ASSERT_TRUE(headless->swipe({area.midX(), area.midY() - 150}, {area.midX(), area.midY() + 150}, 1, 30));
    settle();
  }
};

// A refusal of either load says the server's word.
class CircleRefusedLoadTest : public FeedTest {};

TEST_F(CircleRefusedLoadTest, TheCircleListAndAFeedSayTheServersWord) {
  server.on("GET", cw::kCirclePath, cw::refused("圈子维护中"));
  auto circle = std::make_shared<QVHealthCircleController>();
  push(circle);
  EXPECT_EQ(hudText(), "圈子维护中");
  runFor(6);
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"圈子维护中", QVLoadFailure::kRetryText}));

  server.on("GET", cw::kFeedPath, cw::refused("服务器繁忙，请稍后再试"));
  auto feed = std::make_shared<QVHealthBasicController>();
  feed->setCid(1);
  push(feed);
  EXPECT_EQ(hudText(), "服务器繁忙，请稍后再试");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 0);
}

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
  EXPECT_EQ(server.count("GET", cw::kFeedPath), 0u) << "no feed for a circle nobody named";
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"您的网络不给力", QVLoadFailure::kRetryText}));

  // A tap on the empty screen asks again; while it fails the screen stays as it was.
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settle();
  EXPECT_EQ(server.count("GET", cw::kCirclePath), 2u);
  EXPECT_EQ(hudText(), "您的网络不给力");
  clearMessage();
  EXPECT_TRUE(headless->findText(QVLoadFailure::kRetryText));

  server.setFault("GET", cw::kCirclePath, FixtureServer::Fault::None);
  server.on("GET", cw::kCirclePath, cw::circles());
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settle();
  EXPECT_EQ(server.count("GET", cw::kCirclePath), 3u);
  EXPECT_EQ(titleButtons(*circle), 4u);
  EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText));
  ASSERT_FALSE(circle->childViewControllers().empty());
  auto feed = std::dynamic_pointer_cast<QVHealthBasicController>(circle->childViewControllers()[0]);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
}

TEST_P(CircleFailedLoadTest, AFailedFirstFeedPageSaysSoAndAPullLoadsIt) {
  serveFaulty(server, "GET", cw::kFeedPath, GetParam(), ResultKind::Array);
  auto feed = std::make_shared<QVHealthBasicController>();
  feed->setCid(1);
  push(feed);
  EXPECT_EQ(hudText(), "您的网络不给力");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 0);
  auto* header = ui::RefreshHeader::of(*feed->tableView());
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_EQ(header->lastUpdatedTime(), 0) << "nothing was refreshed";
  clearMessage();
  EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once a load";

  serveFeeds();
  const std::size_t asked = server.count("GET", cw::kFeedPath);
  pullDown(*feed);
  EXPECT_EQ(server.count("GET", cw::kFeedPath), asked + 1) << "the pull asks";
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_GT(header->lastUpdatedTime(), 0);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

TEST_P(CircleFailedLoadTest, APullOnALoadedFeedThatFailsSaysSo) {
  auto feed = std::make_shared<QVHealthBasicController>();
  feed->setCid(1);
  push(feed);
  ASSERT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  auto* header = ui::RefreshHeader::of(*feed->tableView());
  const double updated = header->lastUpdatedTime();
  ASSERT_GT(updated, 0);
  runFor(120);

  serveFaulty(server, "GET", cw::kFeedPath, GetParam(), ResultKind::Array);
  pullDown(*feed);
  EXPECT_EQ(hudText(), "您的网络不给力");
  EXPECT_TRUE(hudIsError());
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_EQ(header->lastUpdatedTime(), updated) << "a failed pull is no fresh list";
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
}

TEST_P(CircleFailedLoadTest, AFeedKeepsItsPostsAndAFailedNextPageIsNoEndOfTheList) {
  auto feed = std::make_shared<QVHealthBasicController>();
  feed->setCid(1);
  push(feed);
  ASSERT_EQ(feed->circleMsgArray().size(), 10u);
  auto* header = ui::RefreshHeader::of(*feed->tableView());
  auto* footer = ui::RefreshFooter::of(*feed->tableView());

  serveFaulty(server, "GET", cw::kFeedPath, GetParam(), ResultKind::Array);
  header->beginRefreshing();
  settle();
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(header->isRefreshing());

  ASSERT_FALSE(footer->isHidden());
  ASSERT_EQ(footer->state(), ui::RefreshState::Idle);
  footer->beginRefreshing();
  settle();
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle) << "a failed page is no end of the list";
  EXPECT_EQ(hudText(), "您的网络不给力");
}

INSTANTIATE_TEST_SUITE_P(Faults, CircleFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
