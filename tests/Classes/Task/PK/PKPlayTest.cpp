#include "QVPkBgView.h"
#include "QVTaskDetailController.h"

#include "../Pages/SportPageTestSupport.h"

namespace {

using namespace sportpage;

// The sport page's PK button: the join rules of each task, then the arena's cover and overlay.
using PKPlayTest = SportPageTest;

TEST_F(PKPlayTest, JoinRulesByTask) {
  struct Case {
    int task;
    Json days;
    const char* refusal;  // "" joins
    const char* title;
  } cases[] = {
      {kTaskIdWalkSteps, {{"20260107", day(499)}}, "至少要500步才可以参加哦～", ""},
      {kTaskIdWalkSteps, {{"20260107", day(500)}}, "", QVPkBgView::kDefaultTitle},
      {kTaskIdRunning, {{"20260107", day(4)}}, "至少要跑步5分钟才可以参加哦～", ""},
      {kTaskIdRunning, {{"20260107", day(5)}}, "", "跑步竞技场"},
      {kTaskIdRiding, {{"20260105", day(29)}}, "本周骑行至少30分钟才可以参加哦～", ""},
      {kTaskIdRiding, {{"20260105", day(30)}}, "", "骑行竞技场"},
  };
  svc::Pedometer::setAvailable(false);  // walking's records come from the reply alone
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.task) + " " + fnd::compactJson(c.days));
    dayRecords(c.days);
    open(task(c.task), std::vector{source(1000000, "手机", c.task)});
    if (c.task == kTaskIdWalkSteps) reload();
    server.clearRequests();
    ASSERT_TRUE(headless->tapIdentifier("pkBtn"));
    runFor(0.1);
    headless->settle();
    const bool joined = page->pkBgView && page->pkBgView->superview();
    EXPECT_EQ(joined, *c.refusal == '\0');
    if (joined) {
      EXPECT_EQ(page->pkBgView->title(), c.title);
      EXPECT_TRUE(page->coverView && page->coverView->superview() == window.get());
      ASSERT_TRUE(headless->tap({10, 10}));
      headless->settle();
      EXPECT_FALSE(page->pkBgView->superview()) << "a tap on the cover closes the arena";
    } else {
      EXPECT_TRUE(headless->findText(c.refusal));
    }
    settle();
    EXPECT_TRUE(server.requests().empty()) << "no arena requests yet";
    runFor(2);
  }
}

TEST_F(PKPlayTest, RidingBeforeItsFirstMondayJoinsWithoutATest) {
  saveAccount("20260106080000");  // a Tuesday: no Monday in the history yet
  open(task(kTaskIdRiding), std::vector{source(1000000, "手机", kTaskIdRiding)});
  ASSERT_TRUE(page->mondayArray.empty());
  ASSERT_TRUE(headless->tapIdentifier("pkBtn"));
  headless->settle();
  ASSERT_TRUE(page->pkBgView && page->pkBgView->superview());
  EXPECT_EQ(page->pkBgView->title(), "骑行竞技场");
}

}  // namespace
