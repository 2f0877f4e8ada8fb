/*
 * Drives the task-library screen against a fixture server and reads what it shows back out of its
 * table. SetUp saves an account and serves a canned library reply, and open() builds a fresh
 * controller inside a navigation controller, then settles the UI and the network. The reply nests
 * three levels: groups, their types keyed by gid, and tasks keyed by tid. The tests check that
 * sections follow the types in group order, that row flags accept numbers or text, and that a
 * failed reload keeps the last list. They also check that selecting a row pushes the intro page
 * with the entry's fields, and that returning from it asks again. open() must run before any
 * helper that touches library.
 */
#include "Task/Library/QVTaskLibController.h"

#include "../../App/LoginScreenTestSupport.h"
#include "Core/QVAccount.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Task/Library/QVGetTaskController.h"
#include "Task/Library/QVTaskLibCell.h"
#include "Task/Library/QVTaskLibHeaderView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using fnd::Json;
using Fault = FixtureServer::Fault;
// Every library request is registered, counted and looked up under this path.
const char* kLibrary = "/rest/3.0/task/all/";

// The id and flag arguments are Json, so a case can pass a number or a text and check that both
// are read. The icon, the page and the reminder are built from name, so each entry's fields are
// distinct and predictable. def is 0 unless given.
Json entry(Json taskId, const std::string& name, Json isDoing, Json isNew, Json def = 0) {
  return {{"task_id", taskId}, {"task_name", name}, {"icon", "/icons/" + name + ".png"},
          {"is_doing", isDoing}, {"is_new", isNew}, {"html", "http://pages.test/intro/" + name},
          {"remind_msg", name + "提醒"}, {"remind_status", 1}, {"limit", 3}, {"default", def}};
}

// Two groups with types [A, B] and [C]; a third group has no types; type B has no tasks.
Json libraryReply() {
  // gid 9 is listed in groups but has no key under types, and tid 12 has no key under tasks. The
  // tasks mix numbers and texts for task_id, is_doing, is_new and default.
  return {{"status", 0},
          {"msg", ""},
          {"result",
           {{"groups", {{{"gid", 1}, {"gname", "饮食"}}, {{"gid", 2}, {"gname", "运动"}}, {{"gid", 9}, {"gname", "空"}}}},
            {"types",
             {{"1", {{{"tid", 11}, {"tname", "A"}}, {{"tid", 12}, {"tname", "B"}}}}, {"2", {{{"tid", 21}, {"tname", "C"}}}}}},
            {"tasks",
             {{"11", {entry(3005, "早餐", 0, 1, 7), entry("3006", "午餐", 1, 0, "8")}},
              {"21", {entry(3001, "跑步", "1", "1")}}}}}}};
}

class QVTaskLibControllerTest : public LoginScreenTest {
 protected:
  // The saved token is what the library request is later checked to carry. The reply registered
  // here serves every GET of kLibrary until a test registers another.
  void SetUp() override {
    LoginScreenTest::SetUp();
    QVAccount::accountWithDict({{"token", "tokL"}, {"user_id", 7}})->save();
    server.on("GET", kLibrary, libraryReply());
  }

  // A new controller is made on each call, so a test that opens more than once reads the reply
  // registered at that moment. The settle, then network, then settle order lets the request go out
  // on appearance and its reply be laid out.
  void open() {
    library = std::make_shared<QVTaskLibController>();
    nav = std::make_shared<QVNavigationController>(library);
    window->setRootViewController(nav);
    headless->settle();
    settleNetwork();
    headless->settle();
  }

