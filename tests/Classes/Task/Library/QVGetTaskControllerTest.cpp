/*
 * Exercises QVGetTaskController, the page for taking up a task, pushed onto a navigation stack in
 * the headless host while a fixture server answers its requests. On opening, the page loads its
 * intro into a web view and fetches the target groups once. The join button then joins at once
 * when there is one target, opens a sheet of target rows, or shows a group list first when there
 * are several groups. Confirming sends a join while the page is not doing the task and a target
 * change once it is. A successful join puts up a dimmed prompt whose reminder action queries
 * existing reminders and pushes either the list or the editor.
 */
#include "Task/Library/QVGetTaskController.h"

#include "../../App/LoginScreenTestSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Core/UIColorExtension.h"
#include "Task/Library/QVTaskTargetCell.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "net/WebView.h"
#include "ui/Button.h"
#include "ViewLookup.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

#include <cmath>

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
// The target path serves both the GET for the target list and the PUT that changes a joined task's
// target. Joining posts to the task user path.
const char* kTarget = "/rest/3.0/task/target/";
const char* kJoin = "/rest/3.0/task/user/";
const char* kRemind = "/rest/3.0/task/user/remind/";

// taskId is JSON so rows can carry any id kind, and the tests can check which id, the page's or
// the row's, goes into each request.
Json row(Json taskId, Json targetId, const std::string& desc, int coin, const std::string& time, const std::string& days) {
  return {{"task_id", taskId}, {"target_id", targetId}, {"target_desc", desc},
          {"coin", coin},      {"time", time},          {"days", days}};
}

struct Group {
  int gid;
  std::string gname;
  std::vector<Json> rows;
};

// Lays the groups out as the target reply's result: a "groups" array of gid and gname, and a
// "targets" object keyed by the gid as text. kOneTarget, for example, gives groups [{31, "默认"}]
// and targets {"31": [its one row]}.
Json targetResult(const std::vector<Group>& groups) {
  Json result = {{"groups", Json::array()}, {"targets", Json::object()}};
  for (const auto& g : groups) {
    result["groups"].push_back({{"gid", g.gid}, {"gname", g.gname}});
    result["targets"][std::to_string(g.gid)] = g.rows;
  }
  return result;
}

// One group with one row, so the join goes out without a sheet.
const std::vector<Group> kOneTarget = {{31, "默认", {row(3005, 501, "每天吃早餐", 5, "0730", "1111111")}}};
// One group with three rows whose task id, 3006, differs from the 3005 the page is opened with.
const std::vector<Group> kThreeTargets = {{41,
                                           "默认",
                                           {row(3006, 601, "每天1次", 5, "0800", "1111100"),
                                            row(3006, 602, "每天2次", 8, "1200", "1111111"),
                                            row(3006, 603, "每天3次", 10, "1800", "0000011")}}};
// Two groups, so the sheet starts on a group list. The first group's single row supplies the first
// target's 0900 and 1010101.
const std::vector<Group> kTwoGroups = {
    {51, "轻松", {row(3000, 701, "走3000步", 5, "0900", "1010101")}},
    {52, "挑战", {row(3000, 702, "走8000步", 10, "1900", "0000011"), row(3000, 703, "走10000步", 15, "2000", "1111111")}},
};

