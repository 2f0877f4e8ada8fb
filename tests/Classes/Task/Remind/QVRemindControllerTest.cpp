/*
 * Tests QVRemindController, the reminder editor. It has a time row and a weekday row, a weekday
 * panel with multiple selection, and a 24-by-60 time picker. Saving with a ct key sends a PUT and
 * saving without one sends a POST. On success the editor is replaced by QVRemindListController,
 * and local notifications are scheduled when the reminder is on. openEditor sets every field
 * before pushing, then keeps the controller in editor so tests can compare the navigation stack
 * with it. The RemindScreenTest fixture supplies the server, the navigation stack rooted at
 * taskPage, the record and envelope reply builders, and fires for reading scheduled notifications.
 */
#include "Task/Remind/QVRemindController.h"

#include "Core/QVPalette.h"
#include "RemindScreenTestSupport.h"
#include "Task/Remind/QVRemindCell.h"
#include "Task/Remind/QVRemindListController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

#include <map>
#include <optional>

namespace {

using Fault = FixtureServer::Fault;
namespace LN = svc::LocalNotifications;

class QVRemindControllerTest : public RemindScreenTest {
 protected:
  // days is seven flags with Monday first. defaultTime may be absent or empty. key becomes ct, and
  // a present ct makes the save a PUT on an existing reminder. status becomes remind_status and
  // defaults to 1.
  std::shared_ptr<QVRemindController> openEditor(const std::string& days, std::optional<std::string> defaultTime,
                                                 std::optional<std::string> key = std::nullopt, int status = 1) {
    auto e = std::make_shared<QVRemindController>();
    e->setTask_id(3000);
    e->setTarget_id(30001);
    e->setRemind_msg("该走路了");
    e->setDays(days);
    e->setDefaultRemindTime(std::move(defaultTime));
    e->setCt(std::move(key));
    e->setRemind_status(status);
    push(e);
    editor = e;
    return e;
  }

  // Row 0 is the time and row 1 the weekdays. "?" means there is no cell or no detail label.
  std::string detail(int row) {
    auto cell = shownView<ui::TableView>("tablview")->cellForRowAtIndexPath({0, row});
    return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : "?";
  }
  // Either panel, weekdays or time, counts as open while the view with identifier "CoverView" is
  // shown.
  bool coverShown() { return shownView<ui::View>("CoverView") != nullptr; }

  // Taps weekday rows in the panel, in order, then its "保存".
  void tapDays(const std::vector<std::string>& names) {
    // The panel opens from the weekday row's title.
    ASSERT_TRUE(headless->tapText("提醒周期"));
    ASSERT_TRUE(coverShown());
    for (const auto& name : names) ASSERT_TRUE(headless->tapText(name)) << name;
    ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
  }
  void save() { ASSERT_TRUE(headless->tapIdentifier("saveBtn")); }

  std::shared_ptr<QVRemindController> editor;
};

TEST_F(QVRemindControllerTest, ScreenShowsTheTipTheSaveButtonAndTheIncomingChoices) {
  struct Case {
    std::string days;
    std::optional<std::string> defaultTime;
    std::string timeRow, weekRow;
  };
  // Worked examples. Days "1000011" sets Monday, Saturday and Sunday; all ones show the every-day
  // text; all zeros show the placeholder. A four-digit "0930" shows as 09:30, a three-digit "930"
  // as 9:30, and "9:30" stays as given. An absent default and an empty one both show the
  // placeholder.
  const std::vector<Case> cases = {
      {"1111111", "21:00", "21:00", "每天"},
      {"0000000", std::nullopt, "请选择", "请选择"},
      {"0000000", "", "请选择", "请选择"},
      {"1000011", "0930", "09:30", "周一 周六 周日"},
      {"0100000", "930", "9:30", "周二"},
      {"0010000", "9:30", "9:30", "周三"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days + " " + c.defaultTime.value_or("(none)"));
    openEditor(c.days, c.defaultTime);
    EXPECT_EQ(editor->title(), "设置提醒");
    EXPECT_EQ(detail(0), c.timeRow);
    EXPECT_EQ(detail(1), c.weekRow);
    EXPECT_TRUE(headless->findText("提醒时间"));
    EXPECT_TRUE(headless->findText("提醒周期"));
    // Pops with animation and waits half a second so the next editor is pushed onto a settled
    // stack.
    nav->popViewController(true);
    runFor(0.5);
  }
  openEditor("1111111", "21:00");
  EXPECT_EQ(shownView<ui::TableView>("tablview")->style(), ui::TableViewStyle::Grouped);
  EXPECT_EQ(shownView<ui::TableView>("tablview")->rowHeight(), 49);
  auto* tip = dynamic_cast<ui::Label*>(headless->findText("Bexo会在您设定的时间提醒您哦~"));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->textColor(), QVPalette::kTipText);
  EXPECT_EQ(tip->superview()->backgroundColor(), QVPalette::kTipBackground);
  EXPECT_EQ(shownView<ui::Button>("saveBtn")->frame(), (ui::Rect{30, 40, 315, 44}));
  EXPECT_EQ(shownView<ui::Button>("saveBtn")->backgroundColor(), QVPalette::kAccent);
  EXPECT_EQ(shownView<ui::Button>("saveBtn")->title(ui::ControlState::Normal), "保存");
}

