// A poster's trends page under faulty circle replies: a failed load is not a user without posts.
// The page keeps its header alone and says "您的网络不给力" once, never "…还没有发布过健康动态 ~".
#include "Circle/Trends/QVMyTrendsController.h"
#include "Circle/Trends/QVMyTrendsHeaderView.h"
#include "FaultyReplies.h"
#include "TrendsTestSupport.h"
#include "ui/NavigationController.h"

namespace {

class TrendsFailedLoadTest : public TrendsTest, public ::testing::WithParamInterface<FaultyReply> {};

TEST_P(TrendsFailedLoadTest, TheHeaderStaysAloneWithTheFailureAndNoEmptyView) {
  serveFaulty(server, "GET", cw::kCircleMinePath, GetParam(), ResultKind::Array);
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
    EXPECT_FALSE(headless->findText("您还没有发布过健康动态 ~"));
    EXPECT_FALSE(headless->findText("TA还没有发布过健康动态 ~"));
    EXPECT_TRUE(page->headerView()->superview());
    EXPECT_TRUE(page->childViewControllers().empty()) << "no circle tabs";
    runFor(6);
    settle();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once an appearance";
    nav->popToRootViewController(false);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TrendsFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
