/*
 * Drives the common task page's target-reset sheet through the headless UI against the fixture
 * server, and checks what it shows and what it sends. The helpers build the GET reply for the
 * target endpoint: a list of groups, plus a map from each group id, written as a string, to that
 * group's target rows. openWith registers the GET and PUT replies and then opens task 1006. The
 * tests then tap the reset button, pick rows in the sheet and tap OK. They check the tick images,
 * the state of the OK and reset buttons, the PUT parameters and the HUD message. One group opens
 * straight on its targets; several groups open on a group table first.
 */
#include "CommonPageTestSupport.h"

#include "Core/QVPalette.h"
#include "Task/Library/QVTaskTargetCell.h"
#include "Task/Pages/QVCommonTargetSheet.h"
#include "foundation/UserDefaults.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"

namespace {

using nlohmann::json;
using Fault = FixtureServer::Fault;

// Every row carries task_id 1006, the same task that openWith and the last test open.
json row(int targetID, const std::string& desc, int coin) {
  return {{"task_id", 1006}, {"target_id", targetID}, {"target_desc", desc}, {"coin", coin}};
}

struct Group {
  int gid;
  std::string gname;
  std::vector<json> rows;
};

// Each group's rows go under its gid converted to decimal text, so group 7 becomes targets["7"].
// An empty vector yields an empty groups array and an empty targets object, which the last test
// uses as a reply with no groups.
json groupsResult(const std::vector<Group>& groups) {
  json result = {{"groups", json::array()}, {"targets", json::object()}};
  for (const auto& g : groups) {
    result["groups"].push_back({{"gid", g.gid}, {"gname", g.gname}});
    result["targets"][std::to_string(g.gid)] = g.rows;
  }
  return result;
}

// The page's current target is "23:00前睡觉".
const std::vector<Group> kOneTarget = {{7, "默认", {row(10061, "23:00前睡觉", 5)}}};
// Three targets in one group; the middle one, 10061, is the page's current target, so row 1 is
// ticked when the sheet opens.
const std::vector<Group> kOneGroup = {
    {7, "默认", {row(10060, "22:30前睡觉", 8), row(10061, "23:00前睡觉", 5), row(10062, "23:30前睡觉", 3)}}};
// The same targets split across two groups. Group 7 holds none of the current target, and group 8
// holds it at row 0.
const std::vector<Group> kTwoGroups = {
    {7, "早睡", {row(10060, "22:30前睡觉", 8)}},
    {8, "晚睡", {row(10061, "23:00前睡觉", 5), row(10062, "23:30前睡觉", 3)}},
};

class TargetSheetTest : public CommonPageTest {
 protected:
  // Sets the "SleepCover" default to "1" and registers both replies before open, so any request
  // the page makes while opening finds a reply. The PUT reply is an empty success.
  void openWith(const std::vector<Group>& groups) {
    fnd::UserDefaults::standard().setString("SleepCover", "1");
    server.on("GET", kTarget, ok(groupsResult(groups)));
    server.on("PUT", kTarget, ok(json::object()));
    open(task(1006, 1006));
  }
  // Dereferenced without a check, so it is only valid after openWith or open has set page.
  QVCommonTargetSheet& sheet() { return *page->targetSheet(); }
  // The sheet on the key window, found by its identifier.
  std::shared_ptr<QVTargetSheetView> cover() const {
    // The cast yields null when no overlay has that identifier or the overlay is of another type,
    // so tests assert that the sheet is shown before they call through cover().
    return std::dynamic_pointer_cast<QVTargetSheetView>(overlay("commonresetTargetCoverView"));
  }
  ui::Button& resetButton() { return *outlet<ui::Button>("commonResetBtn"); }
  // Lists the check image name of each target row in order. layoutIfNeeded makes sure the cells
  // exist, and "?" marks a row whose cell is not a QVTaskTargetCell.
  std::vector<std::string> ticks() {
    std::vector<std::string> names;
    auto& table = *cover()->targetTable();
    table.layoutIfNeeded();
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
      auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(table.cellForRowAtIndexPath({0, r}));
      names.push_back(cell ? cell->checkImageView.lock()->image()->name() : "?");
    }
    return names;
  }
  // Taps the middle of the cell, converted to screen coordinates, so the touch goes through
  // hit-testing the way a finger would. A failed ASSERT only leaves this helper, so the calling
  // test keeps running.
  void tapRow(ui::TableView& table, int r) {
    table.layoutIfNeeded();
    ASSERT_TRUE(table.cellForRowAtIndexPath({0, r}));
    auto* cell = table.cellForRowAtIndexPath({0, r}).get();
    ASSERT_TRUE(headless->tap(cell->convertToScreen({cell->bounds().midX(), cell->bounds().midY()})));
  }
  // Waits for the PUT to reach the server, then settles the network and the UI so the HUD and the
  // sheet reflect the reply. The count of 1 holds per round only because ChangeOutcomes clears the
  // requests before each round.
  void tapOk() {
    ASSERT_TRUE(headless->tapIdentifier("commonOkBtn"));
    ASSERT_TRUE(server.waitForRequests("PUT", kTarget, 1));
    settleNetwork();
    headless->settle();
  }
  // kYellow is the image of the ticked row and kGray the image of every other row.
  static constexpr const char* kYellow = "ic_right_yellow52x52";
  static constexpr const char* kGray = "ic_right_gray52x52";
};

// With a single target there is nothing else to pick, so the reset button is disabled and shown in
// the inactive colour.
TEST_F(TargetSheetTest, OneGroupWithOneTargetLeavesNothingToChange) {
  openWith(kOneTarget);
  EXPECT_FALSE(resetButton().isEnabled());
  EXPECT_EQ(resetButton().backgroundColor(), QVPalette::kInactive);
}

TEST_F(TargetSheetTest, OneGroupOpensOnItsTargetsWithTheCurrentOneTicked) {
  openWith(kOneGroup);
  EXPECT_TRUE(resetButton().isEnabled());
  ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
  ASSERT_TRUE(sheet().isShown());
  EXPECT_FALSE(cover()->groupTable());
  EXPECT_TRUE(headless->findText("重设目标 （重设成功后第二天生效)"));
  EXPECT_TRUE(headless->findText("完成目标 +8"));
  // Row order follows the rows given: 10060, 10061, 10062, with the current target 10061 ticked.
  EXPECT_EQ(ticks(), (std::vector<std::string>{kGray, kYellow, kGray}));
  EXPECT_TRUE(cover()->okButton()->isEnabled());
  EXPECT_EQ(cover()->okButton()->backgroundColor(), QVPalette::kAccent);
  ASSERT_NO_FATAL_FAILURE(tapOk());
  EXPECT_FALSE(sheet().isShown());
  auto put = server.lastRequest("PUT", kTarget);
  EXPECT_EQ(put->param("task_id"), "1006");
  // Tapping OK without moving the tick still sends a PUT, carrying the current target.
  EXPECT_EQ(put->param("new_target"), "10061") << "the current target again";
  EXPECT_EQ(put->param("token"), "tokC");
}

TEST_F(TargetSheetTest, TappingARowMovesTheTick) {
  openWith(kOneGroup);
  ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
  tapRow(*cover()->targetTable(), 1);
  // Tapping the ticked row keeps it ticked; rows do not toggle off.
  EXPECT_EQ(ticks(), (std::vector<std::string>{kGray, kYellow, kGray})) << "the current row stays ticked";
  tapRow(*cover()->targetTable(), 2);
  EXPECT_EQ(ticks(), (std::vector<std::string>{kGray, kGray, kYellow}));
  ASSERT_NO_FATAL_FAILURE(tapOk());
  EXPECT_EQ(server.lastRequest("PUT", kTarget)->param("new_target"), "10062");
  // After a successful PUT the label still shows the old target.
  EXPECT_EQ(outlet("commonTargetLabel")->text(), "23:00前睡觉") << "in force from tomorrow";
}

TEST_F(TargetSheetTest, SeveralGroupsOpenOnTheGroupList) {
  struct Case {
    int group;
    std::vector<std::string> ticks;
    bool okEnabled;
  };
  openWith(kTwoGroups);
  // Tapping group 0 (gid 7) shows only 10060, which is not current, so it is gray and OK is
  // disabled. Tapping group 1 (gid 8) ticks its first row, the current target, and enables OK.
  for (const Case& c : {Case{0, {kGray}, false}, Case{1, {kYellow, kGray}, true}}) {
    SCOPED_TRACE(c.group);
    ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
    ASSERT_TRUE(sheet().isShown());
    ASSERT_TRUE(cover()->groupTable());
    EXPECT_TRUE(cover()->groupTable()->superview());
    EXPECT_EQ(cover()->targetTable()->numberOfRowsInSection(0), 0) << "an empty target table under the groups";
    EXPECT_TRUE(headless->findText("早睡"));
    EXPECT_TRUE(headless->findText("晚睡"));
    tapRow(*cover()->groupTable(), c.group);
    // Picking a group takes the group table out of the view hierarchy, leaving the target table.
    EXPECT_FALSE(cover()->groupTable()->superview());
    EXPECT_EQ(ticks(), c.ticks);
    EXPECT_EQ(cover()->okButton()->isEnabled(), c.okEnabled);
    ASSERT_TRUE(headless->tapIdentifier("close"));
    EXPECT_FALSE(sheet().isShown());
  }
  EXPECT_EQ(server.count("PUT", kTarget), 0u) << "closing sends nothing";
}

// One page serves all three rounds. Each round registers its own reply and fault and clears the
// requests, so tapOk's wait counts only that round's PUT. Every outcome leaves the label unchanged
// and keeps the page on top.
TEST_F(TargetSheetTest, ChangeOutcomes) {
  struct Case {
    const char* what;
    json reply;
    Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {"taken", ok(json::object()), Fault::None, "重设成功，明天开始生效"},
      {"refused", refusal("今天已经改过目标了"), Fault::None, "今天已经改过目标了"},
      {"no reply", ok(json::object()), Fault::Drop, "服务器繁忙"},
  };
  openWith(kOneGroup);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("PUT", kTarget, c.reply);
    server.setFault("PUT", kTarget, c.fault);
    server.clearRequests();
    ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
    ASSERT_NO_FATAL_FAILURE(tapOk());
    EXPECT_TRUE(waitForHud(c.message));
    EXPECT_EQ(outlet("commonTargetLabel")->text(), "23:00前睡觉");
    EXPECT_EQ(nav->topViewController(), page);
    // Clears the HUD so the next round's waitForHud cannot match this round's message.
    clearMessage();
  }
}

TEST_F(TargetSheetTest, GroupsNotGivenLeaveTheButtonOpeningNothing) {
  // A refused GET and a GET with no groups both leave the reset button tappable, but tapping it
  // shows no sheet. Each page is popped without animation so the next open starts from the same
  // stack.
  for (const json& reply : {refusal("失败"), ok(groupsResult({}))}) {
    server.on("GET", kTarget, reply);
    open(task(1006, 1006));
    ASSERT_TRUE(headless->tapIdentifier("commonResetBtn"));
    EXPECT_FALSE(sheet().isShown());
    nav->popViewController(false);
  }
}

}  // namespace
