/*
 * Tests the page shown when a task has no data source, driven through the headless UI. SetUp stubs
 * the quit PUT and the reminder GET, and schedules reminders for this task and for an unrelated
 * one. `openPage` can hand the task model before pushing or leave the page without one. The
 * helpers open the bar menu and confirm the quit alert. The cases then check what the quit sends,
 * which reminders it cancels, when the page pops, and that a failed request leaves both the page
 * and the reminders in place.
 */
#include "Task/Pages/QVNODataController.h"

#include "DataSourceTestSupport.h"
#include "Task/Home/QVRemindNotification.h"
#include "ui/ImageView.h"

namespace {

using Fault = FixtureServer::Fault;
constexpr const char* kQuitPath = "/rest/3.0/task/user/";

class QVNODataControllerTest : public DataSourceTest {
 protected:
  void SetUp() override {
    DataSourceTest::SetUp();
    // These success replies are the default. The failure test overrides one route at a time.
    server.on("PUT", kQuitPath, envelope(nlohmann::json::object()));
    server.on("GET", kRemindPath, envelope(nlohmann::json::array({record("kSleep", "1111111", "2200", "1")})));
    // The task's reminder and another task's.
    QVRemindNotification::scheduleNotificationWithTaskID(1005, -1, "1111111", "kSleep", "该睡觉了", "2200");
    // Task 3000's reminder is the control. The quit test expects all seven of its fires to
    // survive.
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kWalk", "该走路了", "900");
  }

