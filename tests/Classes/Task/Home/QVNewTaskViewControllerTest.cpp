/*
 * Tests for the task home controller against a fixture server. They cover what it shows before and
 * after replies, how failed replies leave the last good state, and which pages its rows,
 * shortcuts, banners and message button push. Each appearance asks for tasks and user status. The
 * bound-sources list is asked for only after a task reply, and that reply also drives a step
 * catch-up that makes pages which are never shown. Tests set server replies or faults, then call
 * showHomeAndSettle or reappear, then inspect views, stored defaults and the navigation stack.
 */
#include "Task/Home/QVNewTaskViewController.h"

#include "Discovery/QVScrollViewInfoController.h"
#include "Mine/QVConvertShoppingController.h"
#include "Mine/QVMesInformationController.h"
#include "Mine/QVMyGoldController.h"
#include "Task/Home/QVTaskViewCell.h"
#include "Task/Library/QVTaskLibController.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "TaskHomeTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationItem.h"
#include "widgets/BannerCarousel.h"

#include <optional>

namespace {

using Fault = FixtureServer::Fault;
using nlohmann::json;

class QVNewTaskViewControllerTest : public TaskHomeTest {
 protected:
  std::vector<std::shared_ptr<QVTaskViewCell>> cells() {
    // Lays out the table first so the visible rows reflect the latest reload. A row that is not a
    // QVTaskViewCell comes back null, and tests assert on that.
    taskTable()->layoutIfNeeded();
    std::vector<std::shared_ptr<QVTaskViewCell>> out;
    for (const auto& ip : taskTable()->indexPathsForVisibleRows())
      out.push_back(std::dynamic_pointer_cast<QVTaskViewCell>(taskTable()->cellForRowAtIndexPath(ip)));
    return out;
  }
  ui::ImagePtr messageImage() {
    // Returns null when there is no left bar item, so a comparison then fails instead of
    // dereferencing nothing.
    auto item = home->navigationItem().leftBarButtonItem();
    return item ? item->image() : nullptr;
  }
  void tapRow(int row) {
    // Scrolls without animation so the row is on screen at once and cellForRowAtIndexPath can
    // return it. The tap goes to the centre of the cell's visible part, not of its full frame.
    taskTable()->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Middle,
                                                false);
    headless->settle();
    auto cell = taskTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    ASSERT_TRUE(cell);
    auto rect = host::Headless::visibleRect(*cell);
    ASSERT_TRUE(rect);
    ASSERT_TRUE(headless->tap(rect->center()));
    headless->settle();
  }
};

TEST_F(QVNewTaskViewControllerTest, BeforeAnyReplyShowsNoPlaceholderAndAnOpenSignIn) {
  // Holding the task request keeps the page in its before-any-task-reply state while the other
  // traffic settles.
  server.hold("GET", kTasks);
  showHome();
  ASSERT_TRUE(server.waitForHeld("GET", kTasks, 1));
  settleReplies(1);
  headless->settle();
  EXPECT_EQ(home->title(), "任务");
  EXPECT_EQ(signText(), "签到+5");
  EXPECT_TRUE(signOpen());
  // Only a reply can say the user has no tasks.
  EXPECT_FALSE(placeholderShown());
  EXPECT_FALSE(headless->findText("您还没有领取任务哦~"));
  EXPECT_FALSE(headless->findText("马上领取"));
  for (const char* name : {"任务库", "有奖活动", "我的金币", "兑换商城"}) EXPECT_TRUE(headless->findText(name)) << name;
  // With no task reply yet, the table header still has its full 249-point height.
  EXPECT_EQ(taskTable()->tableHeaderView()->height(), 249);
  EXPECT_FALSE(home->taskSin());
  EXPECT_FALSE(home->usingDeviceArray());
  EXPECT_EQ(server.count("GET", kDevices), 0u) << "the sources are asked for only after a task reply";
  EXPECT_FALSE(ui::ProgressHUD::isVisible());
  // Releases the held request so it does not stay pending past the test.
  server.unhold("GET", kTasks);
  settleNetwork();
}