// Frames kept as centre and size may differ from a computed one in the last bit.
::testing::AssertionResult sameRect(const ui::Rect& a, const ui::Rect& b) {
  // Each of the four values may differ by less than 1e-9. A larger difference prints both
  // rectangles in full.
  auto near = [](double x, double y) { return std::abs(x - y) < 1e-9; };
  if (near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x() << "," << a.y() << "," << a.width() << "," << a.height()
                                       << ") is not (" << b.x() << "," << b.y() << "," << b.width() << ","
                                       << b.height() << ")";
}

class QVGetTaskControllerTest : public LoginScreenTest {
 protected:
  // Every test starts signed in with token tokJ. The server serves the intro page as HTML, returns
  // an empty reminder list, and answers joins and changes with success and their own messages.
  // Tests register other replies on the same paths to change this.
  void SetUp() override {
    LoginScreenTest::SetUp();
    QVAccount::accountWithDict({{"token", "tokJ"}, {"user_id", 7}})->save();
    server.on("GET", "/intro/1", [](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "text/html", "<html><head><title>早餐</title></head><body><p>吃早餐</p></body></html>"};
    });
    server.on("GET", kRemind, Json{{"status", 0}, {"msg", ""}, {"result", Json::array()}});
    server.on("POST", kJoin, Json{{"status", 0}, {"msg", "领取成功"}, {"result", Json::object()}});
    server.on("PUT", kTarget, Json{{"status", 0}, {"msg", "重设成功，明天开始生效"}, {"result", Json::object()}});
  }

  // defaults is the target id the sheet should pre-choose, and isDoing "1" opens the page as
  // already joined. The remaining arguments pass straight through to openWithReply.
  void open(const std::vector<Group>& groups, const std::string& isDoing = "0", int defaults = 0,
            Json taskId = 3005, const std::string& remindMsg = "该吃早餐了") {
    openWithReply(Json{{"status", 0}, {"msg", ""}, {"result", targetResult(groups)}}, isDoing, defaults, taskId,
                  remindMsg);
  }
  void openWithReply(const Json& reply, const std::string& isDoing = "0", int defaults = 0, Json taskId = 3005,
                     const std::string& remindMsg = "该吃早餐了") {
    // The reply is registered before the page is built, because the page fetches the targets as it
    // is shown.
    server.on("GET", kTarget, reply);
    page = std::make_shared<QVGetTaskController>();
    page->setTitle("早餐");
    page->setUrl(server.baseUrl() + "/intro/1");
    page->setTask_id(taskId);
    page->setIsDoing(isDoing);
    page->setDefaults(defaults);
    page->setRemind_msg(remindMsg);
    page->setRemind_status(1);
    // A plain root sits under the page so the page is pushed and can be popped back to. runFor
    // lets the push animation finish before the intro and target replies are settled.
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    headless->settle();
    nav->pushViewController(page, true);
    runFor(0.5);
    settleNetwork();
    headless->settle();
  }

  ui::Button& joinButton() { return *viewNamed<ui::Button>(*page, "getTaskBtn"); }
  // The sheet counts as shown only while its cover view sits directly on the window. coverView2 is
  // the dimmer behind the join and the prompt.
  bool sheetShown() const { return page->coverView() && page->coverView()->superview() == window.get(); }
  bool groupListShown() const {
    return page->coverView() && page->coverView()->groupTable() && page->coverView()->groupTable()->superview();
  }
  bool dimmerShown() const { return page->coverView2() && page->coverView2()->superview() == window.get(); }
  // The prompt is the dimmer together with both of its texts, so a dimmer left up without them
  // does not pass.
  bool promptShown() { return dimmerShown() && headless->findText("设置提醒") && headless->findText("不需要"); }
  std::shared_ptr<QVTaskTargetCell> targetCell(int r) {
    return std::dynamic_pointer_cast<QVTaskTargetCell>(page->coverView()->targetTable()->cellForRowAtIndexPath({0, r}));
  }
  // Reads the tick image of every target row. A row whose cell is not a QVTaskTargetCell shows as
  // "?".
  std::vector<std::string> ticks() {
    std::vector<std::string> names;
    for (int r = 0; r < page->coverView()->targetTable()->numberOfRowsInSection(0); ++r) {
      auto cell = targetCell(r);
      names.push_back(cell ? cell->checkImageView.lock()->image()->name() : "?");
    }
    return names;
  }
  // The confirm counts as enabled only when it both takes taps and has the accent colour.
  bool confirmEnabled() const {
    auto* ok = page->coverView()->okButton();
    return ok->isEnabled() && ok->backgroundColor() == QVPalette::kAccent;
  }
  // The parameter of the last such request ("" when there was none).
  std::string sentParam(std::string_view method, std::string_view path, const std::string& key) const {
    auto request = server.lastRequest(method, path);
    return request ? request->param(key) : "";
  }
  // Taps and waits until the request's reply has run.
  void tapAndSettle(std::string_view identifier) {
    ASSERT_TRUE(headless->tapIdentifier(identifier));
    settleNetwork();
    headless->settle();
  }

  std::shared_ptr<QVGetTaskController> page;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};

