// The tasks home under faulty task replies: a failed load is no empty task list. The home says
// nothing about failures; it keeps its rows, banners and sign state and never shows the
// placeholder of a user without tasks.
#include "FaultyReplies.h"
#include "TaskHomeTestSupport.h"
#include "widgets/BannerCarousel.h"

namespace {

using nlohmann::json;

class TaskHomeFailedLoadTest : public TaskHomeTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  bool placeholderShown() const { return home->taskTableView->tableFooterView() == home->bottomView; }
  int rows() const { return home->taskTableView->numberOfRowsInSection(0); }
  void serveFault() { serveFaulty(server, "GET", kTasks, GetParam(), ResultKind::Object); }
};

TEST_P(TaskHomeFailedLoadTest, AFailedFirstLoadIsNoEmptyTaskList) {
  serveFault();
  showHomeAndSettle();
  EXPECT_FALSE(placeholderShown());
  EXPECT_FALSE(headless->findText("您还没有领取任务哦~"));
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
}

TEST_P(TaskHomeFailedLoadTest, AFailedReloadKeepsTheRowsBannersAndSignState) {
  const json banners = json::array({{{"i", "/b/1.png"}, {"u", "http://x/1"}}});
  server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路"), task(1003, 100301, "一日三餐")},
                                          sign(1, 5, 12), banners)));
  showHomeAndSettle();
  ASSERT_EQ(rows(), 2);

  serveFault();
  reappear();
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(home->taskUserArray.size(), 2u);
  EXPECT_FALSE(placeholderShown());
  EXPECT_FALSE(headless->findText("您还没有领取任务哦~"));
  EXPECT_EQ(home->scrollArray.size(), 1u);
  EXPECT_EQ(signText(), "明日+12");
  EXPECT_FALSE(ui::ProgressHUD::isVisible());

  // Whatever failed, the next good reply of no tasks still shows the placeholder.
  server.setFault("GET", kTasks, FixtureServer::Fault::None);
  server.on("GET", kTasks, ok(tasksResult({})));
  reappear();
  EXPECT_TRUE(placeholderShown());
  EXPECT_TRUE(headless->findText("您还没有领取任务哦~"));
}

INSTANTIATE_TEST_SUITE_P(Faults, TaskHomeFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
