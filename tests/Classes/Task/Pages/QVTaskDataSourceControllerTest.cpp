/*
 * Tests the task data-source page through the DataSourceTest fixture. The fixture supplies a
 * fixture server, a navigation stack with the task's page under the source page, and a record of
 * posted broadcasts. The tests cover how the list is fetched and drawn, how a tap on a row's
 * button leads either to an immediate switch or to a confirmation alert, and how each outcome
 * shows up in the PUT request, the broadcast and the stack. They also cover the offer that follows
 * a binding and the page's lifetime. Each test opens the page through openSourcePage, so the GET
 * counts below include that call's two loads.
 */
#include "DataSourceTestSupport.h"

#include "Device/QVDeviceInfoController.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDetailController.h"

namespace {

using Fault = FixtureServer::Fault;

// Adds nothing of its own. Every helper and member used below comes from DataSourceTest.
class QVTaskDataSourceControllerTest : public DataSourceTest {};

// Opening sends one GET when the view loads and another on its first appearance. Every later
// appearance sends one more, so the count goes from 2 to 3 below.
TEST_F(QVTaskDataSourceControllerTest, LoadsTheTaskSourcesOnOpeningAndAgainOnEachAppearance) {
  auto page = openSourcePage(nullptr, 1005);
  EXPECT_EQ(page->title(), "选择数据来源");
  auto sent = server.requests("GET", kListPath);
  ASSERT_EQ(sent.size(), 2u);  // the view's load and the first appearance's
  for (const auto& r : sent) {
    EXPECT_EQ(r.param("token"), "tokR");
    EXPECT_EQ(r.param("task_id"), "1005");
  }
  ASSERT_EQ(page->datasourceList().size(), 3u);
  EXPECT_EQ(page->tableview()->numberOfRowsInSection(0), 3);

  // A blank page pushed and popped makes the source page reappear without reopening it.
  push(std::make_shared<ui::ViewController>());
  nav->popViewController(true);
  settleScreens();
  EXPECT_EQ(server.count("GET", kListPath), 3u);
}

// rowText joins a cell's name, description, bound label, button title and button state with '|'.
// The last field is "on" or "off" depending on whether the button is enabled. The first row
// differs only when the opener is a QVTaskCommonController.
TEST_F(QVTaskDataSourceControllerTest, RowsFollowTheOpenerAndEachSourceState) {
  struct Case {
    const char* opener;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"common",
       {"手动记录|手动记录睡眠情况|已绑定|手动记录|on", "睡眠带|记录睡眠|已绑定|已开启|off",
        "乐跑|跑步应用|未绑定|去绑定|on"}},
      {"sport",
       {"手机|手机计步|已绑定|开启使用|on", "睡眠带|记录睡眠|已绑定|已开启|off", "乐跑|跑步应用|未绑定|去绑定|on"}},
      {"none",
       {"手机|手机计步|已绑定|开启使用|on", "睡眠带|记录睡眠|已绑定|已开启|off", "乐跑|跑步应用|未绑定|去绑定|on"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    // Resets the stack to the task page alone, so that each case's opener is the only page between
    // it and the source page.
    nav->setViewControllers({taskPage}, false);
    std::shared_ptr<ui::ViewController> opener;
    // The "none" case matches neither branch, so opener stays null.
    if (std::string(c.opener) == "common") opener = std::make_shared<QVTaskCommonController>();
    if (std::string(c.opener) == "sport") opener = std::make_shared<QVTaskDetailController>();
    auto page = openSourcePage(opener);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(rowText(*page, row), c.rows[size_t(row)]) << row;
  }
}

// State 0 reads as unbound, with the bind button. State 5 matches no known state: the row still
// reads bound, but the button keeps the empty title it was created with and stays enabled.
TEST_F(QVTaskDataSourceControllerTest, AnUnknownStateLeavesTheButtonAsItWas) {
  server.on("GET", kListPath, listReply({source(7, "甲", "一", 0), source(8, "乙", "二", 5)}));
  auto page = openSourcePage();
  EXPECT_EQ(rowText(*page, 0), "甲|一|未绑定|去绑定|on");
  EXPECT_EQ(rowText(*page, 1), "乙|二|已绑定||on");
}

// The header's height is the tip's height at system size 14, measured within 375 - 20 = 355
// points, plus 20.
TEST_F(QVTaskDataSourceControllerTest, HeaderIsTheTipMeasuredOneSizeLargerPlusTwenty) {
  auto page = openSourcePage();
  auto header = page->tableview()->headerViewForSection(0);
  ASSERT_TRUE(header);
  const double measured = ui::textSize(QVTaskDataSourceController::kTip, ui::Font::system(14), {375 - 20, 1e9}).height;
  // Checks that the larger font really makes the tip taller, so the equality below can only hold
  // if the page measured at size 14.
  EXPECT_GT(measured, ui::textSize(QVTaskDataSourceController::kTip, ui::Font::system(13), {375 - 20, 1e9}).height);
  EXPECT_DOUBLE_EQ(page->tipHeight(), measured);
  EXPECT_DOUBLE_EQ(header->height(), measured + 20);
  ASSERT_TRUE(headless->findText(QVTaskDataSourceController::kTip));
}

// The switch is announced, so that the task's page names the source its values now come from.
TEST_F(QVTaskDataSourceControllerTest, ABoundSourceWithNoneInUseSwitchesAtOnceAnnouncesItAndGoesBack) {
  // Both sources are in state 1 or 0 and neither is in use. A tap on the bound one therefore
  // switches at once without asking.
  server.on("GET", kListPath, listReply({source(1000000, "手机", "手机计步", 1), source(1300001, "乐跑", "跑步", 0)}));
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage(nullptr, 3001);
  tapRowButton(*page, 0);
  ASSERT_TRUE(server.waitForRequests("PUT", kSwitchPath, 1));
  settleScreens();
  auto put = server.lastRequest("PUT", kSwitchPath);
  EXPECT_EQ(put->param("device_id"), "1000000");
  EXPECT_EQ(put->param("task_id"), "3001");
  EXPECT_EQ(put->param("token"), "tokR");
  // Neither row of this list is in use, and a switch that leads straight back does not refresh the
  // rows.
  EXPECT_EQ(page->rowsInUse(), 0);
  EXPECT_EQ(stack().back(), taskPage);
  ASSERT_EQ(posted.size(), 1u);
  // The broadcast carries the chosen source's name and numeric id.
  EXPECT_EQ(posted[0], (nlohmann::json{{"deviceName", "手机"}, {"deviceId", 1000000}}));
}

// The fixture's default list has row 1 in use. A tap on the bound row 0 therefore asks first, and
// nothing is sent until the user confirms.
TEST_F(QVTaskDataSourceControllerTest, ABoundSourceWhileAnotherIsInUseAsksFirst) {
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage();
  tapRowButton(*page, 0);
  EXPECT_EQ(alertMessage(), "开启后将从手机获取数据来源");
  EXPECT_EQ(page->rowsInUse(), 1);
  tapAlert("放弃");
  EXPECT_EQ(server.count("PUT", kSwitchPath), 0u);
  EXPECT_EQ(stack().back(), page);
  EXPECT_TRUE(posted.empty());

  tapRowButton(*page, 0);
  tapAlert("确认开启");
  ASSERT_TRUE(server.waitForRequests("PUT", kSwitchPath, 1));
  settleScreens();
  EXPECT_EQ(server.lastRequest("PUT", kSwitchPath)->param("device_id"), "1000000");
  EXPECT_EQ(stack().back(), taskPage);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (nlohmann::json{{"deviceName", "手机"}, {"deviceId", 1000000}}));
}

// Row 1 is the source in use, so its disabled button and its icon both do nothing. Row 2 is
// unbound, and its name opens the device page.
TEST_F(QVTaskDataSourceControllerTest, ASourceInUseDoesNothingAndAnUnboundOneOpensItsDetailPage) {
  auto page = openSourcePage();
  tapRowButton(*page, 1);  // in use: the button is off
  auto icon = cellOf(*page, 1)->deviceIcon.lock();
  ASSERT_TRUE(headless->tap(icon->convertToScreen({10, 10})));
  settleScreens();
  EXPECT_EQ(stack().back(), page);
  EXPECT_FALSE(ui::AlertController::current());

  // The name is as touchable as the button.
  auto name = cellOf(*page, 2)->deviceName.lock();
  ASSERT_TRUE(headless->tap(name->convertToScreen({5, 5})));
  settleScreens();
  auto detail = std::dynamic_pointer_cast<QVDeviceInfoController>(stack().back());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->title(), "乐跑");
  EXPECT_EQ(detail->device().device_id, 1300001);
  EXPECT_EQ(server.count("PUT", kSwitchPath), 0u);
}