TEST_F(QVRemindControllerTest, WeekdayPanelOpensUnselectedAndKeepsTheOrderOfChoosing) {
  openEditor("0000000", "21:00");
  ASSERT_TRUE(headless->tapText("提醒周期"));
  ASSERT_TRUE(coverShown());
  EXPECT_EQ(shownView<ui::View>("CoverView")->backgroundColor(), ui::Color::black().withAlpha(0.6f));
  ASSERT_TRUE(shownView<ui::TableView>("weekTableview"));
  // The panel is 315 points tall and sits at the bottom of a 667-point screen, so its top is at
  // 352.
  EXPECT_EQ(shownView<ui::TableView>("weekTableview")->frame(), (ui::Rect{0, 667 - 315, 375, 315}));
  EXPECT_TRUE(shownView<ui::TableView>("weekTableview")->allowsMultipleSelection());
  EXPECT_EQ(shownView<ui::TableView>("weekTableview")->numberOfRowsInSection(0), 7);
  // The dimmed part takes the tap and does nothing.
  ASSERT_TRUE(headless->tap({100, 100}));
  EXPECT_TRUE(coverShown());

  // Tapped in the order Friday, Monday, Wednesday. Rows 0 and 4 (Monday and Friday) show the
  // yellow tick, while Tuesday at row 1 stays gray.
  for (const char* name : {"周五", "周一", "周三"}) ASSERT_TRUE(headless->tapText(name));
  auto icon = [&](int row) {
    auto cell = std::dynamic_pointer_cast<QVRemindCell>(shownView<ui::TableView>("weekTableview")->cellForRowAtIndexPath({0, row}));
    auto image = cell ? cell->checkIcon.lock() : nullptr;
    return image && image->image() ? image->image()->name() : std::string("?");
  };
  EXPECT_EQ(icon(0), "ic_right_yellow52x52");
  EXPECT_EQ(icon(1), "ic_right_gray52x52");
  EXPECT_EQ(icon(4), "ic_right_yellow52x52");
  ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
  EXPECT_FALSE(coverShown());
  EXPECT_FALSE(shownView<ui::TableView>("weekTableview")) << "the panel goes with the cover";
  // The detail text keeps the tapping order. The days sent below are in Monday-first order,
  // "1010100", whatever order the days were tapped in.
  EXPECT_EQ(detail(1), "周五 周一 周三");

  // Registers the POST reply so the save completes and the editor leaves.
  server.on("POST", kRemindPath, envelope(record("k1", "1010100", "2100", "1")));
  save();
  awaitReply("POST", kRemindPath, 1);
  EXPECT_EQ(server.lastRequest("POST", kRemindPath)->param("days"), "1010100");
}

// A day chosen when the panel opens shows checked but its row is not selected: the first tap
// selects it, the second drops it.
TEST_F(QVRemindControllerTest, PreChosenDayTakesTwoTapsToDrop) {
  openEditor("0000011", "21:00");
  ASSERT_TRUE(headless->tapText("提醒周期"));
  ASSERT_TRUE(headless->tapText("周六"));
  // The pre-chosen Saturday and Sunday are already in chosenDays. The first tap on Saturday
  // selects its row without removing it.
  EXPECT_EQ(editor->chosenDays(), (std::vector<std::string>{"周六", "周日"}));
  ASSERT_TRUE(headless->tapText("周六"));
  EXPECT_EQ(editor->chosenDays(), (std::vector<std::string>{"周日"}));
  ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
  EXPECT_EQ(detail(1), "周日");
}

