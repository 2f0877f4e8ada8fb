/*
 * Tests the riding task page. SetUp builds the task model and stubs the target-group GET with
 * three groups. `open` pushes a fresh page and waits for that first reply, so every check sees the
 * loaded groups. The tests cover the request parameters, the layout of the tip view and the ring,
 * a target sheet that opens only when several groups loaded, a reminder bar tied to the page's
 * visibility, controls that do nothing, and the date strip.
 */
#include "Task/Pages/QVRideController.h"

#include "../Remind/RemindScreenTestSupport.h"
#include "ViewLookup.h"

#include "Task/Library/QVGetTaskController.h"
#include "Task/Pages/QVStepsChartCell.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace {

constexpr const char* kTargetPath = "/rest/3.0/task/target/";
using Fault = FixtureServer::Fault;

class QVRideControllerTest : public RemindScreenTest {
 protected:
  void SetUp() override {
    RemindScreenTest::SetUp();
    riding.task_id = 3004;
    riding.target_id = 300402;
    riding.task_name = "骑行";
    riding.target_desc = "每周骑行120分钟";
    riding.target_group_id = 12;
    riding.last_days = 3;
    riding.coin = 40;
    // Three groups by default, so the reset button opens the sheet unless a case replaces the
    // reply.
    server.on("GET", kTargetPath, envelope(groups(3)));
  }
  void TearDown() override {
    // Drops the fixture's page before the base teardown runs.
    page.reset();
    RemindScreenTest::TearDown();
  }

  // `n` groups of two targets each.
  static nlohmann::json groups(int n) {
    // Yields a "groups" array of gid/gname and "targets" keyed by the gid as a string. For
    // example, group 2 holds targets 300402 and 300412.
    nlohmann::json result = {{"groups", nlohmann::json::array()}, {"targets", nlohmann::json::object()}};
    for (int g = 1; g <= n; ++g) {
      result["groups"].push_back({{"gid", g}, {"gname", "第" + std::to_string(g) + "组"}});
      result["targets"][std::to_string(g)] = nlohmann::json::array(
          {{{"task_id", 3004}, {"target_id", 300400 + g}, {"target_desc", "每周骑行60分钟"}, {"coin", 20}},
           {{"task_id", 3004}, {"target_id", 300410 + g}, {"target_desc", "每周骑行120分钟"}, {"coin", 40}}});
    }
    return result;
  }
  void open() {
    page = std::make_shared<QVRideController>();
    page->setRideTaskUserModel(riding);
    push(page);
    // Waits for the first reply to the target GET, so the tests see the page after loading.
    awaitReply("GET", kTargetPath, 1);
  }
  // The target sheet on the key window, found by its identifier.
  QVTargetSheetView* sheet() { return viewNamed<QVTargetSheetView>(*window, "resetTargetCoverView"); }
  bool sheetShows() { return sheet() != nullptr; }
  // The bar counts as shown only while it sits in the fixture's window, not merely because it
  // exists.
  bool barShows() { return page->setRemindBtn() && page->setRemindBtn()->window() == window.get(); }

  QVTaskUserModel riding;
  std::shared_ptr<QVRideController> page;
};

TEST_F(QVRideControllerTest, LoadsTheTargetGroupsAndLaysOutTheTaskWithARingAtItsPlace) {
  open();
  auto get = server.lastRequest("GET", kTargetPath);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->param("task_id"), "3004");
  EXPECT_EQ(get->param("target_group_id"), "12");
  EXPECT_EQ(get->param("token"), "tokR");

  EXPECT_EQ(page->title(), "骑行");
  auto& ride = *page->rideTipView();
  EXPECT_EQ(viewNamed<ui::Label>(ride, "tipLabel")->text(), "来自任务:骑行(" + riding.taskTopInfoStr() + ")");
  EXPECT_EQ(viewNamed<ui::Label>(ride, "resetTargetLabel")->text(), "每周骑行120分钟");
  EXPECT_EQ(viewNamed<ui::Label>(ride, "rewardLabel")->text(), "暂无数据");
  auto& strip = *page->rideBottomView();
  EXPECT_EQ(strip.frame().y(), 158 + 7);
  EXPECT_EQ(strip.rideDataSourceLabel->text(), "数据来源：");
  // The ring's arcs were made for its final size.
  EXPECT_EQ(strip.rideCircleView->frame(), (ui::Rect{375 / 2.0 - 88, 49, 176, 167}));
  EXPECT_EQ(strip.rideCircleView->colorLayer()->frame(), (ui::Rect{0, 0, 176, 167}));
  // The strip has no collection view until dates are given.
  EXPECT_FALSE(strip.rideCollectionview);
}