TEST_F(QVNewTaskViewControllerTest, EveryAppearanceAsksForTasksAndStatusThenTheSources) {
  showHomeAndSettle();
  auto tasks = server.lastRequest("GET", kTasks);
  ASSERT_TRUE(tasks);
  // Only the task request carries sign_need=1 and a sign header. The status and sources requests
  // carry just the token.
  EXPECT_EQ(tasks->query, (std::map<std::string, std::string>{{"token", "tokH"}, {"sign_need", "1"}}));
  EXPECT_TRUE(tasks->hasHeader("sign"));
  auto status = server.lastRequest("GET", kStatus);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->query, (std::map<std::string, std::string>{{"token", "tokH"}}));
  auto devices = server.lastRequest("GET", kDevices);
  ASSERT_TRUE(devices);
  EXPECT_EQ(devices->query, (std::map<std::string, std::string>{{"token", "tokH"}}));

  // A second appearance repeats all three requests, including the sources one after the new task
  // reply.
  reappear();
  EXPECT_EQ(server.count("GET", kTasks), 2u);
  EXPECT_EQ(server.count("GET", kStatus), 2u);
  EXPECT_EQ(server.count("GET", kDevices), 2u);
}

TEST_F(QVNewTaskViewControllerTest, TaskReplyListsTheRowsInItsOrderWithBannersAndStoredCoins) {
  // Banner image paths are relative; the carousel shows them prefixed with the server's base URL.
  json banners = json::array({{{"i", "/banners/a.png"}, {"u", "http://x/a"}}, {{"i", "/banners/b.png"}, {"u", "http://x/b"}}});
  server.on("GET", kTasks,
            ok(tasksResult({task(3004, 300401, "骑行"), task(3000, 300001, "每天走路"), task(1008, 100801, "眼保健操")},
                           sign(0, 5, 10, 320), banners)));
  showHomeAndSettle();

  EXPECT_FALSE(placeholderShown());
  auto rows = cells();
  ASSERT_EQ(rows.size(), 3u);
  // Rows keep the reply's order (3004, 3000, 1008), not the order of their ids. The riding row
  // counts its run in 周 where the others use 天.
  const std::vector<std::vector<std::string>> expected = {
      {"骑行", "目标300401", "已执行6周，达成目标4次", "累计4"},
      {"每天走路", "目标300001", "已执行6天，达成目标4次", "累计0"},
      {"眼保健操", "目标100801", "已执行6天，达成目标4次", "累计8"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(rows[i]);
    EXPECT_EQ(rows[i]->taskLabel.lock()->text(), expected[i][0]);
    EXPECT_EQ(rows[i]->todayTaskLabel.lock()->text(), expected[i][1]);
    EXPECT_EQ(rows[i]->executeLabel.lock()->text(), expected[i][2]);
    EXPECT_EQ(rows[i]->goldLabel.lock()->text(), expected[i][3]);
    EXPECT_EQ(rows[i]->height(), 130);
    EXPECT_EQ(rows[i]->goldtextbgView.lock()->cornerRadius(), 2);
  }
  EXPECT_EQ(viewNamed<ui::BannerCarousel>(*home, "topScrollview")->imageURLs(),
            (std::vector<std::string>{server.baseUrl() + "/banners/a.png", server.baseUrl() + "/banners/b.png"}));
  // The total from the sign part of the reply is stored as the string "320", and invite_coin is
  // stored from the same reply.
  auto& defaults = fnd::UserDefaults::standard();
  EXPECT_EQ(defaults.stringForKey("total_coin").value_or(""), "320");
  EXPECT_EQ(defaults.stringForKey("invite_coin").value_or(""), "50");
}

TEST_F(QVNewTaskViewControllerTest, AnEmptyTaskListBringsThePlaceholderBackEveryTime) {
  showHomeAndSettle();
  ASSERT_FALSE(placeholderShown());
  // An empty list clears the rows, and the placeholder comes back on every later appearance, not
  // just the first.
  server.on("GET", kTasks, ok(tasksResult({})));
  reappear();
  EXPECT_TRUE(placeholderShown());
  EXPECT_TRUE(cells().empty());
  EXPECT_TRUE(headless->findText("您还没有领取任务哦~"));
  reappear();
  EXPECT_TRUE(placeholderShown());
}

TEST_F(QVNewTaskViewControllerTest, AFailedTaskReplyKeepsWhatTheLastOneSaidAndSaysSo) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> setUp;
    const char* said;
  };
  // A refused reply shows the server's own msg. A dropped reply, bad JSON and status 500 all show
  // the same network message.
  const std::vector<Case> cases = {
      {"refused", [](FixtureServer& s) { s.on("GET", kTasks, json{{"status", 1}, {"msg", "出错了"}, {"result", nullptr}}); },
       "出错了"},
      {"dropped", [](FixtureServer& s) { s.setFault("GET", kTasks, Fault::Drop); }, "网络不给力"},
      {"not json", [](FixtureServer& s) { s.setFault("GET", kTasks, Fault::InvalidJson); }, "网络不给力"},
      {"status 500", [](FixtureServer& s) { s.setFault("GET", kTasks, Fault::Status500); }, "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a good reply: one walking row, already signed in with 12 for tomorrow,
    // and one bound source.
    server.setFault("GET", kTasks, Fault::None);
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(1, 5, 12))));
    server.on("GET", kDevices, ok(json::array({{{"did", 1000000}, {"name", "手机"}, {"tid", 3000}}})));
    showHomeAndSettle();
    ASSERT_EQ(cells().size(), 1u);
    server.clearRequests();

    c.setUp(server);
    // This empty sources reply is never asked for. After a failed task reply no sources request
    // goes out, so the earlier one-entry list stays.
    server.on("GET", kDevices, ok(json::array()));
    reappear();
    EXPECT_EQ(cells().size(), 1u);
    EXPECT_FALSE(placeholderShown());
    EXPECT_EQ(signText(), "明日+12");
    EXPECT_EQ(server.count("GET", kDevices), 0u);
    ASSERT_TRUE(home->usingDeviceArray());
    EXPECT_EQ(home->usingDeviceArray()->size(), 1u);
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_EQ(ui::ProgressHUD::current()->status(), c.said);
    ui::ProgressHUD::dismiss();
    // Dismisses the message and lets a second pass, so no HUD is left over for the next case.
    runFor(1);
  }
}

TEST_F(QVNewTaskViewControllerTest, SignLabelFollowsTheServersSignState) {
  struct Case {
    json sign;
    std::string text;
    bool open;
  };
  // A signed-in state (1) shows tomorrow's coin and closes the label. A not-signed-in state (0)
  // shows today's coin. A fractional coin such as 2.5 is printed as given.
  const std::vector<Case> cases = {
      {sign(1, 5, 10), "明日+10", false},
      {sign(0, 5, 10), "签到+5", true},
      {sign(0, 7, 10), "签到+7", true},
      {{{"signin_coin", 2.5}, {"next_coin", 3}, {"is_signin", 0}}, "签到+2.5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, c.sign)));
    showHomeAndSettle();
    EXPECT_EQ(signText(), c.text);
    EXPECT_EQ(signOpen(), c.open);
    EXPECT_GT(signLabel()->width(), 0);
  }
}

TEST_F(QVNewTaskViewControllerTest, UserStatusMarksTheMessageButtonTheActivityShortcutAndTheMeTab) {
  struct Case {
    int info, activity, aio;
    const char* message;
    const char* reward;
  };
  // Checked case by case: info 1 gives the red message icon, while 0 and 2 give the plain one.
  // Activity 0 gives ic_home_activity_new, while 1 and 2 give ic_home_activity_new2.
  const std::vector<Case> cases = {
      {1, 0, 0, "ic_home_message_red", "ic_home_activity_new"},
      {0, 2, 0, "ic_home_message", "ic_home_activity_new2"},
      {2, 1, 3, "ic_home_message", "ic_home_activity_new2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + std::string(" ") + c.reward);
    // physicalNum is reset to 1 before each case. An aio above 0 overwrites it and posts
    // myHealthReportInfo once. An aio of 0 leaves it at 1 and posts nothing.
    fnd::UserDefaults::standard().setInteger("physicalNum", 1);
    int posts = 0;
    // A fresh observer and counter for each case, so posts from earlier cases are not counted.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver("myHealthReportInfo",
                                                                      [&](const fnd::Notification&) { ++posts; });
    server.on("GET", kStatus, ok({{"info", c.info}, {"activity", c.activity}, {"coin", 9}, {"aio", c.aio}}));
    showHomeAndSettle();
    EXPECT_EQ(messageImage(), ui::Image::named(c.message));
    EXPECT_EQ(viewNamed<ui::Button>(*home, "rewardButton")->image(ui::ControlState::Normal), ui::Image::named(c.reward));
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("physicalNum"), c.aio > 0 ? c.aio : 1);
    EXPECT_EQ(posts, c.aio > 0 ? 1 : 0);
  }
}