TEST_F(QVRemindControllerTest, SaveWithoutADayOrATimeSendsNothing) {
  struct Case {
    const char* name;
    std::string days;
    std::optional<std::string> defaultTime;
    std::vector<std::string> taps;  // weekday rows tapped before saving
  };
  // Each case reaches the save with no day chosen or with no usable time, and each is rejected on
  // the device without a request.
  const std::vector<Case> cases = {
      {"no day chosen", "0000000", "21:00", {}},
      // Every day deselected (two taps each) counts as no day, not as "every day".
      {"every day dropped", "1111111", "21:00",
       {"周一", "周一", "周二", "周二", "周三", "周三", "周四", "周四", "周五", "周五", "周六", "周六", "周日", "周日"}},
      {"no default, nothing picked", "1000000", std::nullopt, {}},
      {"empty default, nothing picked", "1000000", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openEditor(c.days, c.defaultTime);
    // The weekday panel is opened only when a case has taps to make.
    if (!c.taps.empty()) tapDays(c.taps);
    save();
    ASSERT_TRUE(waitForHud("请设置正确提醒时间"));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    clearMessage();
    settleNetwork();
    // Settling the network first ensures that any request sent would already have been counted.
    EXPECT_EQ(server.count("POST", kRemindPath), 0u);
    EXPECT_EQ(stack().back(), editor);
    nav->popViewController(true);
    runFor(0.5);
  }
}

TEST_F(QVRemindControllerTest, WheelsOpenAtTheTimeInEffectAndAWheelLeftAloneCountsAsShown) {
  struct Case {
    std::optional<std::string> defaultTime;
    int openHour, openMinute;
    int component, row;  // the one wheel turned
    std::string shown, sent;
  };
  // Hour and minute open at the parsed default. Both an absent default and the out-of-range
  // "25:99" open at 9:00. Only the turned wheel changes: "9:45" with the hour wheel set to row 10
  // gives 10:45, sent as "1045". A turned wheel always produces four zero-padded digits.
  const std::vector<Case> cases = {
      {std::nullopt, 9, 0, 1, 30, "09:30", "0930"},
      {"21:00", 21, 0, 1, 30, "21:30", "2130"},
      {"2100", 21, 0, 0, 7, "07:00", "0700"},
      {"9:45", 9, 45, 0, 10, "10:45", "1045"},
      {"0930", 9, 30, 1, 5, "09:05", "0905"},
      {"25:99", 9, 0, 1, 15, "09:15", "0915"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaultTime.value_or("(none)") + " → " + c.shown);
    openEditor("1000000", c.defaultTime);
    ASSERT_TRUE(headless->tapText("提醒时间"));
    ASSERT_TRUE(coverShown());
    auto picker = shownView<ui::PickerView>("pickeview");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selectedRowInComponent(0), c.openHour);
    EXPECT_EQ(picker->selectedRowInComponent(1), c.openMinute);
    EXPECT_EQ(picker->rowHeightForComponent(0), 45);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 24);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 60);
    turnWheel(*picker, c.component, c.row);
    ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
    EXPECT_EQ(detail(0), c.shown);

    // Opened again, the wheels stand where they were left.
    ASSERT_TRUE(headless->tapText("提醒时间"));
    // visibleText reads "HH MM". Removing the colon at index 2 works because every shown value
    // here has a two-digit hour, for example "09:30" becomes "09 30".
    EXPECT_EQ(shownView<ui::PickerView>("pickeview")->visibleText(), c.shown.substr(0, 2) + " " + c.shown.substr(3));
    ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));

    server.on("POST", kRemindPath, envelope(record("k", "1000000", c.sent, "1")));
    server.clearRequests();
    save();
    awaitReply("POST", kRemindPath, 1);
    EXPECT_EQ(server.lastRequest("POST", kRemindPath)->param("remind_time"), c.sent);
    // Returns to the task page and cancels every notification so one case's schedule does not show
    // up in the next.
    nav->popToRootViewController(false);
    LN::cancelAll();
  }
}