TEST_F(QVRideControllerTest, SeveralGroupsOpenTheSheetWithTheirNamesOnly) {
  open();
  ASSERT_TRUE(headless->tapIdentifier("resetBtn"));
  headless->settle();
  ASSERT_TRUE(sheetShows());
  const std::string screen = headless->dump();
  for (const char* name : {"第1组", "第2组", "第3组", "重设目标（重设成功后第二天生效）"})
    EXPECT_NE(screen.find(name), std::string::npos) << name;
  // The sheet lists group names only. No target rows are shown and OK stays disabled.
  EXPECT_EQ(sheet()->targetTable()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(sheet()->okButton()->isEnabled());

  // A group's name leads nowhere and the grey button cannot be pressed.
  ASSERT_TRUE(headless->tapText("第2组"));
  ASSERT_TRUE(headless->tapIdentifier("rideOkBtn"));
  headless->settle();
  ASSERT_TRUE(sheetShows());
  EXPECT_EQ(sheet()->targetTable()->numberOfRowsInSection(0), 0);

  ASSERT_TRUE(headless->tapIdentifier("closeBtn"));
  headless->settle();
  EXPECT_FALSE(sheetShows());
  // Closing the sheet sends no PUT.
  EXPECT_EQ(server.count("PUT", kTargetPath), 0u);
}

TEST_F(QVRideControllerTest, TargetButtonOpensNothingWithoutSeveralGroups) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
  };
  // A single group, a refused reply and a dropped reply each leave the reset button inert.
  const std::vector<Case> cases = {
      {"one group", envelope(groups(1)), Fault::None},
      {"refused", envelope(groups(3), 460001, "任务不存在"), Fault::None},
      {"dropped", envelope(groups(3)), Fault::Drop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.on("GET", kTargetPath, c.reply);
    server.setFault("GET", kTargetPath, c.fault);
    open();
    ASSERT_TRUE(headless->tapIdentifier("resetBtn"));
    headless->settle();
    EXPECT_FALSE(sheetShows());
    // Each pass pops without animation, so the next `open` pushes a new page.
    nav->popViewController(false);
    settleScreens();
  }
}

TEST_F(QVRideControllerTest, ReminderBarShowsOnlyWhileThePageDoes) {
  open();
  ASSERT_TRUE(barShows());
  // A 42-point bar at the bottom of a 667-point screen has y = 625.
  EXPECT_EQ(page->setRemindBtn()->frame(), (ui::Rect{0, 667 - 42, 375, 42}));
  EXPECT_EQ(page->setRemindBtn()->currentTitle(), "设置提醒");

  // Covered by the task intro, which the task line opens.
  ASSERT_TRUE(headless->tapIdentifier("tipLabel"));
  settleScreens();
  ASSERT_TRUE(std::dynamic_pointer_cast<QVGetTaskController>(stack().back()));
  EXPECT_FALSE(barShows());
  nav->popViewController(true);
  settleScreens();
  EXPECT_TRUE(barShows());

  nav->popViewController(true);
  settleScreens();
  EXPECT_EQ(stack().back(), taskPage);
  // Once the page is popped, the bar's title appears nowhere in the dump, so the bar did not stay
  // on the window.
  EXPECT_EQ(headless->dump().find("设置提醒"), std::string::npos);
}

TEST_F(QVRideControllerTest, InertControlsDoNothing) {
  open();
  server.clearRequests();
  // No tap may push a screen. The check after the loop shows none sends a request either.
  for (const char* id : {"rewardBtn", "sharedBtn", "healthCircleBtn", "ridePKBtn", "setRemindBtn"}) {
    ASSERT_TRUE(headless->tapIdentifier(id)) << id;
    settleScreens();
    EXPECT_EQ(stack().back(), page) << id;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(QVRideControllerTest, StripGivenDatesEndsWithTheNewestInView) {
  open();
  auto& strip = *page->rideBottomView();
  strip.setRideArray({"20260601", "20260608", "20260615", "20260622", "20260629", "20260706", "20260713", "20260720"});
  strip.layoutIfNeeded();
  ASSERT_TRUE(strip.rideCollectionview);
  EXPECT_EQ(strip.rideCollectionview->frame(), (ui::Rect{0, 250, 375, 120}));
  EXPECT_EQ(strip.rideCollectionview->numberOfItemsInSection(0), 8);
  auto& cv = *strip.rideCollectionview;
  // The offset is at its maximum, so the strip ends scrolled to the newest date.
  EXPECT_DOUBLE_EQ(cv.contentOffset().x, cv.contentSize().width - cv.bounds().width());
  EXPECT_TRUE(std::dynamic_pointer_cast<QVStepsChartCell>(cv.visibleCells().front()));
}

}  // namespace
