// The partner list under faulty replies: a failed load says "网络不给力" once, as a dropped
// connection does, and leaves the groups the table showed.
#include "FaultyReplies.h"
#include "PartnerTestSupport.h"
#include "widgets/GifIndicator.h"

namespace {

class DeviceListFailedLoadTest : public PartnerDeviceTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  void expectFailureSaidOnce() {
    EXPECT_EQ(hudText(), "网络不给力");
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_EQ(hudStyle(), ui::ProgressHUDStyle::Error);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    clearMessage();
    settleNetwork();
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "once a load";
  }
};

TEST_P(DeviceListFailedLoadTest, AFailedLoadSaysSoAndKeepsTheGroups) {
  auto list = openList();
  ASSERT_EQ(table(*list).numberOfSections(), 3);

  serveFaulty(server, "GET", kListPath, GetParam(), ResultKind::Array);
  list->loadData();
  ASSERT_TRUE(server.waitForRequests("GET", kListPath, 2));
  settleNetwork();
  EXPECT_EQ(table(*list).numberOfSections(), 3);
  expectFailureSaidOnce();
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceListFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