TEST_F(QVRemindControllerTest, CreateSendsTheChoicesAndOnSuccessOpensTheListAndSchedules) {
  server.on("POST", kRemindPath, envelope(record("20260107100000123", "0010001", "930", "1")));
  server.on("GET", kRemindPath, envelope(nlohmann::json::array({record("20260107100000123", "0010001", "930", "1")})));
  openEditor("0010001", "9:30");
  save();
  awaitReply("POST", kRemindPath, 1);

  auto request = server.lastRequest("POST", kRemindPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path, "/rest/3.0/task/user/remind/");
  // The query must match exactly. remind_time goes out as "930", just as given, because no wheel
  // was turned, and voice_id is always -1 here.
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"task_id", "3000"},
                                                                {"target_id", "30001"},
                                                                {"voice_id", "-1"},
                                                                {"token", "tokR"},
                                                                {"days", "0010001"},
                                                                {"remind_time", "930"}}));
  // Only the presence of the sign header is checked, not its value.
  EXPECT_TRUE(request->hasHeader("sign"));
  // The list replaces the editor: going back leads to the task page.
  ASSERT_EQ(stack().size(), 2u);
  EXPECT_EQ(stack()[0], taskPage);
  auto list = std::dynamic_pointer_cast<QVRemindListController>(stack()[1]);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->task_id(), 3000);
  EXPECT_EQ(list->target_id(), 30001);
  // Wednesday 09:30 has passed at 10:00: its first time is next week.
  EXPECT_EQ(fires("20260107100000123"),
            (std::vector<std::string>{"2026-01-11 09:30 Sun", "2026-01-14 09:30 Wed"}));
  auto n = scheduledOf("20260107100000123");
  ASSERT_FALSE(n.empty());
  // The alert text is a fixed prefix followed by remind_msg.
  EXPECT_EQ(n[0].alertBody, "Bexo提醒您:该走路了");
  EXPECT_EQ(n[0].repeatInterval, svc::RepeatInterval::Week);
}

TEST_F(QVRemindControllerTest, CreateActsOnlyOnSuccess) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string message;
    ui::ProgressHUDStyle style;
    bool popped;
  };
  // The limit reply is the only one that takes the editor off the stack. The other refusals keep
  // it for another try. Only the dropped request uses the Error style; the server refusals use
  // Info. The limit case expects a shorter HUD text than the reply message.
  const std::vector<Case> cases = {
      {"limit", envelope(nullptr, 450301, "提醒个数超出限制啦"), Fault::None, "提醒个数超出限制",
       ui::ProgressHUDStyle::Info, true},
      {"refused with msg", envelope({{"ct", "k-refused"}}, 450305, "请设置正确的提醒时间"), Fault::None,
       "请设置正确的提醒时间", ui::ProgressHUDStyle::Info, false},
      {"refused without msg", envelope({{"ct", "k-refused"}}, 450204), Fault::None, "保存失败",
       ui::ProgressHUDStyle::Info, false},
      {"transport failure", envelope({{"ct", "k-refused"}}), Fault::Drop, "保存失败", ui::ProgressHUDStyle::Error,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.on("POST", kRemindPath, c.reply);
    server.setFault("POST", kRemindPath, c.fault);
    openEditor("1111111", "21:00");
    save();
    // Waits for the request itself before the HUD, so a message shown by the device cannot pass
    // for the server's outcome.
    ASSERT_TRUE(server.waitForRequests("POST", kRemindPath, 1));
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    runFor(0.5);
    // The stack is taskPage alone after a pop, or taskPage with the editor on top.
    EXPECT_EQ(stack().size(), c.popped ? 1u : 2u);
    EXPECT_EQ(stack().back(), c.popped ? taskPage : std::shared_ptr<ui::ViewController>(editor));
    // No case schedules anything, because only a successful create schedules.
    EXPECT_TRUE(LN::scheduled().empty());
    clearMessage();
    nav->popToRootViewController(false);
  }
}

TEST_F(QVRemindControllerTest, ChangeReschedulesOnlyAReminderThatIsOn) {
  struct Case {
    int remindStatus;
    std::vector<std::string> fires;
  };
  const std::vector<Case> cases = {
      {1, {"2026-01-10 07:15 Sat"}},
      {0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remindStatus);
    LN::cancelAll();
    // Schedules kEdit every day at 21:00 and kOther on Monday at 08:00. The save must replace only
    // kEdit's notifications.
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kEdit", "该走路了", "2100");
    QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1000000", "kOther", "该走路了", "0800");
    server.clearRequests();
    server.on("PUT", kRemindPath, envelope(record("kEdit", "0000010", "0715", "1")));
    // The delay holds the reply long enough to see the loading indicator while the request is in
    // flight.
    server.setDelay("PUT", kRemindPath, 0.3);
    openEditor("1111111", "21:00", "kEdit", c.remindStatus);
    // Every day is chosen and no row selected: two taps drop a day; Saturday stays.
    tapDays({"周一", "周一", "周二", "周二", "周三", "周三", "周四", "周四", "周五", "周五", "周日", "周日"});
    ASSERT_TRUE(headless->tapText("提醒时间"));
    turnWheel(*shownView<ui::PickerView>("pickeview"), 0, 7);
    // Hour row 7 and minute row 15 give "0715".
    turnWheel(*shownView<ui::PickerView>("pickeview"), 1, 15);
    ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
    save();
    ASSERT_TRUE(server.waitForRequests("PUT", kRemindPath, 1));
    drain();
    EXPECT_TRUE(ui::GifIndicator::isShowing());
    awaitReply("PUT", kRemindPath, 1);
    EXPECT_FALSE(ui::GifIndicator::isShowing());

    auto request = server.lastRequest("PUT", kRemindPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("ct"), "kEdit");
    EXPECT_EQ(request->param("days"), "0000010");
    EXPECT_EQ(request->param("remind_time"), "0715");
    EXPECT_EQ(request->param("voice_id"), "-1");
    // When the reminder is on, the seven old kEdit times are replaced by a single Saturday 07:15.
    // When it is off, none remain.
    EXPECT_EQ(fires("kEdit"), c.fires);
    EXPECT_EQ(fires("kOther").size(), 1u);
    // After a successful change the list replaces the editor, just as after a create.
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVRemindListController>(stack()[1]));
    nav->popToRootViewController(false);
  }
}

TEST_F(QVRemindControllerTest, RefusedOrFailedChangeKeepsTheEditorAndTheNotifications) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    Fault fault;
    std::string message;
    ui::ProgressHUDStyle style;
  };
  const std::vector<Case> cases = {
      {"refused with msg", envelope(nullptr, 450302, "提醒不存在"), Fault::None, "提醒不存在",
       ui::ProgressHUDStyle::Info},
      {"refused without msg", envelope(nullptr, 450302), Fault::None, "修改失败", ui::ProgressHUDStyle::Info},
      {"transport failure", envelope(nullptr), Fault::Status500, "修改失败", ui::ProgressHUDStyle::Error},
  };
  // Scheduled once outside the loop. Every case then expects all seven kEdit times to remain, so a
  // failed change cancels nothing.
  QVRemindNotification::scheduleNotificationWithTaskID(3000, -1, "1111111", "kEdit", "该走路了", "2100");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.on("PUT", kRemindPath, c.reply);
    server.setFault("PUT", kRemindPath, c.fault);
    openEditor("1111111", "21:00", "kEdit");
    ASSERT_TRUE(headless->tapText("提醒时间"));
    turnWheel(*shownView<ui::PickerView>("pickeview"), 1, 30);
    ASSERT_TRUE(headless->tapIdentifier("panelSaveBtn"));
    save();
    ASSERT_TRUE(server.waitForRequests("PUT", kRemindPath, 1));
    ASSERT_TRUE(waitForHud(c.message));
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Dark);
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    EXPECT_EQ(stack().back(), editor);
    // The turned minute wheel, 21:00 moved to minute 30, stays in the row after the failure.
    EXPECT_EQ(detail(0), "21:30") << "the choice stays for another try";
    EXPECT_EQ(fires("kEdit").size(), 7u);
    EXPECT_EQ(fires("kEdit")[0], "2026-01-07 21:00 Wed");
    clearMessage();
    nav->popToRootViewController(false);
  }
}

TEST_F(QVRemindControllerTest, SaveTappedAgainWhileInFlightSendsNothing) {
  server.on("POST", kRemindPath, envelope(nullptr, 450305, "请设置正确的提醒时间"));
  // The delay keeps the first POST in flight while the two extra taps arrive.
  server.setDelay("POST", kRemindPath, 0.5);
  openEditor("1000000", "21:00");
  save();
  ASSERT_TRUE(server.waitForRequests("POST", kRemindPath, 1));
  save();
  save();
  ASSERT_TRUE(waitForHud("请设置正确的提醒时间"));
  settleNetwork();
  // Both taps made while the request was in flight were ignored.
  EXPECT_EQ(server.count("POST", kRemindPath), 1u);

  clearMessage();
  // Once the refusal has come back, save sends again, so the in-flight guard is released by the
  // reply and not only by success.
  save();
  ASSERT_TRUE(server.waitForRequests("POST", kRemindPath, 2));
  settleNetwork();
}

}  // namespace