TEST_F(QVNewTaskViewControllerTest, RowsOpenTheSportPageForSportTasksAndTheCommonPageForTheRest) {
  server.on("GET", kTasks,
            ok(tasksResult({task(3000, 300001, "每天走路"), task(3001, 300101, "跑步"), task(3004, 300401, "骑行"),
                            task(3005, 300501, "平板支撑")})));
  // No bound-devices reply yet: the pages get no list.
  server.on("GET", kDevices, json{{"status", 1}, {"msg", "no"}});
  // The sport pages ask for their reminders and their day records (walking through its upload); a
  // failed ask would cover the home with its message.
  server.on("GET", "/rest/3.0/task/user/remind/", ok(json::array()));
  server.on("POST", "/rest/3.0/task/step/data/", ok(json::object()));
  server.on("GET", "/rest/3.0/task/data/", ok(json::object()));
  showHomeAndSettle();
  // The refused sources reply leaves usingDeviceArray empty, and the detail pages below get no
  // list.
  ASSERT_FALSE(home->usingDeviceArray());
  // Rows 0 to 2 (ids 3000, 3001 and 3004) open QVTaskDetailController. Row 3 (3005) opens the
  // common page instead.
  for (int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    tapRow(row);
    auto page = std::dynamic_pointer_cast<QVTaskDetailController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->detailTaskUserModel().task_id, home->taskUserArray()[std::size_t(row)].task_id);
    EXPECT_EQ(page->title(), home->taskUserArray()[std::size_t(row)].task_name);
    EXPECT_FALSE(page->deviceBindingArray());
    nav->popViewController(false);
    settleNetwork();
  }

  // A good sources reply at the next appearance reaches the common page as its one-entry binding
  // list.
  server.on("GET", kDevices, ok(json::array({{{"did", 1000002}, {"name", "手环"}, {"tid", 3005}}})));
  reappear();
  tapRow(3);
  auto common = std::dynamic_pointer_cast<QVTaskCommonController>(top());
  ASSERT_TRUE(common);
  EXPECT_EQ(common->taskUserModel().task_id, 3005);
  EXPECT_EQ(common->title(), "平板支撑");
  // The reminder text is the task name with 提醒 appended.
  EXPECT_EQ(common->remind_msgString(), "平板支撑提醒");
  ASSERT_TRUE(common->commonDeviceBindingArray());
  ASSERT_EQ(common->commonDeviceBindingArray()->size(), 1u);
  EXPECT_EQ(common->commonDeviceBindingArray()->at(0).name, "手环");
}

TEST_F(QVNewTaskViewControllerTest, ShortcutsBannersAndTheMessageButtonOpenTheirPages) {
  // With the task reply dropped there are no coins yet, so the coins page gets 0.
  server.setFault("GET", kTasks, Fault::Drop);
  showHomeAndSettle();
  ui::ProgressHUD::dismiss();  // the failure's message, which blocks touches
  runFor(1);
  // Before any task reply the coins page shows 0.
  ASSERT_TRUE(headless->tapText("我的金币"));
  auto gold = std::dynamic_pointer_cast<QVMyGoldController>(top());
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->totalCoins(), 0);
  nav->popViewController(false);
  settleNetwork();
  ui::ProgressHUD::dismiss();  // the coins page's lists are not served here
  runFor(1);

  server.setFault("GET", kTasks, Fault::None);
  json banners = json::array({{{"i", "/b/1.png"}, {"u", "http://pages/one?x=1"}}});
  server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(0, 5, 10, 777), banners)));
  server.on("GET", kStatus, ok({{"info", 0}, {"activity", 0}, {"coin", 777}, {"aio", 0}}));
  reappear();

  struct Case {
    std::function<void()> tap;
    std::function<void(const std::shared_ptr<ui::ViewController>&)> check;
  };
  const std::vector<Case> cases = {
      {[&] { ASSERT_TRUE(headless->tapText("任务库")); },
       [](auto& page) { EXPECT_TRUE(std::dynamic_pointer_cast<QVTaskLibController>(page)); }},
      {[&] { ASSERT_TRUE(headless->tapText("有奖活动")); },
       [&](auto& page) {
         auto info = std::dynamic_pointer_cast<QVScrollViewInfoController>(page);
         ASSERT_TRUE(info);
         // The activity page's URL is built from the base URL with the token as its query.
         EXPECT_EQ(info->urlstr(), server.baseUrl() + "/rest/3.0/activity/list/?token=tokH");
       }},
      {[&] { ASSERT_TRUE(headless->tapText("我的金币")); },
       [](auto& page) {
         auto coins = std::dynamic_pointer_cast<QVMyGoldController>(page);
         ASSERT_TRUE(coins);
         EXPECT_EQ(coins->totalCoins(), 777);
       }},
      {[&] { ASSERT_TRUE(headless->tapText("兑换商城")); },
       [](auto& page) { EXPECT_TRUE(std::dynamic_pointer_cast<QVConvertShoppingController>(page)); }},
      {[&] { home->navigationItem().leftBarButtonItem()->performAction(); },
       [](auto& page) { EXPECT_TRUE(std::dynamic_pointer_cast<QVMesInformationController>(page)); }},
      {[&] { home->bannerCarouselDidSelectItem(*viewNamed<ui::BannerCarousel>(*home, "topScrollview"), 0); },
       [](auto& page) {
         auto info = std::dynamic_pointer_cast<QVScrollViewInfoController>(page);
         ASSERT_TRUE(info);
         EXPECT_EQ(info->urlstr(), "http://pages/one?x=1");
       }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    cases[i].tap();
    headless->settle();
    // Each entry pushes exactly one page on top of the home.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    cases[i].check(top());
    nav->popViewController(false);
    settleNetwork();
    ui::ProgressHUD::dismiss();  // a page's unserved loads say so
    headless->settle();
  }
}

