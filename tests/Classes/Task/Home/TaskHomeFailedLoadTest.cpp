// The tasks home under faulty task replies: a failed load is no empty task list. The home says
// "网络不给力" (a refusal its msg), keeps its rows, banners and sign state and never shows the
// placeholder of a user without tasks; knowing nothing yet, it shows no sign-in reward and a tap
// on its empty list loads again.
#include "Core/QVLoadFailure.h"
#include "ViewLookup.h"
#include "FaultyReplies.h"
#include "TaskHomeTestSupport.h"
#include "widgets/BannerCarousel.h"

namespace {

using nlohmann::json;

class TaskHomeFailedLoadTest : public TaskHomeTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  int rows() const { return taskTable()->numberOfRowsInSection(0); }
  void serveFault() { serveFaulty(server, "GET", kTasks, GetParam(), ResultKind::Object); }
  bool retryOffered() const { return QVLoadFailure::retryView(*taskTable()) != nullptr; }
  void tapRetryAndSeeTheTasks() {
    server.setFault("GET", kTasks, FixtureServer::Fault::None);
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(0, 7, 12))));
    const auto asked = server.requests("GET", kTasks).size();
    ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
    runFor(0.5);
    settleNetwork();
    headless->settle();
    EXPECT_EQ(server.requests("GET", kTasks).size(), asked + 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(retryOffered());
    EXPECT_EQ(signText(), "签到+7");
    EXPECT_TRUE(signOpen());
  }
};

TEST_P(TaskHomeFailedLoadTest, AFailedFirstLoadIsNoEmptyTaskList) {
  serveFault();
  showHomeAndSettle();
  EXPECT_FALSE(placeholderShown());
  EXPECT_FALSE(headless->findText("您还没有领取任务哦~"));
  EXPECT_EQ(rows(), 0);
  expectSaid("网络不给力");
  EXPECT_EQ(signText(), "") << "no sign-in reward it does not know";
  EXPECT_FALSE(signOpen());
  ASSERT_TRUE(retryOffered());
  tapRetryAndSeeTheTasks();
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
  EXPECT_EQ(home->taskUserArray().size(), 2u);
  EXPECT_FALSE(placeholderShown());
  EXPECT_FALSE(headless->findText("您还没有领取任务哦~"));
  EXPECT_EQ(viewNamed<ui::BannerCarousel>(*home, "topScrollview")->imageURLs().size(), 1u);
  EXPECT_EQ(signText(), "明日+12");
  expectSaid("网络不给力");
  EXPECT_FALSE(retryOffered()) << "the rows stay in its place";

  // Whatever failed, the next good reply of no tasks still shows the placeholder.
  server.setFault("GET", kTasks, FixtureServer::Fault::None);
  server.on("GET", kTasks, ok(tasksResult({})));
  reappear();
  EXPECT_TRUE(placeholderShown());
  EXPECT_TRUE(headless->findText("您还没有领取任务哦~"));
}

class TaskHomeRefusalTest : public TaskHomeFailedLoadTest {};

TEST_F(TaskHomeRefusalTest, ARefusedFirstLoadSaysTheServersWords) {
  server.on("GET", kTasks, nlohmann::json{{"status", 500001}, {"msg", "系统维护中"}});
  showHomeAndSettle();
  EXPECT_EQ(rows(), 0);
  expectSaid("系统维护中");
  EXPECT_TRUE(headless->findText("系统维护中")) << "the empty list keeps saying it";
  tapRetryAndSeeTheTasks();
}

INSTANTIATE_TEST_SUITE_P(Faults, TaskHomeFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace
