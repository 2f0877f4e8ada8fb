/*
 * Tests for the history strip under the step ring: a horizontal collection of chart cells, one per
 * day or, for riding, one per Monday, with the oldest on the left. The centred item drives the
 * ring, the title and the figures below it. Each test builds a strip in a 375×120 host with make,
 * hands it day records with setStepsTaskDict, scrolls with centre and reads the labels passed in
 * through setDisplay. Target text and unit are given when the strip is built, and the average line
 * over the cells follows the level the cells report when they are drawn.
 */
#include "Task/Pages/QVStepsHistoryStrip.h"

#include <nlohmann/json.hpp>

#include "Core/QVPalette.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepsChartCell.h"
#include "UiTestSupport.h"

namespace {

using nlohmann::json;

// 2026-06-08 is a Monday.
const std::vector<std::string> kSixDays = {"20260608", "20260607", "20260606", "20260605", "20260604", "20260603"};

class QVStepsHistoryStripTest : public UiTest {
 protected:
  // Each test gets a fresh ring and five fresh labels; the strip writes into them, so shown()
  // reads only what this strip set.
  void SetUp() override {
    UiTest::SetUp();
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    host = std::make_shared<ui::View>(ui::Rect{0, 300, 375, 120});
    window->addSubview(host);
    ring = std::make_shared<QVStepCircleView>(ui::Rect{100, 0, 176, 167});
    for (auto* l : {&stepsStr, &kmL, &calL, &title, &met}) *l = std::make_shared<ui::Label>();
  }
  void TearDown() override {
    strip.reset();
    UiTest::TearDown();
  }

  void make(int taskID, std::vector<std::string> history, std::vector<std::string> mondays,
            const std::string& target = "10000") {
    // History and Mondays are passed newest first. The two single dates are today's and
    // yesterday's, as the "今日" and "昨日" labels in the tests show, and the last field is the
    // history's length.
    QVStepsHistoryStrip::Dates dates{history, mondays, "20260608", "20260607", int64_t(history.size())};
    strip = QVStepsHistoryStrip::addHistoryCollectionView(host, taskID, dates, target, "步");
    strip->setDisplay({ring, stepsStr, kmL, calL, title, met});
  }
  // Scrolls so that item `i` sits under the strip's centre, as a finger would leave it.
  void centre(int i) {
    auto cv = strip->collectionview();
    cv->layoutIfNeeded();
    auto attrs = cv->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(i, 0));
    ASSERT_TRUE(attrs);
    // The offset puts the item's midpoint at the middle of the visible width; the tests read the
    // display right after, with no further call.
    cv->setContentOffset({attrs->frame.midX() - cv->bounds().width() / 2, 0});
  }
  std::shared_ptr<QVStepsChartCell> cellAt(int i) {
    strip->collectionview()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVStepsChartCell>(
        strip->collectionview()->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0)));
  }
  std::string labelAt(int i) {
    auto cell = cellAt(i);
    // "no cell" makes a missing cell fail the comparison instead of dereferencing null.
    return cell && cell->distanceDateLabel.lock() ? cell->distanceDateLabel.lock()->text() : "no cell";
  }
  // Title, steps, distance and calories are joined with "|" so that a case compares them as one
  // string.
  std::string shown() { return title->text() + "|" + stepsStr->text() + "|" + kmL->text() + "|" + calL->text(); }

  std::shared_ptr<ui::View> host;
  std::shared_ptr<QVStepCircleView> ring;
  std::shared_ptr<ui::Label> stepsStr, kmL, calL, title, met;
  std::shared_ptr<QVStepsHistoryStrip> strip;
};

TEST_F(QVStepsHistoryStripTest, WalkingShowsOneBarADayWithTodayAtTheRightEnd) {
  make(kTaskIdWalkSteps, kSixDays, {});
  // Text values are read as numbers: "8000" counts as 8000, and "210.456" shows as 210.46 with two
  // decimals, as 5.5 km shows as 5.50. A date with no record, like 20260606, shows zeros.
  strip->setStepsTaskDict(json{{"20260608", {{"dv", "8000"}, {"d", 5.5}, {"c", "210.456"}}},
                               {"20260607", {{"dv", 12000}, {"d", 8}, {"c", 300}}},
                               {"20260605", {{"dv", 3000}}}});
  // itemDates is oldest first, the reverse of the history passed in.
  ASSERT_EQ(strip->itemDates(), (std::vector<std::string>(kSixDays.rbegin(), kSixDays.rend())));
  EXPECT_EQ(strip->collectionview()->numberOfItemsInSection(0), 6);

  // The newest item is in view and under the centre.
  strip->showCentredDay();
  EXPECT_EQ(shown(), "今日步数|8000|5.50千米|210.46千卡");
  // 8000 of a 10000 target fills 0.8 of the ring.
  EXPECT_DOUBLE_EQ(ring->persentage(), 0.8);
  auto today = cellAt(5);
  ASSERT_TRUE(today);
  EXPECT_EQ(labelAt(5), "今日");
  EXPECT_EQ(today->distanceDateLabel.lock()->textColor(), QVPalette::kGold);
  EXPECT_EQ(today->stepsNumber(), 8000);

  struct Case {
    int item;
    const char* label;
    const char* shown;
    double fraction;
  };
  // The 12000 day is capped at a full ring, 1, not 1.2, and the 3000 day gives 0.3. Days without
  // distance or calories show 0.00, and every label but today's uses the hint colour.
  const Case cases[] = {
      {4, "6/07", "昨日步数|12000|8.00千米|300.00千卡", 1},
      {3, "6/06", "6-06步数|0|0.00千米|0.00千卡", 0},
      {2, "6/05", "6-05步数|3000|0.00千米|0.00千卡", 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    centre(c.item);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_DOUBLE_EQ(ring->persentage(), c.fraction);
    EXPECT_EQ(labelAt(c.item), c.label);
    EXPECT_EQ(cellAt(c.item)->distanceDateLabel.lock()->textColor(), QVPalette::kTextHint);
  }
}

TEST_F(QVStepsHistoryStripTest, RunningShowsMinutes) {
  // Running counts minutes: 45 of a 30-minute target also caps at a full ring. Older days are
  // titled month-day, as in "6-03".
  make(kTaskIdRunning, kSixDays, {}, "30");
  strip->setStepsTaskDict(json{{"20260607", {{"dv", 45}}}});
  centre(4);
  EXPECT_EQ(shown(), "昨日跑步|45分钟|0.00千米|0.00千卡");
  EXPECT_DOUBLE_EQ(ring->persentage(), 1);
  centre(5);
  EXPECT_EQ(title->text(), "今日跑步");
  centre(0);
  EXPECT_EQ(title->text(), "6-03跑步");
}

// The mark under the ring is the centred day's: today's "已达标" does not stay on a day below the
// target.
TEST_F(QVStepsHistoryStripTest, TheMetMarkFollowsTheCentredDay) {
  // Reaching the target counts as met: 45 and the text "30" both meet 30, while 10 does not.
  // Centring today again brings its mark back.
  make(kTaskIdRunning, kSixDays, {}, "30");
  strip->setStepsTaskDict(json{{"20260608", {{"dv", 45}}}, {"20260607", {{"dv", 10}}}, {"20260606", {{"dv", "30"}}}});
  const std::pair<int, const char*> cases[] = {{4, ""}, {5, "已达标"}, {3, "已达标"}, {2, ""}, {5, "已达标"}};
  for (const auto& [item, mark] : cases) {
    SCOPED_TRACE(item);
    centre(item);
    EXPECT_EQ(met->text(), mark);
  }
}

// Riding has one item per Monday: the newest Monday is "本周", the next "上周", and any older one
// month/day.
TEST_F(QVStepsHistoryStripTest, RidingShowsOneBarAWeekKeyedByMonday) {
  struct Case {
    const char* name;
    std::vector<std::string> mondays;  // newest first
    std::vector<std::string> labels;   // oldest first
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"three weeks",
       {"20260608", "20260601", "20260525"},
       {"5/25", "上周", "本周"},
       {"5-25骑行", "上周骑行", "本周骑行"}},
      // The second Monday is last week's as soon as there is one.
      {"two weeks", {"20260608", "20260601"}, {"上周", "本周"}, {"上周骑行", "本周骑行"}},
      {"this week only", {"20260608"}, {"本周"}, {"本周骑行"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host view for each case, so each strip is built into an empty one.
    host->removeFromSuperview();
    host = std::make_shared<ui::View>(ui::Rect{0, 300, 375, 120});
    window->addSubview(host);
    make(kTaskIdRiding, kSixDays, c.mondays, "120");
    strip->setStepsTaskDict(json{{"20260601", {{"dv", 90}}}, {"20260525", {{"dv", 200}}}});
    ASSERT_EQ(strip->collectionview()->numberOfItemsInSection(0), int(c.mondays.size()));
    for (int i = 0; i < int(c.mondays.size()); ++i) {
      EXPECT_EQ(labelAt(i), c.labels[std::size_t(i)]);
      centre(i);
      EXPECT_EQ(title->text(), c.titles[std::size_t(i)]);
    }
  }
  // Last week's minutes against the weekly target.
  centre(0);
  EXPECT_EQ(stepsStr->text(), "0分钟");
}

// With history but no Mondays, riding has no items, and showCentredDay then leaves the title that
// was set by hand untouched.
TEST_F(QVStepsHistoryStripTest, RidingBeforeItsFirstMondayHasNoBars) {
  make(kTaskIdRiding, {"20260607", "20260606"}, {});
  strip->setStepsTaskDict(json{{"20260607", {{"dv", 30}}}});
  title->setText("本周骑行");
  EXPECT_EQ(strip->collectionview()->numberOfItemsInSection(0), 0);
  strip->collectionview()->setContentOffset({10, 0});
  strip->showCentredDay();
  EXPECT_EQ(title->text(), "本周骑行");
}

TEST_F(QVStepsHistoryStripTest, TargetLineFollowsTheLevelTheCellsReport) {
  make(kTaskIdWalkSteps, kSixDays, {}, "8000");
  const ui::Rect before = strip->averageLineImgView()->frame();
  // Before any cell is drawn, the line keeps its starting frame and its label reads the target
  // followed by the unit; zPosition 10 keeps it above the cells.
  EXPECT_EQ(before, (ui::Rect{10, 40, 375 - 58, 1}));
  EXPECT_EQ(strip->averageLabel()->text(), "8000步");
  EXPECT_EQ(strip->averageLineImgView()->zPosition(), 10);

  // Values up to 16000: the level is half of the 83-point bars.
  strip->setStepsTaskDict(json{{"20260608", {{"dv", 16000}}}});
  window->layoutIfNeeded();
  // The snapshot draws the cells, which is when they report the level.
  window->snapshotImage(1);
  EXPECT_EQ(strip->averageLineImgView()->frame(), (ui::Rect{10, 83 - 41.5, 375 - 58, 1}));
  EXPECT_EQ(strip->averageLabel()->frame(), (ui::Rect{375 - 48, 83 - 41.5 + 0.5 - 4.5, 48, 9}));
}

TEST_F(QVStepsHistoryStripTest, ALevelOutsideTheBarsLeavesTheLineWhereItWas) {
  // A negative target puts its level below the base.
  make(kTaskIdWalkSteps, kSixDays, {}, "-500");
  strip->setStepsTaskDict(json{{"20260608", {{"dv", 16000}}}});
  window->layoutIfNeeded();
  window->snapshotImage(1);
  // The out-of-range level is ignored, so the frame is still the starting one set by make.
  EXPECT_EQ(strip->averageLineImgView()->frame(), (ui::Rect{10, 40, 375 - 58, 1}));
}

// monthAndDay splits yyyymmdd into the month without its leading zero and the two-digit day; a
// string too short to hold a day gives two empty strings.
TEST_F(QVStepsHistoryStripTest, DayTextsOfADate) {
  EXPECT_EQ(QVStepsHistoryStrip::monthAndDay("20260605"), (std::pair<std::string, std::string>{"6", "05"}));
  EXPECT_EQ(QVStepsHistoryStrip::monthAndDay("20261110"), (std::pair<std::string, std::string>{"11", "10"}));
  EXPECT_EQ(QVStepsHistoryStrip::monthAndDay("2026"), (std::pair<std::string, std::string>{}));
}

}  // namespace