TEST_F(QVNewTaskViewControllerTest, ThePlaceholdersButtonOpensTheLibrary) {
  server.on("GET", kTasks, ok(tasksResult({})));
  showHomeAndSettle();
  ASSERT_TRUE(headless->tapText("马上领取"));
  headless->settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVTaskLibController>(top()));
}

TEST_F(QVNewTaskViewControllerTest, PhoneStepsCatchUpRunsOncePerSourcesReplyUnlessRegisteredToday) {
  // Three sources: the phone counting walking, the phone counting running, and a band counting
  // walking.
  const json phoneWalks = {{"did", 1000000}, {"name", "手机"}, {"tid", 3000}};
  const json phoneRuns = {{"did", 1000000}, {"name", "手机"}, {"tid", 3001}};
  const json bandWalks = {{"did", 1000002}, {"name", "手环"}, {"tid", 3000}};
  struct Case {
    const char* name;
    std::string registerTime;
    std::vector<json> tasks;
    json sources;
    std::optional<std::string> target;  // none: no page
  };
  const std::vector<json> walking = {task(3001, 300101, "跑步"), task(3000, 300002, "每天走路")};
  // Only a register time that parses as 14 digits for today skips the catch-up. A short time or
  // one with non-digits runs it like an older account. The phone must count walking (tid 3000); a
  // band listed before it does not hide it. The target is the walking task's target id, or "0"
  // when there is no walking task.
  const std::vector<Case> cases = {
      {"registered today", "20260107080000", walking, json::array({phoneWalks}), std::nullopt},
      {"registered earlier", "20260106235959", walking, json::array({bandWalks, phoneWalks}), "300002"},
      {"no walking task", "20251201093000", {task(3001, 300101, "跑步")}, json::array({phoneWalks}), "0"},
      {"phone counts running only", "20251201093000", walking, json::array({phoneRuns, bandWalks}), std::nullopt},
      {"no sources", "20251201093000", walking, json::array(), std::nullopt},
      {"register time too short", "2026010", walking, json::array({phoneWalks}), "300002"},
      {"register time not digits", "2026-01-07 08:00", walking, json::array({phoneWalks}), "300002"},
      {"register time today with letters", "20260107xx", walking, json::array({phoneWalks}), "300002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The account is saved again for each case, so its register_time drives that case's catch-up
    // decision.
    QVAccount::accountWithDict({{"token", "tokH"}, {"user_id", 9}, {"register_time", c.registerTime}})->save();
    server.on("GET", kTasks, ok(tasksResult(c.tasks)));
    server.on("GET", kDevices, ok(c.sources));
    showHomeAndSettle();
    if (!c.target) {
      EXPECT_TRUE(home->catchUpPages.empty());
      continue;
    }
    ASSERT_EQ(home->catchUpPages.size(), 1u);
    // The catch-up page is always for task 3000, whatever the tasks in the reply.
    EXPECT_EQ(home->catchUpPages[0]->taskIDStr(), "3000");
    EXPECT_EQ(home->catchUpPages[0]->targetIDStr(), *c.target);
    EXPECT_FALSE(home->catchUpPages[0]->isViewLoaded()) << "the page is never shown";
    reappear();
    // Pages accumulate: each sources reply adds another one, and none are removed.
    EXPECT_EQ(home->catchUpPages.size(), 2u) << "yesterday's steps go again at every appearance";
  }
}

}  // namespace