  std::shared_ptr<QVNODataController> openPage(bool withTask) {
    auto page = std::make_shared<QVNODataController>();
    if (withTask) {
      QVTaskUserModel sleep;
      sleep.task_id = 1005;
      sleep.target_id = 100501;
      sleep.target_desc = "23:00前睡觉";
      sleep.task_name = "按时睡觉";
      // The model is handed only when `withTask` is set, so the no-task case opens a page with no
      // task id at all.
      page->setNoDataUserModel(sleep);
    }
    push(page);
    return page;
  }
  void openMenu() {
    auto item = nav->topViewController()->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    auto v = item->customView();
    // Taps the centre of the bar button's custom view, converted to screen coordinates. A failed
    // ASSERT returns only from this helper.
    ASSERT_TRUE(headless->tap(v->convertToScreen({v->bounds().midX(), v->bounds().midY()})));
    headless->settle();
  }
  void confirmQuit() {
    openMenu();
    ASSERT_TRUE(headless->tapText("终止任务"));
    settleScreens();
    // The confirm button is tapped only after the alert shows the expected question.
    ASSERT_EQ(alertMessage(), "您确定要终止任务吗？");
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(0.4);  // the alert goes, then its action runs
  }
};

TEST_F(QVNODataControllerTest, ShowsTheTaskHandedBeforeLoading) {
  auto page = openPage(true);
  EXPECT_EQ(page->title(), "按时睡觉");
  EXPECT_EQ(dynamic_cast<ui::Label&>(*page->view()->viewWithIdentifier("todayTaskLabel")).text(), "23:00前睡觉");
  EXPECT_EQ(page->view()->viewWithIdentifier("goToSelectionBtn")->cornerRadius(), 2);
}

TEST_F(QVNODataControllerTest, QuitEndsTheTaskThenCancelsItsRemindersAndLeaves) {
  auto page = openPage(true);
  confirmQuit();
  ASSERT_TRUE(waitForHud("任务已终止"));
  auto put = server.lastRequest("PUT", kQuitPath);
  EXPECT_EQ(put->param("task_id"), "1005");
  EXPECT_EQ(put->param("target_id"), "100501");
  EXPECT_EQ(put->param("token"), "tokR");
  EXPECT_EQ(server.lastRequest("GET", kRemindPath)->param("task_id"), "1005");
  EXPECT_TRUE(fires("kSleep").empty());
  EXPECT_EQ(fires("kWalk").size(), 7u);
  // The page is still on top 1.4 s after the HUD. After another 0.2 s and settling it has popped
  // back to the task page.
  runFor(1.4);
  EXPECT_EQ(stack().back(), page);
  runFor(0.2);
  settleScreens();
  EXPECT_EQ(stack().back(), taskPage);
}

TEST_F(QVNODataControllerTest, AQuitThatDidNotHappenKeepsPageAndReminders) {
  struct Case {
    const char* name;
    const char* route;  // the request that goes wrong
    const char* method;
    nlohmann::json reply;
    Fault fault;
    const char* shown;
    size_t puts;
  };
  // Each case breaks one request. `puts` is 0 when the reminder GET fails, which shows the lookup
  // runs before the quit PUT. The two cases without a message fall back to the generic failure
  // text.
  const std::vector<Case> cases = {
      {"quit refused", kQuitPath, "PUT", envelope({}, 460002, "任务不存在"), Fault::None, "任务不存在", 1},
      {"quit refused silently", kQuitPath, "PUT", envelope({}, 460002), Fault::None, "操作失败", 1},
      {"quit dropped", kQuitPath, "PUT", envelope({}), Fault::Drop, "操作失败", 1},
      {"reminders refused", kRemindPath, "GET", envelope({}, 470001, "查询失败了"), Fault::None, "查询失败了", 0},
      {"reminders dropped", kRemindPath, "GET", envelope({}), Fault::Drop, "操作失败", 0},
  };
  auto page = openPage(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both routes are reset to success on every pass, because the previous case's override would
    // otherwise stay on the shared server.
    server.on("PUT", kQuitPath, envelope(nlohmann::json::object()));
    server.setFault("PUT", kQuitPath, Fault::None);
    server.on("GET", kRemindPath, envelope(nlohmann::json::array({record("kSleep", "1111111", "2200", "1")})));
    server.setFault("GET", kRemindPath, Fault::None);
    server.on(c.method, c.route, c.reply);
    server.setFault(c.method, c.route, c.fault);
    // Requests are cleared so the PUT count covers this case only.
    server.clearRequests();
    confirmQuit();
    EXPECT_TRUE(waitForHud(c.shown));
    settleNetwork();
    // Two seconds is longer than the pop delay seen in the success test, so a page still on top
    // means no pop happened.
    runFor(2);
    EXPECT_EQ(server.count("PUT", kQuitPath), c.puts);
    EXPECT_EQ(stack().back(), page);
    EXPECT_EQ(fires("kSleep").size(), 7u);
    clearMessage();
  }
}

// With no task model the confirmed quit shows the failure text and sends neither request.
TEST_F(QVNODataControllerTest, WithoutATaskQuitSendsNothing) {
  auto page = openPage(false);
  EXPECT_EQ(dynamic_cast<ui::Label&>(*page->view()->viewWithIdentifier("todayTaskLabel")).text(), "");
  confirmQuit();
  EXPECT_EQ(hudText(), "操作失败");
  settleNetwork();
  runFor(2);
  EXPECT_EQ(server.count("PUT", kQuitPath), 0u);
  EXPECT_EQ(server.count("GET", kRemindPath), 0u);
  EXPECT_EQ(stack().back(), page);
}

// The second `openMenu` taps where the cover now lies, which closes it. The third reopens it. One
// subview shows the menu is built once, not once per open.
TEST_F(QVNODataControllerTest, MenuClosesOnATapOutsideAndIsBuiltOnce) {
  auto page = openPage(true);
  openMenu();
  openMenu();  // the cover stays on top: a tap there closes it
  EXPECT_FALSE(page->noDataCoverView()->superview());
  openMenu();
  EXPECT_TRUE(page->noDataCoverView()->superview());
  EXPECT_EQ(page->noDataCoverView()->subviews().size(), 1u);
  EXPECT_TRUE(headless->findText("数据来源"));
  ASSERT_TRUE(headless->tap({20, 400}));
  headless->settle();
  EXPECT_FALSE(page->noDataCoverView()->superview());
}

// Both the menu entry and the button on the page push the data source chooser with task 1005. The
// menu route also removes the cover.
TEST_F(QVNODataControllerTest, BothWaysToChooseOpenTheTaskDataSourcePage) {
  auto page = openPage(true);
  openMenu();
  ASSERT_TRUE(headless->tapText("数据来源"));
  settleScreens();
  EXPECT_FALSE(page->noDataCoverView()->superview());
  auto chooser = std::dynamic_pointer_cast<QVTaskDataSourceController>(stack().back());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->taskIDStr(), 1005);

  nav->popViewController(true);
  settleScreens();
  ASSERT_TRUE(headless->tapText("选择数据来源"));
  settleScreens();
  chooser = std::dynamic_pointer_cast<QVTaskDataSourceController>(stack().back());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->taskIDStr(), 1005);
}

}  // namespace