  // Each header is read through the controller's own header method. A header of another class
  // yields "?", so a wrong view shows up in the comparison instead of crashing.
  std::vector<std::string> sectionTitles() {
    std::vector<std::string> titles;
    const auto& table = library->tableView();
    for (int s = 0; s < table->numberOfSections(); ++s) {
      auto header = std::dynamic_pointer_cast<QVTaskLibHeaderView>(library->viewForHeaderInSection(table.get(), s));
      titles.push_back(header ? header->taskTypeLabel.lock()->text() : "?");
    }
    return titles;
  }
  // Yields null when the row is not a QVTaskLibCell, which the callers guard with ASSERT_TRUE.
  std::shared_ptr<QVTaskLibCell> cell(int section, int row) {
    return std::dynamic_pointer_cast<QVTaskLibCell>(library->tableView()->cellForRowAtIndexPath({section, row}));
  }

  std::shared_ptr<QVTaskLibController> library;
  std::shared_ptr<QVNavigationController> nav;
};

TEST_F(QVTaskLibControllerTest, SectionsAreTheTypesOfAllGroupsInGroupOrder) {
  open();
  EXPECT_EQ(library->title(), "健康任务库");
  EXPECT_EQ(library->view()->backgroundColor(), QVPalette::kBackground);
  auto request = server.lastRequest("GET", kLibrary);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("token"), "tokL");

  const auto& table = library->tableView();
  // Group 1 contributes types 11 and 12, and group 2 contributes 21, giving A, B, C.
  EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"A", "B", "C"})) << "group 9 has no types: no section";
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  EXPECT_EQ(table->numberOfRowsInSection(1), 0) << "a type without tasks keeps its header";
  EXPECT_EQ(table->numberOfRowsInSection(2), 1);
  EXPECT_EQ(table->rectForHeaderInSection(1).height(), 45);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 49);
  EXPECT_TRUE(headless->findText("跑步"));
  EXPECT_TRUE(headless->findText("B"));
}