// Y and G are the tick images of a chosen and an unchosen row, used to spell out the expected tick
// rows.
const std::string Y = QVTaskTargetCell::kChosenTick;
const std::string G = QVTaskTargetCell::kUnchosenTick;

TEST_F(QVGetTaskControllerTest, LoadsTheIntroAndTheTargetsOnce) {
  open(kThreeTargets);
  auto request = server.lastRequest("GET", kTarget);
  ASSERT_TRUE(request);
  // The target query carries the page's task id and the account token, and the request also has a
  // sign header.
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"task_id", "3005"}, {"token", "tokJ"}}));
  EXPECT_TRUE(request->hasHeader("sign"));
  EXPECT_EQ(server.count("GET", "/intro/1"), 1u);
  EXPECT_EQ(viewNamed<net::WebView>(*page, "webView")->url(), server.baseUrl() + "/intro/1");
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  const auto* first = page->targetGroups().firstTarget();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->time, "0800");
  EXPECT_EQ(first->days, "1111100");

  // A second appearance does not fetch again, so the count stays at 1.
  page->viewWillAppear(false);
  settleNetwork();
  EXPECT_EQ(server.count("GET", kTarget), 1u);
  // Another screen pushed on top leaves the bar translucent, and popping back must make it opaque
  // again.
  nav->pushViewController(std::make_shared<ui::ViewController>(), true);
  runFor(0.5);
  EXPECT_TRUE(nav->navigationBar()->isTranslucent());
  nav->popViewController(true);
  runFor(0.5);
  EXPECT_FALSE(nav->navigationBar()->isTranslucent()) << "back from a pushed screen, the bar is opaque again";
}

TEST_F(QVGetTaskControllerTest, JoinButtonFollowsTheTargetsAndTheJoinedState) {
  struct Case {
    std::string what;
    std::vector<Group> groups;
    std::string isDoing;
    std::string title;
    bool enabled;
  };
  // The title reads 重设目标 only when the page is joined and there is a choice of targets. One target
  // already joined, no groups, or a group without rows each leave the button disabled in the
  // inactive colour.
  const std::vector<Case> cases = {
      {"one target", kOneTarget, "0", "领取任务", true},
      {"one target, joined", kOneTarget, "1", "领取任务", false},
      {"a choice", kThreeTargets, "0", "领取任务", true},
      {"a choice, joined", kThreeTargets, "1", "重设目标", true},
      {"groups, joined", kTwoGroups, "1", "重设目标", true},
      {"no groups", {}, "0", "领取任务", false},
      {"no groups, joined", {}, "1", "领取任务", false},
      {"a group without rows", {{61, "空", {}}}, "0", "领取任务", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.groups, c.isDoing);
    EXPECT_EQ(joinButton().currentTitle(), c.title);
    EXPECT_EQ(joinButton().isEnabled(), c.enabled);
    EXPECT_EQ(joinButton().backgroundColor(), (c.enabled ? QVPalette::kAccent : QVPalette::kInactive));
    headless->tapIdentifier("getTaskBtn");
    settleNetwork();
    // A disabled button that is tapped anyway shows neither the sheet nor the dimmer, and sends
    // neither a join nor a change.
    if (!c.enabled) {
      EXPECT_FALSE(sheetShown());
      EXPECT_FALSE(dimmerShown());
      EXPECT_EQ(server.count("POST", kJoin) + server.count("PUT", kTarget), 0u);
    }
    // close and CancelCilck take the sheet and the dimmer off the window before the next case
    // opens a fresh page.
    page->close();
    page->CancelCilck();
    server.clearRequests();
  }
}

TEST_F(QVGetTaskControllerTest, SingleTargetJoinsAtOnceThenOffersAReminder) {
  open(kOneTarget);
  // The delay keeps the join in flight long enough to see the dimmer go up before the reply
  // arrives.
  server.setDelay("POST", kJoin, 0.3);
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  EXPECT_FALSE(sheetShown()) << "nothing to choose";
  EXPECT_TRUE(dimmerShown());
  // The dimmer is black at 60 percent opacity.
  EXPECT_EQ(page->coverView2()->backgroundColor(), ui::Color::black().withAlpha(0.6f));
  settleNetwork();
  headless->settle();

  auto request = server.lastRequest("POST", kJoin);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"task_id", "3005"}, {"target_id", "501"}, {"token", "tokJ"}}));
  EXPECT_FALSE(joinButton().isEnabled());
  EXPECT_EQ(joinButton().backgroundColor(), QVPalette::kInactive);
  // With a single target there is nothing to change later, so isDoing stays "0" and the button
  // stays disabled after the join.
  EXPECT_EQ(page->isDoing(), "0") << "nothing left to change";
  ASSERT_TRUE(promptShown());
  auto prompt = dynamic_cast<ui::ImageView*>(headless->findIdentifier("customAlertImageView"));
  ASSERT_TRUE(prompt);
  // The prompt sits at 13 percent and 31 percent of the 375 by 667 screen, that is at 48.75 and
  // about 206.77, and measures 260 by 210.
  EXPECT_TRUE(sameRect(prompt->frame(), ui::Rect{0.13 * 375, 0.31 * 667, 260, 210}));
  EXPECT_EQ(prompt->image()->name(), "bomb_receivesuccess");

  // Declining the prompt drops the dimmer and sends no reminder query.
  ASSERT_TRUE(headless->tapText("不需要"));
  EXPECT_FALSE(dimmerShown());
  settleNetwork();
  EXPECT_EQ(server.count("GET", kRemind), 0u);
}

TEST_F(QVGetTaskControllerTest, SheetPreChoosesTheDefaultTargetThenJoinsAndLaterChanges) {
  // defaults 602 is the second row's target id, so that row is ticked when the sheet opens.
  open(kThreeTargets, "0", 602);
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  ASSERT_TRUE(sheetShown());
  EXPECT_TRUE(sameRect(page->coverView()->frame(), ui::Rect{0, 0, 375, 667}));
  // The target table starts at 0.6 of the height, 400.2, and ends 44 above the bottom, leaving
  // room for the confirm from 623 to 667. The close button is 20 by 20 at 345 across and 30 above
  // the table.
  EXPECT_TRUE(sameRect(page->coverView()->targetTable()->frame(), ui::Rect{0, 0.6 * 667, 375, 0.4 * 667 - 44}));
  EXPECT_TRUE(sameRect(headless->findIdentifier("close")->frame(), ui::Rect{345, 0.6 * 667 - 30, 20, 20}));
  EXPECT_TRUE(sameRect(page->coverView()->okButton()->frame(), ui::Rect{0, 623, 375, 44}));
  EXPECT_EQ(page->coverView()->okButton()->currentTitle(), "确定");
  EXPECT_TRUE(headless->findText("设定目标"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, Y, G}));
  EXPECT_TRUE(confirmEnabled());
  // The reward text carries the row's coin, which is 8 for the second row.
  EXPECT_EQ(targetCell(1)->taskreward.lock()->text(), "完成目标 +8");

  tapAndSettle("btn");
  EXPECT_FALSE(sheetShown());
  auto join = server.lastRequest("POST", kJoin);
  ASSERT_TRUE(join);
  EXPECT_EQ(join->param("task_id"), "3006") << "the row's task id";
  EXPECT_EQ(join->param("target_id"), "602");
  EXPECT_TRUE(promptShown());
  // A successful join with a choice of targets marks the page as doing. The button switches to
  // 重设目标, and the next confirm changes the target instead of joining.
  EXPECT_EQ(page->isDoing(), "1");
  EXPECT_EQ(joinButton().currentTitle(), "重设目标");

  // Joined now: the next confirm changes the target.
  ASSERT_TRUE(headless->tapText("不需要"));
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  ASSERT_TRUE(headless->tapText("每天3次"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, G, Y}));
  tapAndSettle("btn");
  auto change = server.lastRequest("PUT", kTarget);
  ASSERT_TRUE(change);
  // The change sends new_target instead of target_id, and no second join goes out.
  EXPECT_EQ(change->query,
            (std::map<std::string, std::string>{{"task_id", "3006"}, {"new_target", "603"}, {"token", "tokJ"}}));
  EXPECT_EQ(server.count("POST", kJoin), 1u);
  // The change shows the reply's msg as an info HUD over a dark mask, and no reminder prompt
  // follows.
  EXPECT_EQ(hudText(), "重设成功，明天开始生效");
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
  EXPECT_FALSE(dimmerShown());
  EXPECT_FALSE(headless->findText("设置提醒")) << "no prompt after a change";
}

