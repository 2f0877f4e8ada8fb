/*
 * Tests the no-data panel hosted in the task page's view. `hostView` sets the frame, then the task
 * id, then adds the view and settles. The tests check which text the label picks for each task id,
 * that the layout stays against the screen width rather than the host, and that the select button
 * pushes the data source page for that task.
 */
#include "Task/Pages/QVNoDataView.h"

#include "DataSourceTestSupport.h"

namespace {

class QVNoDataViewTest : public DataSourceTest {
 protected:
  std::shared_ptr<QVNoDataView> hostView(int taskID) {
    auto view = std::make_shared<QVNoDataView>();
    view->setFrame({0, 200, 375, 300});
    view->setNoDataViewTaskIDString(taskID);
    taskPage->view()->addSubview(view);
    headless->settle();
    return view;
  }
};

TEST_F(QVNoDataViewTest, NamesWhatIsMissingByTask) {
  struct Case {
    int task;
    const char* text;
  };
  // Ids 3004, 3000 and 3001 get their own texts. Any other id, including 0, falls to the sleep
  // text.
  const Case cases[] = {
      {3004, "您还未选择骑行数据来源"}, {3000, "您还未选择步行数据来源"}, {3001, "您还未选择跑步数据来源"},
      // The sleep-on-time panel hands its own task: not a running text.
      {1005, "您还未选择睡眠数据来源"},  {0, "您还未选择睡眠数据来源"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    auto view = hostView(c.task);
    EXPECT_EQ(view->noDataLabel()->text(), c.text);
    view->removeFromSuperview();
  }
}

TEST_F(QVNoDataViewTest, TheTextFollowsALaterTaskAndTheLayoutIsAgainstTheScreen) {
  auto view = hostView(3000);
  // Setting a new id after the view is hosted relabels it.
  view->setNoDataViewTaskIDString(3004);
  view->setFrame({0, 200, 200, 300});  // a narrower host still places against the screen
  headless->settle();
  EXPECT_EQ(view->noDataLabel()->text(), "您还未选择骑行数据来源");
  // The label spans 375 points even though the host is 200 wide. The 107-wide button sits at (375
  // − 107) / 2 = 134.5.
  EXPECT_EQ(view->noDataLabel()->frame(), (ui::Rect{0, 93, 375, 17}));
  EXPECT_EQ(view->selectBtn()->frame(), (ui::Rect{134.5, 140, 107, 37}));
  EXPECT_EQ(view->selectBtn()->currentTitle(), "去选择");
}

TEST_F(QVNoDataViewTest, ChoosingOpensTheTaskDataSourcePage) {
  auto view = hostView(3001);
  ASSERT_TRUE(headless->tapText("去选择"));
  settleScreens();
  auto page = std::dynamic_pointer_cast<QVTaskDataSourceController>(stack().back());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->taskIDStr(), 3001);
  // The pushed page loads its list for the same task id.
  EXPECT_EQ(server.lastRequest("GET", kListPath)->param("task_id"), "3001");
}

}  // namespace