TEST_F(QVTaskLibControllerTest, RowsMarkJoinedAndNewTasks) {
  open();
  struct Case {
    int section, row;
    std::string name, got;
    bool newShown;
  };
  // The got text appears only where is_doing reads as 1, and the text "1" counts as much as the
  // number 1.
  const std::vector<Case> cases = {
      {0, 0, "早餐", "", true},      // is_doing 0, is_new 1
      {0, 1, "午餐", "已领", false},  // is_doing 1, is_new 0
      {2, 0, "跑步", "已领", true},   // both given as text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = cell(c.section, c.row);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reuseIdentifier(), "taskLibCell");
    EXPECT_EQ(row->taskTypeLabel.lock()->text(), c.name);
    EXPECT_EQ(row->gotLabel.lock()->text(), c.got);
    EXPECT_EQ(!row->newicon.lock()->isHidden(), c.newShown);
    EXPECT_EQ(row->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  }
}

TEST_F(QVTaskLibControllerTest, NewMarkOnlyForOne) {
  // Only a JSON number equal to 1 shows the mark. 2, the text "yes" and null hide it, while 1.0
  // compares equal to 1 and shows it.
  for (const Json& isNew : {Json(2), Json("yes"), Json(nullptr), Json(1.0)}) {
    SCOPED_TRACE(isNew.dump());
    // This reply has no msg and no gname, so the screen must cope without them.
    server.on("GET", kLibrary,
              Json{{"status", 0},
                   {"result",
                    {{"groups", {{{"gid", 1}}}}, {"types", {{"1", {{{"tid", 5}, {"tname", "T"}}}}}},
                     {"tasks", {{"5", {entry(1, "x", 0, isNew)}}}}}}});
    open();
    auto row = cell(0, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->newicon.lock()->isHidden(), !isNew.is_number() || isNew != 1);
  }
}

// A failed reload says so and keeps what the library showed, with no retry in its place.
TEST_F(QVTaskLibControllerTest, FailedOrRefusedReplyKeepsTheLastList) {
  open();
  ASSERT_EQ(library->tableView()->numberOfSections(), 3);
  struct Case {
    std::string what;
    std::function<void()> script;
    std::string said;
  };
  // A nonzero status shows the reply's own msg. A dropped reply, a body that is not JSON, and a
  // result that is not an object all show the same fallback text.
  const std::vector<Case> cases = {
      {"refused", [&] { server.on("GET", kLibrary, Json{{"status", 450201}, {"msg", "任务不存在"}}); }, "任务不存在"},
      {"dropped", [&] { server.setFault("GET", kLibrary, Fault::Drop); }, "网络不给力"},
      {"not json", [&] { server.setFault("GET", kLibrary, Fault::InvalidJson); }, "网络不给力"},
      {"no result", [&] {
         // A fault stays set on the server until it is cleared, so this case resets the earlier
         // one before its reply can arrive.
         server.setFault("GET", kLibrary, Fault::None);
         server.on("GET", kLibrary, Json{{"status", 0}, {"result", "none"}});
       }, "网络不给力"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.script();
    // Counting first lets waitForRequests wait for the reload that viewWillAppear starts, not for
    // an earlier request.
    const auto before = server.count("GET", kLibrary);
    library->viewWillAppear(false);
    ASSERT_TRUE(server.waitForRequests("GET", kLibrary, before + 1));
    settleNetwork();
    headless->settle();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(ui::ProgressHUD::current()->status(), c.said);
    EXPECT_FALSE(QVLoadFailure::retryView(*library->tableView())) << "the list stays in its place";
    // Dismissing and waiting makes the next case read its own HUD.
    ui::ProgressHUD::dismiss();
    runFor(1);
  }
}

TEST_F(QVTaskLibControllerTest, RowOpensTheIntroPageWithTheEntry) {
  open();
  struct Case {
    int section, row;
    Json taskId;
    std::string title, isDoing, html;
    int defaults;
  };
  const std::vector<Case> cases = {
      {0, 0, 3005, "早餐", "0", "http://pages.test/intro/早餐", 7},
      {0, 1, "3006", "午餐", "1", "http://pages.test/intro/午餐", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Popping back first makes topViewController the page pushed by this case's selection.
    nav->popToRootViewController(false);
    headless->settle();
    settleNetwork();
    library->didSelectRowAtIndexPath(library->tableView().get(), {c.section, c.row});
    // Half a second lets the push finish before the top controller is read.
    runFor(0.5);
    auto page = std::dynamic_pointer_cast<QVGetTaskController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), c.title);
    // isDoing comes out as text from a numeric is_doing, and defaults comes out as a number from 7
    // and from "8".
    EXPECT_EQ(page->task_id(), c.taskId) << "a number stays a number, a text a text";
    EXPECT_EQ(page->isDoing(), c.isDoing);
    EXPECT_EQ(page->defaults(), c.defaults);
    EXPECT_EQ(page->url(), c.html);
    EXPECT_EQ(page->remind_msg(), c.title + "提醒");
    EXPECT_EQ(page->remind_status(), 1);
    EXPECT_EQ(page->limit(), 3);
  }
}

// Coming back from the intro page asks again, so a task joined there reads "已领".
TEST_F(QVTaskLibControllerTest, ReturningAsksAgainAndShowsTheJoin) {
  open();
  ASSERT_TRUE(headless->tapText("早餐"));
  runFor(0.5);
  ASSERT_TRUE(std::dynamic_pointer_cast<QVGetTaskController>(nav->topViewController()));
  settleNetwork();

  // Only the first task's is_doing flips to 1, so a "已领" in row 0 can only come from the reload
  // after popping.
  Json joined = libraryReply();
  joined["result"]["tasks"]["11"][0]["is_doing"] = 1;
  server.on("GET", kLibrary, joined);
  const auto before = server.count("GET", kLibrary);
  nav->popViewController(true);
  runFor(0.5);
  // The pop must start a new GET of the library, which the count taken before it proves.
  ASSERT_TRUE(server.waitForRequests("GET", kLibrary, before + 1));
  settleNetwork();
  headless->settle();
  EXPECT_EQ(cell(0, 0)->gotLabel.lock()->text(), "已领");
}

}  // namespace