TEST_F(QVGetTaskControllerTest, WithoutADefaultRowTheConfirmWaitsForAChoice) {
  // 999 matches no row, so nothing is ticked and the confirm stays disabled. Tapping it leaves the
  // sheet up.
  open(kThreeTargets, "0", 999);
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, G, G}));
  EXPECT_FALSE(page->coverView()->okButton()->isEnabled());
  EXPECT_EQ(page->coverView()->okButton()->backgroundColor(), QVPalette::kInactive);
  headless->tapIdentifier("btn");
  EXPECT_TRUE(sheetShown());

  ASSERT_TRUE(headless->tapText("每天3次"));
  EXPECT_TRUE(confirmEnabled());
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, G, Y}));
  ASSERT_TRUE(headless->tapText("每天1次"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{Y, G, G}));
  EXPECT_EQ(page->remind_msg(), "该吃早餐了") << "one group keeps the opener's text";

  // Closing sends nothing.
  ASSERT_TRUE(headless->tapIdentifier("close"));
  EXPECT_FALSE(sheetShown());
  settleNetwork();
  EXPECT_EQ(server.count("POST", kJoin), 0u);
}

// Tapping another row unticks the pre-chosen one; tapping it again ticks it alone.
TEST_F(QVGetTaskControllerTest, OnlyTheLastChosenRowIsTicked) {
  // Opened as joined with 601, so the first row starts ticked.
  open(kThreeTargets, "1", 601);
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{Y, G, G}));
  ASSERT_TRUE(headless->tapText("每天2次"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, Y, G}));
  ASSERT_TRUE(headless->tapText("每天1次"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{Y, G, G}));
  tapAndSettle("btn");
  EXPECT_EQ(sentParam("PUT", kTarget, "new_target"), "601") << "the current target again";
}

