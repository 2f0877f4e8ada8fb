/*
 * Checks how the common task page builds its check-in panel from the day-data reply: which panel
 * class each target type gets, the order of setters it is fed through, the history dates and day
 * values worked out from the register time, and where the no-data view lands. Each case opens the
 * page through the shared fixture, letting replies arrive, then pops it so the next case starts
 * from the root screen. The static helpers of QVCheckInPanelFeed and QVTaskCommonController are
 * also called directly.
 */
#include "CommonPageTestSupport.h"

#include "Task/CheckIn/QVEyeExercisesView.h"
#include "Task/CheckIn/QVLimitSnacksView.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/CheckIn/QVMendStayUpView.h"
#include "Task/CheckIn/QVSleepOnTimeView.h"
#include "Task/CheckIn/QVSpineExerciseView.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"
#include "Task/Pages/QVCheckInPanelFeed.h"
#include "Task/Pages/QVNoDataView.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "foundation/UserDefaults.h"
#include "ui/CollectionView.h"

#include <typeinfo>

namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

class PanelFeedTest : public CommonPageTest {
 protected:
  void SetUp() override {
    CommonPageTest::SetUp();
    // The guides are another test's concern; here they would only cover the window.
    for (const char* key : {"mealsCover", "FruitCover", "SleepCover"}) fnd::UserDefaults::standard().setString(key, "1");
  }
  // Children of the bottomView outlet in subview order, so a test can count what earlier builds
  // left there.
  std::vector<std::shared_ptr<ui::View>> inBottomArea() { return outlet<ui::View>("bottomView")->subviews(); }
  std::shared_ptr<QVCheckInPanel> panel() { return std::dynamic_pointer_cast<QVCheckInPanel>(page->panelView()); }
  std::shared_ptr<QVSleepOnTimeView> sleepPanel() {
    return std::dynamic_pointer_cast<QVSleepOnTimeView>(page->panelView());
  }
  // True only while the no-data view is a child of the bottom area itself; one that exists but
  // hangs elsewhere counts as not shown.
  bool noDataShown() {
    return page->noDataView() && page->noDataView()->superview() == outlet<ui::View>("bottomView").get();
  }
};

TEST_F(PanelFeedTest, EachTypeGetsItsPanelFedInItsOrder) {
  // The setter order shared by types 1006 to 1009, each led by its own model setter:
  // after("setSnacksViewModel") yields setSnacksViewModel followed by these four.
  const Calls later = {"setQuerytaskmodel", "setTaskDict", "setTimeArray", "setBottomCollectionview"};
  auto after = [&](const char* model) {
    Calls calls{model};
    calls.insert(calls.end(), later.begin(), later.end());
    return calls;
  };
  struct Case {
    int type;
    const std::type_info& panel;
    Calls calls;
    double width;
  };
  // Meals, fruit and sleep have orders of their own; every case expects 320, the narrow screen's
  // width.
  const Case cases[] = {
      {1003, typeid(QVMealsView),
       {"setMealsModel", "setMealsDict", "setMealsQuerytaskmodel", "setMealsArray", "setBottomCollectionview"}, 320},
      {1004, typeid(QVTakephotosFruitView),
       {"setFruitTaskUserModel", "setTaskDict", "setQuerytaskmodel", "setTimeArray", "setBottomCollectionview"}, 320},
      {1005, typeid(QVSleepOnTimeView),
       {"setSleepModel", "setQuerytaskmodel", "setTaskDict", "setTimeArray", "setBottomCollectionView"}, 320},
      {1007, typeid(QVLimitSnacksView), after("setSnacksViewModel"), 320},
      {1006, typeid(QVMendStayUpView), after("setStayUpModel"), 320},
      {1009, typeid(QVSpineExerciseView), after("setSpineExerciseModel"), 320},
      {1008, typeid(QVEyeExercisesView), after("setEyeExerciseModel"), 320},
  };
  // Switches to 320 × 568 for this test and restores the fixture's 375 × 667 at scope end, also
  // when a failed ASSERT returns early.
  struct NarrowScreen {
    NarrowScreen() { ui::Application::setScreenSize({320, 568}); }
    ~NarrowScreen() { ui::Application::setScreenSize({375, 667}); }
  } narrow;
  // One day value of 2 for today, which every panel's summary must show as 今日 2.
  server.on("GET", kData, ok({{kToday, {{"dv", 2}}}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Task ids stay distinct per case, e.g. type 1003 opens task 4103.
    open(task(3100 + c.type, c.type));
    auto built = panel();
    ASSERT_TRUE(built);
    EXPECT_EQ(typeid(*built), c.panel);
    EXPECT_EQ(built->calls(), c.calls);
    EXPECT_EQ(built->superview(), outlet<ui::View>("bottomView").get());
    EXPECT_EQ(built->taskModel().task_id, 3100 + c.type);
    // The SetUp account registered on 20260105, so the dates run from today back to that day,
    // newest first.
    EXPECT_EQ(built->historyDates(), (QVHistoryDates{kToday, kYesterday, "20260105"}));
    EXPECT_EQ(built->summaryText().find("今日 2") != std::string::npos, true) << built->summaryText();
    EXPECT_EQ(built->width(), c.width);
    nav->popViewController(false);
  }
}

TEST_F(PanelFeedTest, MealsPanelAloneGetsTheWholeDictionaryAndIsHeld) {
  const json days = {{kToday, {{"f", 1}, {"dv", 1}}}, {kYesterday, {{"dv", 3}}}};
  server.on("GET", kData, ok(days));
  open(task(3101, 1003));
  auto meals = std::dynamic_pointer_cast<QVMealsView>(page->panelView());
  ASSERT_TRUE(meals);
  // Only the meals panel is checked for receiving the reply as a whole, both dates included.
  EXPECT_EQ(meals->mealsDict(), days);
  EXPECT_EQ(meals->bottomCollectionview(), outlet<ui::CollectionView>("commonCollectionview"));
}

TEST_F(PanelFeedTest, UnknownTypeBuildsNothing) {
  // Type 1010 has no panel: the bottom area stays empty and no meals guide reaches the window, yet
  // the target label is still filled.
  open(task(3110, 1010));
  EXPECT_FALSE(page->panelView());
  EXPECT_TRUE(inBottomArea().empty());
  EXPECT_FALSE(overlay("mealsCoverView"));
  EXPECT_EQ(outlet("commonTargetLabel")->text(), "23:00前睡觉") << "the rest of the page works";
}

TEST_F(PanelFeedTest, HistoryDatesAndDayValues) {
  struct Case {
    const char* registerTime;
    QVHistoryDates dates;
  };
  // Registered today gives today alone; registered two days back gives three dates.
  const Case cases[] = {
      {"20260107080000", {kToday}},
      {"20260105093000", {kToday, kYesterday, "20260105"}},
  };
  // Today's dv is a number and 20260105's a string, both read as integers; yesterday has no dv and
  // reads as 0.
  server.on("GET", kData, ok({{kToday, {{"dv", 5}}}, {"20260105", {{"dv", "2"}}}, {kYesterday, {{"a", "0"}}}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registerTime);
    signIn(c.registerTime);
    open(task(3106, 1006));
    // Two more appearances rebuild the panel, so a list that was appended to would repeat dates.
    reappear();
    reappear();
    EXPECT_EQ(page->historyDates(), c.dates) << "rebuilt, not grown, at each appearance";
    QVDayValueMap expected;
    for (const auto& date : c.dates) expected[date] = date == kToday ? 5 : date == "20260105" ? 2 : 0;
    EXPECT_EQ(page->dayValues(), expected);
    nav->popViewController(false);
  }
}

TEST_F(PanelFeedTest, DayValuesKeepDatesOfEarlierBuilds) {
  QVDayValueMap values{{"20251231", 7}};
  // The date from an earlier build survives, and today's 4.9 is stored as 4.
  QVCheckInPanelFeed::fillDayValues(values, {kToday}, json{{kToday, {{"dv", 4.9}}}}, 1);
  EXPECT_EQ(values, (QVDayValueMap{{"20251231", 7}, {kToday, 4}}));
  QVCheckInPanelFeed::fillDayValues(values, {}, json::object(), 0);
  EXPECT_EQ(values.size(), 2u) << "no days: unchanged";
  // A zero or negative first argument yields no dates.
  EXPECT_TRUE(QVCheckInPanelFeed::historyDates(0, kNow).empty());
  EXPECT_TRUE(QVCheckInPanelFeed::historyDates(-3, kNow).empty());
}

TEST_F(PanelFeedTest, EachBuildReplacesTheLastPanelAndNoDataView) {
  // Open plus two reappearances builds three times; the area keeps only the latest panel and
  // no-data view, the panel beneath.
  open(task(1005, 1005));
  reappear();
  reappear();
  auto area = inBottomArea();
  ASSERT_EQ(area.size(), 2u) << "one panel and one no-data view";
  EXPECT_EQ(area[0], page->panelView());
  EXPECT_EQ(area[1], page->noDataView());
}

TEST_F(PanelFeedTest, SleepPageWithoutASourceOffersItsChoiceOverThePanel) {
  open(task(1005, 1005));
  reappear();
  auto choose = page->noDataView()->selectBtn();
  const ui::Point centre = choose->convertPointTo(choose->bounds().center(), nullptr);
  // The hit test at the button's centre in window coordinates must land on the button, so the
  // no-data view sits above the panel.
  EXPECT_EQ(ui::Application::shared().hitTest(centre), choose.get()) << "nothing of the panel over it";
  ASSERT_TRUE(headless->tapText("去选择"));
  settle();
  auto sources = std::dynamic_pointer_cast<QVTaskDataSourceController>(nav->topViewController());
  ASSERT_TRUE(sources) << "the data-source page";
  EXPECT_EQ(sources->taskIDStr(), 1005);
}

TEST_F(PanelFeedTest, SleepDataSourceFromTheBoundList) {
  auto source = [](int did, const std::string& name, int tid) {
    QVDataSourceModel m;
    m.did = did;
    m.name = name;
    m.tid = tid;
    return m;
  };
  struct Case {
    const char* what;
    std::optional<std::vector<QVDataSourceModel>> bound;
    bool noData;
    std::optional<std::string> line;  // none: hidden
    std::optional<int> did;
    int dataSourceNum;
  };
  // 02:00 plus 7 h 5 min gives 09:05, the time the source line must show.
  clock->set(kNow + 7 * 3600 + 5 * 60);  // 09:05
  // Only a source whose tid is 1005 serves the task; the phone alone hides both the no-data view
  // and the line and counts one, a device names itself with the time, and with both the device
  // listed last names the line while the phone still counts.
  const Case cases[] = {
      {"no bound list yet", std::nullopt, true, "", std::nullopt, 0},
      {"none serves the task", std::vector{source(1203001, "睡眠仪", 3001)}, true, "", std::nullopt, 0},
      {"the phone", std::vector{source(1, "跑步App", 3001), source(1000000, "手机", 1005)}, false, std::nullopt,
       1000000, 1},
      {"a device", std::vector{source(1203001, "睡眠仪", 1005)}, false, "数据来源：睡眠仪 (更新时间：9:05)", 1203001, 0},
      {"the later of two", std::vector{source(1000000, "手机", 1005), source(1203001, "睡眠仪", 1005)}, false,
       "数据来源：睡眠仪 (更新时间：9:05)", 1203001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(task(1005, 1005), c.bound);
    EXPECT_EQ(noDataShown(), c.noData);
    ASSERT_TRUE(page->noDataView());
    EXPECT_EQ(page->noDataView()->noDataViewTaskIDString(), 1005);
    // The no-data view gets the full screen frame in every case, shown or not.
    EXPECT_EQ(page->noDataView()->frame(), (ui::Rect{0, 0, 375, 667}));
    auto panel = sleepPanel();
    ASSERT_TRUE(panel);
    auto line = panel->sleepDataSourceLabel();
    // An empty expected string means the line shows with no text.
    if (c.line) {
      EXPECT_FALSE(line->isHidden());
      EXPECT_EQ(line->text(), *c.line);
    } else {
      EXPECT_TRUE(line->isHidden());
    }
    EXPECT_EQ(panel->sleepDid(), c.did);
    EXPECT_EQ(page->dataSourceNum(), c.dataSourceNum);
    nav->popViewController(false);
  }
}

TEST_F(PanelFeedTest, CurrentTimeText) {
  struct Case {
    double secondsAfterMidnight;
    const char* text;
  };
  // Hours carry no leading zero and minutes always two digits; seconds are dropped, so 59 seconds
  // after midnight reads 0:00.
  for (const Case& c : {Case{9 * 3600 + 5 * 60, "9:05"}, Case{14 * 3600 + 30 * 60, "14:30"}, Case{59, "0:00"}}) {
    clock->set(1767744000 + c.secondsAfterMidnight);  // 2026-01-07 00:00 UTC
    EXPECT_EQ(QVTaskCommonController::calculationCurrentTime(), c.text);
  }
}

}  // namespace