// Only a switch the server took leaves the page; otherwise the user reads why and stays.
TEST_F(QVTaskDataSourceControllerTest, ASwitchTheServerDidNotTakeKeepsThePage) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"refused with msg", envelope({}, 460001, "该设备未绑定"), Fault::None, "该设备未绑定"},
      {"refused without msg", envelope({}, 460001), Fault::None, "修改失败"},
      {"dropped", envelope({}), Fault::Drop, "修改失败"},
  };
  server.on("GET", kListPath, listReply(nlohmann::json::array({source(1000000, "手机", "手机计步", 1)})));
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("PUT", kSwitchPath, c.reply);
    server.setFault("PUT", kSwitchPath, c.fault);
    // The PUT count builds up across cases, so each case checks for exactly one more than before.
    const size_t before = server.count("PUT", kSwitchPath);
    tapRowButton(*page, 0);
    EXPECT_TRUE(waitForHud(c.shown));
    EXPECT_EQ(server.count("PUT", kSwitchPath), before + 1);
    settleScreens();
    EXPECT_EQ(stack().back(), page);
    EXPECT_TRUE(posted.empty());
    // Clears the HUD so that the next case's waitForHud cannot match the previous case's text.
    clearMessage();
  }
}

// The explicit loads are the third and fourth GETs, after the two from opening. A refusal shows
// the server's msg and a drop shows the page's own text. Neither replaces the three rows already
// held.
TEST_F(QVTaskDataSourceControllerTest, ARefusedOrFailedLoadKeepsTheRows) {
  auto page = openSourcePage();
  server.on("GET", kListPath, listReply(nlohmann::json::array(), 470001, "请稍后再试"));
  page->loadDataSources();
  awaitReply("GET", kListPath, 3);
  EXPECT_EQ(hudText(), "请稍后再试");
  EXPECT_EQ(page->datasourceList().size(), 3u);
  clearMessage();

  server.setFault("GET", kListPath, Fault::Drop);
  page->loadDataSources();
  awaitReply("GET", kListPath, 4);
  EXPECT_EQ(hudText(), "加载失败");
  EXPECT_EQ(page->datasourceList().size(), 3u);
}

// A binding that is reported while other pages cover the source page is held back. The offer to
// use the new source appears only once the page is on top again.
TEST_F(QVTaskDataSourceControllerTest, AfterABindingTheOfferWaitsUntilThePageIsBackOnTop) {
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage();
  push(std::make_shared<ui::ViewController>());  // the detail page
  push(std::make_shared<ui::ViewController>());  // the binding page
  // This notification uses the lower-case keys "devicename" and "device_id", unlike the broadcast
  // the page itself posts.
  fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr,
                                                {{"devicename", "睡眠带"}, {"device_id", 1203001}});
  settleScreens();
  EXPECT_FALSE(ui::AlertController::current());

  nav->popToViewController(page.get(), true);
  settleScreens();
  EXPECT_EQ(alertMessage(), "绑定成功是否立即开启使用");
  // The return to the top counts as an appearance, so the list is fetched a third time.
  EXPECT_EQ(server.count("GET", kListPath), 3u);  // back on screen: the rows are read again
  tapAlert("立即使用");
  ASSERT_TRUE(server.waitForRequests("PUT", kSwitchPath, 1));
  settleScreens();
  EXPECT_EQ(server.lastRequest("PUT", kSwitchPath)->param("device_id"), "1203001");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], (nlohmann::json{{"deviceName", "睡眠带"}, {"deviceId", 1203001}}));
  EXPECT_EQ(stack().back(), taskPage);
}

// A refused switch after the offer shows the server's msg, keeps the page and posts nothing.
TEST_F(QVTaskDataSourceControllerTest, AfterABindingARefusedSwitchAnnouncesNothing) {
  recordBroadcasts(kDataSourceDeviceNameNotification);
  auto page = openSourcePage();
  server.on("PUT", kSwitchPath, envelope({}, 460001, "该设备未绑定"));
  fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr,
                                                {{"devicename", "睡眠带"}, {"device_id", 1203001}});
  settleScreens();
  tapAlert("立即使用");
  EXPECT_TRUE(waitForHud("该设备未绑定"));
  settleScreens();
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(stack().back(), page);
  clearMessage();

  // "暂不开启" sends nothing.
  fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr,
                                                {{"devicename", "睡眠带"}, {"device_id", 1203001}});
  settleScreens();
  // Declining the offer sends no PUT, so the count stays at the one from the refused attempt.
  tapAlert("暂不开启");
  EXPECT_EQ(server.count("PUT", kSwitchPath), 1u);
}

// The page must be freed once popped. A binding notification posted afterwards must then raise no
// alert, so the page's observer neither keeps the page alive nor reaches it.
TEST_F(QVTaskDataSourceControllerTest, AReleasedPageNoLongerListens) {
  std::weak_ptr<QVTaskDataSourceController> weak;
  {
    auto page = openSourcePage();
    weak = page;
    nav->popViewController(true);
    settleScreens();
  }
  // Gives the pop animation and any pending work a second to finish before the page's expiry is
  // checked.
  runFor(1);
  EXPECT_TRUE(weak.expired());
  fnd::NotificationCenter::defaultCenter().post(kTaskSourceDeviceListNotification, nullptr,
                                                {{"devicename", "睡眠带"}, {"device_id", 1203001}});
  settleScreens();
  EXPECT_FALSE(ui::AlertController::current());
}

}  // namespace