TEST_F(QVGetTaskControllerTest, SeveralGroupsShowTheGroupListFirst) {
  // An empty reminder text is passed so the text the page builds from the chosen row can be
  // checked.
  open(kTwoGroups, "0", 0, 3000, "");
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  ASSERT_TRUE(sheetShown());
  ASSERT_TRUE(groupListShown());
  // The group list starts at 0.6 of the height and is 300 high. The target table stays empty until
  // a group is chosen.
  EXPECT_TRUE(sameRect(page->coverView()->groupTable()->frame(), ui::Rect{0, 0.6 * 667, 375, 300}));
  EXPECT_EQ(page->coverView()->targetTable()->numberOfRowsInSection(0), 0);
  auto& groups = *page->coverView()->groupTable();
  std::vector<std::string> shown;
  for (int r = 0; r < groups.numberOfRowsInSection(0); ++r)
    shown.push_back(groups.cellForRowAtIndexPath({0, r})->textLabel()->text());
  EXPECT_EQ(shown, (std::vector<std::string>{"轻松", "挑战"}));

  // Choosing a group hides the list and fills the target table with that group's two rows.
  // defaults 0 ticks neither of them.
  ASSERT_TRUE(headless->tapText("挑战"));
  EXPECT_FALSE(groupListShown());
  EXPECT_EQ(page->coverView()->targetTable()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(ticks(), (std::vector<std::string>{G, G}));
  ASSERT_TRUE(headless->tapText("走10000步"));
  // With several groups, choosing a row replaces the reminder text with one built from the row's
  // description.
  EXPECT_EQ(page->remind_msg(), "主人，说好的走10000步，准备好了就过来打卡吧~");
  tapAndSettle("btn");
  EXPECT_EQ(sentParam("POST", kJoin, "target_id"), "703");
  ASSERT_TRUE(promptShown());

  // The editor gets the first target's default time and weekdays, not the chosen one's.
  tapAndSettle("SetRemindClick");
  EXPECT_FALSE(dimmerShown());
  auto query = server.lastRequest("GET", kRemind);
  ASSERT_TRUE(query);
  // The reminder query sends the page's task id, 3000, not a row's id.
  EXPECT_EQ(query->query, (std::map<std::string, std::string>{{"task_id", "3000"}, {"token", "tokJ"}}));
  runFor(0.5);
  auto editor = std::dynamic_pointer_cast<QVRemindController>(nav->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->task_id(), 3000);
  EXPECT_EQ(editor->target_id(), 703);
  EXPECT_EQ(editor->remind_status(), 1);
  EXPECT_EQ(editor->remind_msg(), "主人，说好的走10000步，准备好了就过来打卡吧~");
  // 0900 and 1010101 come from the first group's row 701, although 703 was the target joined.
  EXPECT_EQ(editor->defaultRemindTime(), "0900");
  EXPECT_EQ(editor->days(), "1010101");
}

TEST_F(QVGetTaskControllerTest, GroupsPreChooseTheDefaultWithinTheirOwnTargets) {
  // 702 belongs to the second group. The first group therefore shows no tick and a disabled
  // confirm, while the second group ticks its first row.
  open(kTwoGroups, "1", 702, 3000);
  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  ASSERT_TRUE(headless->tapText("轻松"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{G}));
  EXPECT_FALSE(page->coverView()->okButton()->isEnabled());
  // Closing the sheet lets the join button open it again from the group list.
  page->close();

  ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
  ASSERT_TRUE(headless->tapText("挑战"));
  EXPECT_EQ(ticks(), (std::vector<std::string>{Y, G}));
  EXPECT_TRUE(confirmEnabled());
}

TEST_F(QVGetTaskControllerTest, ReminderQueryOpensTheListOrTheEditor) {
  struct Case {
    std::string what;
    Json reply;
    Fault fault;
    std::string pushed;  // "list", "editor" or ""
    std::string hud;
  };
  const Json entries = Json::array({{{"ct", "k1"}, {"time", "0730"}, {"days", "1111111"}, {"status", "1"}}});
  // The query's outcome decides what is pushed. A non-empty result pushes the list, and an empty
  // or missing result pushes the editor. A non-zero status stays on the page and shows the reply's
  // msg, or 查询失败 when it has none. Status 450103 shows none of the reply's text, and a dropped
  // reply shows 查询失败.
  const std::vector<Case> cases = {
      {"reminders", {{"status", 0}, {"result", entries}}, Fault::None, "list", ""},
      {"none", {{"status", 0}, {"result", Json::array()}}, Fault::None, "editor", ""},
      {"no result", {{"status", 0}}, Fault::None, "editor", ""},
      {"refused with msg", {{"status", 450201}, {"msg", "任务不存在"}, {"result", entries}}, Fault::None, "", "任务不存在"},
      {"refused without msg", {{"status", 450201}, {"result", entries}}, Fault::None, "", "查询失败"},
      {"signed in elsewhere", {{"status", 450103}, {"msg", "x"}, {"result", entries}}, Fault::None, "", ""},
      {"transport failure", {{"status", 0}}, Fault::Drop, "", "查询失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(kOneTarget);
    server.on("GET", kRemind, c.reply);
    server.setFault("GET", kRemind, c.fault);
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    settleNetwork();
    headless->settle();
    ASSERT_TRUE(promptShown());
    tapAndSettle("SetRemindClick");
    runFor(0.5);
    auto top = nav->topViewController();
    if (c.pushed == "list") {
      auto list = std::dynamic_pointer_cast<QVRemindListController>(top);
      ASSERT_TRUE(list);
      EXPECT_EQ(list->task_id(), 3005);
      EXPECT_EQ(list->target_id(), 501);
    } else if (c.pushed == "editor") {
      auto editor = std::dynamic_pointer_cast<QVRemindController>(top);
      ASSERT_TRUE(editor);
      // The editor gets the opener's reminder text and the single target's 0730 and 1111111.
      EXPECT_EQ(editor->remind_msg(), "该吃早餐了");
      EXPECT_EQ(editor->defaultRemindTime(), "0730");
      EXPECT_EQ(editor->days(), "1111111");
    } else {
      EXPECT_EQ(top, page);
      if (!c.hud.empty()) {
        EXPECT_EQ(hudText(), c.hud);
        ASSERT_TRUE(ui::ProgressHUD::current());
        EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
      } else {
        // For 450103 the check is only that the reply's own msg "x" is not shown.
        EXPECT_NE(hudText(), "x");
      }
    }
    // Dismisses the HUD and waits a second, so the next case starts with no HUD up.
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.setFault("GET", kRemind, Fault::None);
    server.clearRequests();
  }
}

TEST_F(QVGetTaskControllerTest, JoinRefusedOrFailedLeavesThePageNotJoined) {
  struct Case {
    std::string what;
    Json reply;
    Fault fault;
    std::string hud;
    ui::ProgressHUDStyle style;
  };
  // A refusal shows the reply's msg as an info HUD, and a dropped reply shows 服务器超时 as an error.
  // Both use a dark mask and leave neither the dimmer nor the prompt.
  const std::vector<Case> cases = {
      {"refused", {{"status", 450203}, {"msg", "您已领取过该任务"}}, Fault::None, "您已领取过该任务", ui::ProgressHUDStyle::Info},
      {"failed", {{"status", 0}}, Fault::Drop, "服务器超时", ui::ProgressHUDStyle::Error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(kThreeTargets, "0", 601);
    server.on("POST", kJoin, c.reply);
    server.setFault("POST", kJoin, c.fault);
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    tapAndSettle("btn");
    EXPECT_FALSE(dimmerShown());
    EXPECT_FALSE(headless->findText("设置提醒"));
    EXPECT_EQ(hudText(), c.hud);
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    // The page stays not joined, and the button still reads 领取任务.
    EXPECT_EQ(page->isDoing(), "0");
    EXPECT_EQ(joinButton().currentTitle(), "领取任务");
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.setFault("POST", kJoin, Fault::None);
  }
}

// A refused change drops the dimmer and keeps the target; the reply's own words are shown.
TEST_F(QVGetTaskControllerTest, RefusedOrFailedTargetChangeKeepsTheTarget) {
  struct Case {
    std::string what;
    Json reply;
    Fault fault;
    std::string hud;
  };
  // A refusal with a msg shows it, a refusal without one leaves the HUD text empty, and a dropped
  // reply shows 服务器繁忙.
  const std::vector<Case> cases = {
      {"refused with msg", {{"status", 450204}, {"msg", "您还没有领取该任务"}}, Fault::None, "您还没有领取该任务"},
      {"refused without msg", {{"status", 450204}}, Fault::None, ""},
      {"failed", {{"status", 0}}, Fault::Drop, "服务器繁忙"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(kThreeTargets, "1", 601);
    server.on("PUT", kTarget, c.reply);
    server.setFault("PUT", kTarget, c.fault);
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    ASSERT_TRUE(headless->tapText("每天2次"));
    tapAndSettle("btn");
    // Exactly one change goes out, and the page stays joined afterwards.
    EXPECT_EQ(server.count("PUT", kTarget), 1u);
    EXPECT_FALSE(dimmerShown());
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(page->isDoing(), "1");
    EXPECT_EQ(joinButton().currentTitle(), "重设目标");
    ui::ProgressHUD::dismiss();
    runFor(1);
    server.setFault("PUT", kTarget, Fault::None);
    server.clearRequests();
  }
}

// Only a target reply with status 0 is taken; a refusal says why and offers nothing.
TEST_F(QVGetTaskControllerTest, RefusedTargetReplyOffersNothing) {
  Json refused = {{"status", 450202}, {"msg", "目标组不存在"}, {"result", targetResult(kThreeTargets)}};
  openWithReply(refused);
  EXPECT_EQ(hudText(), "目标组不存在");
  ASSERT_TRUE(ui::ProgressHUD::current());
  EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
  ui::ProgressHUD::dismiss();
  runFor(1);
  // The groups of a refused reply are not kept. There is no first target, and the join button
  // opens no sheet.
  EXPECT_TRUE(page->targetGroups().groups.empty());
  EXPECT_EQ(joinButton().currentTitle(), "领取任务");
  headless->tapIdentifier("getTaskBtn");
  EXPECT_FALSE(sheetShown());
  EXPECT_FALSE(page->targetGroups().firstTarget());
}

TEST_F(QVGetTaskControllerTest, TaskIdIsSentAsTheOpenerGaveIt) {
  struct Case {
    Json taskId;
    std::string sent;
  };
  // The query carries the id as the opener gave it. A number, a text, a non-numeric text and a
  // fraction each come back unchanged as text.
  const std::vector<Case> cases = {{3005, "3005"}, {"3005", "3005"}, {"T-3005", "T-3005"}, {3005.5, "3005.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taskId.dump());
    open(kOneTarget, "0", 0, c.taskId);
    auto target = server.lastRequest("GET", kTarget);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->param("task_id"), c.sent);
    EXPECT_EQ(page->task_id(), c.taskId);
    ASSERT_TRUE(headless->tapIdentifier("getTaskBtn"));
    settleNetwork();
    EXPECT_EQ(sentParam("POST", kJoin, "task_id"), "3005") << "the join sends the row's own id";
    tapAndSettle("SetRemindClick");
    // The reminder query sends the page's id again, exactly as given.
    EXPECT_EQ(sentParam("GET", kRemind, "task_id"), c.sent);
    server.clearRequests();
  }
}

TEST_F(QVGetTaskControllerTest, WithoutATaskIdNothingIsSent) {
  // Null and an empty text both count as no task id. No target request goes out, and the join
  // stays disabled even when its action is called directly.
  for (const Json& taskId : {Json(nullptr), Json("")}) {
    SCOPED_TRACE(taskId.dump());
    server.clearRequests();
    open(kOneTarget, "0", 0, taskId);
    EXPECT_EQ(server.count("GET", kTarget), 0u);
    EXPECT_FALSE(joinButton().isEnabled());
    EXPECT_EQ(joinButton().backgroundColor(), QVPalette::kInactive);
    page->getTaskBtnClick();
    settleNetwork();
    EXPECT_EQ(server.count("POST", kJoin), 0u);
    EXPECT_FALSE(dimmerShown());
  }
}

// A join or a change goes out once, however often its action runs while it is in flight.
TEST_F(QVGetTaskControllerTest, ActionsInFlightSendNothingMore) {
  open(kOneTarget);
  server.setDelay("POST", kJoin, 0.3);
  // The second call finds the join still in flight, held by the 0.3 second delay, and sends
  // nothing.
  page->getTaskBtnClick();
  page->getTaskBtnClick();
  settleNetwork();
  EXPECT_EQ(server.count("POST", kJoin), 1u);
  // Takes the join's prompt down before the page is reopened.
  page->CancelCilck();

  open(kThreeTargets, "1", 601);
  server.setDelay("PUT", kTarget, 0.3);
  page->getTaskBtnClick();
  // Together these send one change, and the second removeCoverView, made while that change is in
  // flight, adds nothing.
  page->removeCoverView();
  page->removeCoverView();
  settleNetwork();
  EXPECT_EQ(server.count("PUT", kTarget), 1u);
  // The reply frees the way for the next change.
  page->getTaskBtnClick();
  page->removeCoverView();
  settleNetwork();
  EXPECT_EQ(server.count("PUT", kTarget), 2u);
}

}  // namespace
