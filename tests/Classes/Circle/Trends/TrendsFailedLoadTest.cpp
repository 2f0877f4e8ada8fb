// A poster's trends page under faulty circle replies: a failed load is not a user without posts.
// The page keeps its header alone and says "您的网络不给力" once, never "…还没有发布过健康动态 ~";
// the same words over "点击重试" under the header, tapped, ask again.
#include "Circle/Trends/QVMyTrendsController.h"
#include "Circle/Trends/QVMyTrendsHeaderView.h"
#include "Core/QVLoadFailure.h"
#include "FaultyReplies.h"
#include "TrendsTestSupport.h"
#include "ui/NavigationController.h"

namespace {

// Runs each test once per faulty reply to the circle-list request.
class TrendsFailedLoadTest : public TrendsTest, public ::testing::WithParamInterface<FaultyReply> {};

TEST_P(TrendsFailedLoadTest, TheHeaderStaysAloneWithTheFailureAndNoEmptyView) {
  serveFaulty(server, "GET", cw::kCircleMinePath, GetParam(), ResultKind::Array);
  // Both the signed-in user and another user are checked because the no-posts text differs between
  // the two.
  for (int64_t userid : {cw::kMyUserId, int64_t(21)}) {
    SCOPED_TRACE(userid);
    auto page = std::make_shared<QVMyTrendsController>();
    page->setUserid(userid);
    page->setPn("用户21");
    nav->pushViewController(page, false);
    settle();
    EXPECT_EQ(hudText(), "您的网络不给力");
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
    EXPECT_FALSE(page->emptyView());
    // Neither form of the no-posts text may appear when the load failed.
    EXPECT_FALSE(headless->findText("您还没有发布过健康动态 ~"));
    EXPECT_FALSE(headless->findText("TA还没有发布过健康动态 ~"));
    // The header stays in the view hierarchy with no circle tabs below it.
    EXPECT_TRUE(page->headerView()->superview());
    EXPECT_TRUE(page->childViewControllers().empty()) << "no circle tabs";
    // After six seconds the error HUD has timed out, and it must not reappear on later settles.
    runFor(6);
    settle();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once an appearance";
    // Popping makes each user's iteration push a fresh page.
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_P(TrendsFailedLoadTest, ATapUnderTheHeaderAsksAgain) {
  serveFaulty(server, "GET", cw::kCircleMinePath, GetParam(), ResultKind::Array);
  auto page = std::make_shared<QVMyTrendsController>();
  page->setUserid(21);
  page->setPn("用户21");
  nav->pushViewController(page, false);
  settle();
  runFor(6);
  settle();
  // After the HUD times out, the failure text and the retry text stay under the header.
  ASSERT_EQ(retryTexts(), (std::vector<std::string>{"您的网络不给力", QVLoadFailure::kRetryText}));

  // Clearing the fault and serving a real circle list lets the retry succeed.
  server.setFault("GET", cw::kCircleMinePath, FixtureServer::Fault::None);
  server.on("GET", cw::kCircleMinePath, cw::userCircles());
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settle();
  // Two requests: the failed first load and the retry.
  EXPECT_EQ(server.count("GET", cw::kCircleMinePath), 2u);
  EXPECT_FALSE(page->childViewControllers().empty()) << "the circle tabs came";
  EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText));
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

TEST_F(TrendsTest, ARefusedCircleListSaysTheServersWordAndATapAsksAgain) {
  server.on("GET", cw::kCircleMinePath, cw::refused("用户不存在"));
  auto page = std::make_shared<QVMyTrendsController>();
  page->setUserid(21);
  nav->pushViewController(page, false);
  settle();
  // A refusal shows the server's own message instead of the generic failure text.
  EXPECT_EQ(hudText(), "用户不存在");
  runFor(6);
  EXPECT_EQ(retryTexts(), (std::vector<std::string>{"用户不存在", QVLoadFailure::kRetryText}));
  server.on("GET", cw::kCircleMinePath, cw::userCircles());
  ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
  settle();
  EXPECT_FALSE(page->childViewControllers().empty());
}

// Each faulty reply becomes one instance, named by faultyReplyName.
INSTANTIATE_TEST_SUITE_P(Faults, TrendsFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
