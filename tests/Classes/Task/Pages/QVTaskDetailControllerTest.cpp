/*
 * Tests the task detail page through the SportPageTest fixture, which supplies a fixture server, a
 * settable clock, a navigation stack and helpers for tasks, day records and data sources. Opening
 * a walking task first uploads today's pedometer steps and then reads the day records; running and
 * riding read them at once. Riding keys its records by week. The replies drive the step ring, the
 * met mark, yesterday's (or last week's) reward row and the claim button. Source broadcasts, the
 * device refresh timer, the quit flow with its notifications, the overlays' lifetime and the share
 * card are each checked against server request counts and outlet text.
 */
#include "Task/Pages/QVTaskDetailController.h"

#include "Core/QVPalette.h"
#include "SportPageTestSupport.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Pages/QVCommonTargetSheet.h"
#include "Task/Pages/QVNODataController.h"
#include "Task/Pages/QVNoDataView.h"
#include "Task/Pages/QVSportShareCard.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepsHistoryStrip.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/NotificationCenter.h"
#include "render/Bitmap.h"
#include "services/LocalNotifications.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"
#include "widgets/TextHUD.h"

namespace {

using namespace sportpage;

// Reads the page's parts through the outlet names it registers, so each test can check what is
// drawn without reaching into the page.
class QVTaskDetailControllerTest : public SportPageTest {
 protected:
  // The ring's filled fraction, from 0 to 1.
  double ring() const { return outlet<QVStepCircleView>("stepCircleView")->persentage(); }
  ui::Button& receive() const { return *outlet<ui::Button>("immediatelyReceiveBtn"); }
  bool stampShown() const { return !outlet<ui::ImageView>("standardImgView")->isHidden(); }
  // The no-data view exists only while the task has no source of its own.
  bool noDataShown() const { return outlet<ui::View>("noDataView") != nullptr; }
  std::size_t count(std::string_view method, std::string_view path) const { return server.count(method, path); }
  // The indicator's dark mask takes every touch until it has gone.
  static void waitHudGone() {
    // Five seconds is long enough for the indicator to fade. drain then runs whatever was queued
    // behind it.
    runFor(5);
    drain();
  }
  // Posts the same notification and keys that the data-source page posts after a switch, then lets
  // the page's reloads finish.
  void broadcast(const std::string& name, int deviceId) {
    fnd::NotificationCenter::defaultCenter().post(kDataSourceDeviceNameNotification, nullptr,
                                                  {{"deviceName", name}, {"deviceId", deviceId}});
    settle();
  }
};

// Handing over the task is enough to set the title, the ids and the limit-snack array. The view is
// not loaded yet.
TEST_F(QVTaskDetailControllerTest, SetsUpFromTheTaskItIsHanded) {
  auto p = std::make_shared<QVTaskDetailController>();
  QVTaskUserModel walking = task(kTaskIdWalkSteps, "8000");
  walking.last_days = 6;
  walking.coin = 30;
  p->setDetailTaskUserModel(walking);
  EXPECT_EQ(p->title(), "每天走路");
  EXPECT_EQ(p->taskIDStr(), "3000");
  EXPECT_EQ(p->targetIDStr(), "300001");
  // The array holds one object per task, keyed tid, tn, tgid and tgd.
  EXPECT_EQ(p->limitSnacksArrayM(),
            Json::array({{{"tid", 3000}, {"tn", "每天走路"}, {"tgid", 300001}, {"tgd", "目标8000"}}}));
  EXPECT_FALSE(p->isViewLoaded());
}

// Only walking posts today's pedometer count first, as a full upload of one record. After the
// upload, or straight away for the other tasks, one day-data request follows.
TEST_F(QVTaskDetailControllerTest, LoadsWalkingByUploadingTodaysStepsAndTheOthersByAsking) {
  struct Case {
    int task;
    bool uploads;
  } cases[] = {{kTaskIdWalkSteps, true}, {kTaskIdRunning, false}, {kTaskIdRiding, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    server.clearRequests();
    open(task(c.task));
    ASSERT_EQ(count("POST", kUpload), c.uploads ? 1u : 0u);
    if (c.uploads) {
      EXPECT_EQ(param("POST", kUpload, "steps"), R"([{"dt":"20260107","et":"20260107100000","steps":"8000"}])");
      EXPECT_EQ(param("POST", kUpload, "is_full"), "1");
      EXPECT_EQ(param("POST", kUpload, "task_id"), "3000");
      EXPECT_EQ(param("POST", kUpload, "target_id"), "300001");
    }
    // The day records follow the upload (or come at once): 38 days, Dec 1 to Jan 7.
    EXPECT_EQ(count("GET", kDayData), 1u);
    // The fixture's history spans 38 days, and the page keeps one date per day, newest first.
    EXPECT_EQ(param("GET", kDayData, "days"), "38");
    // The target id here is the task id × 100 + 1, so task 3001 asks for target 300101.
    EXPECT_EQ(param("GET", kDayData, "target_id"), std::to_string(c.task * 100 + 1));
    EXPECT_EQ(param("GET", kSingle, "task_id"), std::to_string(c.task));
    EXPECT_EQ(param("GET", kTarget, "target_group_id"), "3");
    EXPECT_EQ(page->historyDates().size(), 38u);
    EXPECT_EQ(page->historyDates().front(), "20260107");
    // Only riding also keeps the Mondays in its history, newest first and 7 days apart.
    EXPECT_EQ(page->mondays(),
              c.task == kTaskIdRiding
                  ? (std::vector<std::string>{"20260105", "20251229", "20251222", "20251215", "20251208", "20251201"})
                  : std::vector<std::string>{});
  }
}

// The ring is value / target, capped at 1: 9999 / 10000 gives 0.9999 and 12000 gives 1. A target
// of 0, or one that is not a number, leaves the ring at 0 and never shows the met mark. Distance
// is value / 1300 and energy is value / 25, so 12000 shows 9.23千米 and 480.00千卡.
TEST_F(QVTaskDetailControllerTest, TodaysRecordFillsTheLabelsRingAndMetMark) {
  struct Case {
    const char* target;
    int dv;
    double ring;
    const char* met;
  } cases[] = {
      {"10000", 9999, 0.9999, ""},     {"10000", 10000, 1, "已达标"}, {"10000", 12000, 1, "已达标"},
      {"10000", 0, 0, ""},            {"0", 500, 0, ""},             {"不限", 500, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.dv));
    dayRecords({{"20260107", day(c.dv)}});
    open(task(kTaskIdWalkSteps, c.target));
    EXPECT_EQ(text("stepsStr"), std::to_string(c.dv));
    EXPECT_NEAR(ring(), c.ring, 1e-9);
    EXPECT_EQ(text("bottomComOnLabel"), c.met);
    char km[32], kcal[32];
    std::snprintf(km, sizeof km, "%.2f千米", c.dv / 1300.0);
    std::snprintf(kcal, sizeof kcal, "%.2f千卡", c.dv / 25.0);
    EXPECT_EQ(text("kmL"), km);
    EXPECT_EQ(text("calL"), kcal);
  }
}

// A later reply of 3000 drops the mark and sets the ring to 0.3. A refused reply afterwards keeps
// 3000 and running's minute unit.
TEST_F(QVTaskDetailControllerTest, AMetMarkGoesWhenALaterReplyIsBelowTheTarget) {
  dayRecords({{"20260107", day(12000)}});
  server.on("GET", kRemote, ok({{"20260107", day(12000)}}));
  open(task(kTaskIdRunning));
  ASSERT_EQ(text("bottomComOnLabel"), "已达标");
  dayRecords({{"20260107", day(3000)}});
  reload();
  EXPECT_EQ(text("bottomComOnLabel"), "");
  EXPECT_NEAR(ring(), 0.3, 1e-9);
  // A refused reload changes nothing.
  server.on("GET", kDayData, refused("忙"));
  reload();
  EXPECT_EQ(text("stepsStr"), "3000分钟");
}

// Riding's reply holds one record a week, under its Monday: the ring shows this week's minutes on
// every day of the week, from the day records and from a device's values alike, with their unit.
TEST_F(QVTaskDetailControllerTest, RidingShowsThisWeeksMinutesOnEveryWeekday) {
  struct Case {
    const char* when;
    double at;
    int minutes;
    const char* met;
  } cases[] = {
      {"Monday just past midnight", kNow - 2 * 86400 - 9 * 3600 - 55 * 60, 45, ""},
      {"Monday", kNow - 2 * 86400, 45, ""},
      {"Tuesday", kNow - 86400, 60, "已达标"},
      {"Wednesday", kNow, 45, ""},
      {"Thursday", kNow + 86400, 75, "已达标"},
      {"Friday", kNow + 2 * 86400, 45, ""},
      {"Saturday", kNow + 3 * 86400, 59, ""},
      {"Sunday just before midnight", kNow + 4 * 86400 + 13 * 3600 + 55 * 60, 90, "已达标"},
  };
  const auto riding = std::vector<QVDataSourceModel>{source(1000005, "骑行宝", kTaskIdRiding)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    clock->set(c.at);
    // day(value, met, coins, claimed, target id) builds one record; the later cases show what each
    // argument does. The second record is last week's, which feeds the reward row.
    dayRecords({{"20260105", day(c.minutes)}, {"20251229", day(150, "1", 20)}});
    // The device reply is one minute higher than the day record, so the second check can only pass
    // if the device values were shown.
    server.on("GET", kRemote, ok({{"20260105", day(c.minutes + 1)}}));
    open(task(kTaskIdRiding, "60"), riding);
    EXPECT_EQ(page->currentRecordKey(), "20260105");
    EXPECT_EQ(text("detailTitleString"), "本周骑行");
    EXPECT_EQ(text("stepsStr"), std::to_string(c.minutes) + "分钟");
    EXPECT_NEAR(ring(), std::min(1.0, c.minutes / 60.0), 1e-9);
    EXPECT_EQ(text("bottomComOnLabel"), c.met);
    EXPECT_EQ(text("rewardLabel"), "上周150分钟 + 20金币");

    page->timingGetHardwareData();
    settle();
    EXPECT_EQ(text("stepsStr"), std::to_string(c.minutes + 1) + "分钟");
  }
}

// The mark under the ring goes with the value shown: a reply below the target clears it, whether
// it is the day records or a device's values (as after a switch to a source with nothing today).
TEST_F(QVTaskDetailControllerTest, TheMetMarkFollowsEachReplyWhicheverItsSource) {
  // Running with a source of its own. Each reappearance reads the device values, and the mark
  // follows whichever reply came last.
  dayRecords({{"20260107", day(30)}, {"20260106", day(10)}});
  server.on("GET", kRemote, ok({{"20260107", day(30)}}));
  open(task(kTaskIdRunning, "20"), std::vector{source(1000003, "悦跑", kTaskIdRunning)});
  ASSERT_EQ(text("bottomComOnLabel"), "已达标");

  struct Case {
    const char* what;
    Json remote;
    const char* value;
    const char* met;
  } cases[] = {
      {"a source with nothing today", Json::object(), "0分钟", ""},
      {"below the target", {{"20260107", day(19)}}, "19分钟", ""},
      {"at the target", {{"20260107", day(20)}}, "20分钟", "已达标"},
      {"only yesterday's", {{"20260106", day(40)}}, "0分钟", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("GET", kRemote, ok(c.remote));
    reappear();  // running reads the device's values on each appearance
    EXPECT_EQ(text("stepsStr"), c.value);
    EXPECT_EQ(text("bottomComOnLabel"), c.met);
  }

  // Scrolled to yesterday, the mark is yesterday's.
  reload();
  ASSERT_EQ(text("bottomComOnLabel"), "已达标");
  auto strip = page->historyStrip()->collectionview();
  const auto& dates = page->historyStrip()->itemDates();
  const int yesterday = int(std::find(dates.begin(), dates.end(), "20260106") - dates.begin());
  auto attrs = strip->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(yesterday, 0));
  ASSERT_TRUE(attrs);
  // Centres the item: its midX minus half the strip's width.
  strip->setContentOffset({attrs->frame.midX() - strip->bounds().width() / 2, 0});
  EXPECT_EQ(text("detailTitleString"), "昨日跑步");
  // Yesterday's 10 is under the target of 20, so the mark clears with the title.
  EXPECT_EQ(text("bottomComOnLabel"), "");
}

// A met record shows value and coins with an enabled gold button, and a claimed one shows the
// claimed title, disabled. Without a record and without a source of its own, running shows the
// no-data text and keeps the button's claim title, disabled. With its own source the same missing
// record reads as 0.
TEST_F(QVTaskDetailControllerTest, YesterdaysRewardRow) {
  const auto runningSource = std::vector<QVDataSourceModel>{source(1000003, "悦跑", kTaskIdRunning)};
  struct Case {
    const char* name;
    int task;
    Json days;
    std::optional<std::vector<QVDataSourceModel>> sources;
    const char* label;
    const char* title;
    bool enabled;
    ui::Color background;
    bool stamp;
  } cases[] = {
      {"walking met", kTaskIdWalkSteps, {{"20260106", day(9000, "1", 10)}}, {}, "昨日9000步 + 10金币", "立即领取", true,
       QVPalette::kGold, true},
      {"walking met and collected", kTaskIdWalkSteps, {{"20260106", day(9000, "1", 10, 1)}}, {}, "昨日9000步 + 10金币",
       "已领取", false, QVPalette::kInactive, true},
      {"walking not met", kTaskIdWalkSteps, {{"20260106", day(4000)}}, {}, "昨日4000步", "未达标", false, QVPalette::kInactive, false},
      {"walking no record", kTaskIdWalkSteps, Json::object(), {}, "昨日0步", "未达标", false, QVPalette::kInactive, false},
      {"running met", kTaskIdRunning, {{"20260106", day(40, "1", 5)}}, {}, "昨日40分钟 + 5金币", "立即领取", true,
       QVPalette::kGold, true},
      {"running not met, no value", kTaskIdRunning, {{"20260106", {{"a", "0"}}}}, {}, "昨日0分钟", "未达标", false,
       QVPalette::kInactive, false},
      {"running no record, no source", kTaskIdRunning, Json::object(), {}, "暂无数据", "立即领取", false, QVPalette::kInactive, false},
      {"running no record, own source", kTaskIdRunning, Json::object(), runningSource, "昨日0分钟", "未达标", false,
       QVPalette::kInactive, false},
      // Riding since Dec 1 has six Mondays: the row is last week's.
      {"riding met last week", kTaskIdRiding, {{"20251229", day(200, "1", 20)}}, {}, "上周200分钟 + 20金币", "立即领取",
       true, QVPalette::kGold, true},
      {"riding no record", kTaskIdRiding, {{"20260105", day(90, "1", 20)}}, {}, "暂无数据", "立即领取", false, QVPalette::kInactive,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dayRecords(c.days);
    open(task(c.task), c.sources);
    EXPECT_EQ(text("rewardLabel"), c.label);
    EXPECT_EQ(receive().currentTitle(), c.title);
    EXPECT_EQ(receive().isEnabled(), c.enabled);
    EXPECT_EQ(receive().backgroundColor(), c.background);
    EXPECT_EQ(stampShown(), c.stamp);
  }
}

// The met badge belongs to yesterday's row: with nothing walked today it is drawn beside
// "昨日… + …金币", and nothing of it shows by today's ring.
TEST_F(QVTaskDetailControllerTest, TheMetBadgeStandsInYesterdaysRowNotByTodaysValue) {
  dayRecords({{"20260106", day(9000, "1", 10)}});
  open(task(kTaskIdWalkSteps));
  ASSERT_EQ(text("stepsStr"), "0");
  ASSERT_TRUE(stampShown());
  auto root = page->view();
  auto header = outlet<QVStepCircleView>("stepCircleView")->superview();
  auto row = outlet("rewardLabel")->superview();
  ASSERT_TRUE(root && header && row);
  // Takes the snapshot at scale 2, so each point covers 2 × 2 pixels.
  const auto shot = root->snapshotImage(2)->bitmap();
  const gfx::Pixel badge{0xff, 0xc1, 0x1b, 0xff};
  // The receive button has the badge's colour too: it is left out.
  const ui::Rect button = receive().convertRectTo(receive().bounds(), root.get());
  auto badgePixels = [&](const ui::View& area) {
    const ui::Rect r = area.convertRectTo(area.bounds(), root.get());
    int n = 0;
    // Walks the area's pixels by doubling its point bounds.
    for (int y = int(r.minY() * 2); y < int(r.maxY() * 2); ++y)
      for (int x = int(r.minX() * 2); x < int(r.maxX() * 2); ++x) {
        // Tests each pixel's centre in points, (x + 0.5) / 2, and skips any pixel inside the
        // button.
        if (button.contains({(x + 0.5) / 2, (y + 0.5) / 2})) continue;
        const gfx::Pixel p = shot->pixel(x, y);
        // A pixel counts when each channel is within 7 of the badge's colour.
        n += std::abs(p.r - badge.r) < 8 && std::abs(p.g - badge.g) < 8 && std::abs(p.b - badge.b) < 8;
      }
    return n;
  };
  EXPECT_EQ(badgePixels(*header), 0) << "a badge by today's 0 steps";
  // 800 pixels, which is 200 points at scale 2, shows that the badge is really drawn and not a
  // stray pixel.
  EXPECT_GT(badgePixels(*row), 800) << "the badge beside the row";
  const ui::Rect stamp = outlet<ui::ImageView>("standardImgView")->convertRectTo(outlet<ui::ImageView>("standardImgView")->bounds(), root.get());
  const ui::Rect label = outlet("rewardLabel")->convertRectTo(outlet("rewardLabel")->bounds(), root.get());
  EXPECT_LE(stamp.maxX(), label.minX()) << "the badge does not cover the row's text";
}

// After a switch the day records come from the new source: the row and its button follow them.
TEST_F(QVTaskDetailControllerTest, TheRewardRowFollowsTheSourcesRecords) {
  dayRecords({{"20260106", day(10)}});
  open(task(kTaskIdRunning, "20"), std::vector{source(1000003, "悦跑", kTaskIdRunning)});
  ASSERT_EQ(receive().currentTitle(), "未达标");

  struct Case {
    const char* source;
    Json days;
    const char* label;
    const char* title;
    bool enabled;
  } cases[] = {
      {"乐跑", {{"20260106", day(40, "1", 8)}}, "昨日40分钟 + 8金币", "立即领取", true},
      {"飞跑", {{"20260106", day(12)}}, "昨日12分钟", "未达标", false},
      {"乐跑", {{"20260106", day(40, "1", 8, 1)}}, "昨日40分钟 + 8金币", "已领取", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    dayRecords(c.days);
    broadcast(c.source, 1000009);
    EXPECT_EQ(text("rewardLabel"), c.label);
    EXPECT_EQ(receive().currentTitle(), c.title);
    EXPECT_EQ(receive().isEnabled(), c.enabled);
  }
}

// With an account made on a Monday one week back, the page has two Mondays. The reward row is
// keyed by the older one, last week's.
TEST_F(QVTaskDetailControllerTest, RidingWithTwoMondaysRewardsLastWeek) {
  // Registered on Monday Dec 29: this week's Monday and last week's.
  saveAccount("20251229080000");
  dayRecords({{"20251229", day(150, "1", 20)}, {"20260105", day(40)}});
  open(task(kTaskIdRiding));
  ASSERT_EQ(page->mondays(), (std::vector<std::string>{"20260105", "20251229"}));
  EXPECT_EQ(page->rewardRecordKey(), "20251229");
  EXPECT_EQ(text("rewardLabel"), "上周150分钟 + 20金币");
  EXPECT_TRUE(receive().isEnabled());
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(param("GET", kCoin, "target_id"), "300001") << "the claim is for last week's record";
}

// Only a successful claim changes anything. A refusal shows its msg, while status 2 and a dropped
// connection show the same network text; the button stays enabled in all three.
TEST_F(QVTaskDetailControllerTest, ClaimingCoinsActsOnStatusZeroOnly) {
  dayRecords({{"20260106", day(9000, "1", 10, 0, 300002)}});
  auto walking = task(kTaskIdWalkSteps);
  walking.coin = 120;
  open(walking);

  server.on("GET", kCoin, refused("今天已经领过了"));
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(hudText(), "今天已经领过了");
  EXPECT_FALSE(overlay("receiveCoverView"));
  EXPECT_TRUE(receive().isEnabled()) << "a refused claim can be tried again";
  waitHudGone();

  server.on("GET", kCoin, {{"status", 2}, {"result", Json::object()}});
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(hudText(), "网络不给力");
  EXPECT_TRUE(receive().isEnabled());
  waitHudGone();

  server.setFault("GET", kCoin, FixtureServer::Fault::Drop);
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(hudText(), "网络不给力");
  EXPECT_TRUE(receive().isEnabled());
  waitHudGone();

  server.setFault("GET", kCoin, FixtureServer::Fault::None);
  // A successful claim adds its cn to the task's total, so 120 becomes 130, and marks the button
  // as claimed.
  server.on("GET", kCoin, ok({{"cn", 10}, {"total_coin", 1210}}));
  EXPECT_EQ(outlet("targetSourceLabel")->text(), "每天走路(已执行0天，累计奖励120金币)");
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(param("GET", kCoin, "task_id"), "3000");
  EXPECT_EQ(param("GET", kCoin, "target_id"), "300002");
  auto rewardCover = overlay("receiveCoverView");
  ASSERT_TRUE(rewardCover);
  EXPECT_TRUE(headless->findText("昨日任务已达标+ 10金币"));
  EXPECT_FALSE(receive().isEnabled());
  EXPECT_EQ(receive().currentTitle(), "已领取");
  EXPECT_EQ(receive().backgroundColor(), QVPalette::kInactive);
  EXPECT_EQ(outlet("targetSourceLabel")->text(), "每天走路(已执行0天，累计奖励130金币)") << "the claim's coins counted";
  // The reward cover leaves by itself after 2 seconds.
  runFor(2);
  EXPECT_FALSE(rewardCover->superview()) << "the cover goes after 2 seconds";
}

// A refusal with this status shows the server's msg and turns the button to claimed. No coins are
// added, because none came back.
TEST_F(QVTaskDetailControllerTest, CoinsTakenBeforeShowTheClaimedStateAndTheSameTotal) {
  dayRecords({{"20260106", day(9000, "1", 10, 0, 300002)}});
  server.on("GET", kCoin, {{"status", 450206}, {"msg", "奖励已经领取过了"}, {"result", Json::object()}});
  auto walking = task(kTaskIdWalkSteps);
  walking.coin = 120;
  open(walking);
  ASSERT_TRUE(headless->tapIdentifier("immediatelyReceiveBtn"));
  settle();
  EXPECT_EQ(hudText(), "奖励已经领取过了");
  EXPECT_FALSE(overlay("receiveCoverView"));
  EXPECT_FALSE(receive().isEnabled());
  EXPECT_EQ(receive().currentTitle(), "已领取");
  EXPECT_EQ(receive().backgroundColor(), QVPalette::kInactive);
  EXPECT_EQ(outlet("targetSourceLabel")->text(), "每天走路(已执行0天，累计奖励120金币)");
}

// One claim at a time; the cover the claim shows goes on a tap.
TEST_F(QVTaskDetailControllerTest, ASecondTapWhileTheClaimIsInFlightSendsNothing) {
  dayRecords({{"20260106", day(9000, "1", 10)}});
  server.on("GET", kCoin, ok({{"cn", 10}}));
  server.hold("GET", kCoin);
  open(task(kTaskIdWalkSteps));
  page->RewardRecordBtn();
  ASSERT_TRUE(server.waitForHeld("GET", kCoin, 1));
  page->RewardRecordBtn();
  server.unhold("GET", kCoin);
  settle();
  EXPECT_EQ(count("GET", kCoin), 1u);
  auto rewardCover = overlay("receiveCoverView");
  ASSERT_TRUE(rewardCover);
  // A tap below the cover's content removes it.
  ASSERT_TRUE(headless->tap({20, 600}));
  EXPECT_FALSE(rewardCover->superview()) << "a tap takes the cover away";
}

// Before any reply holds yesterday's record, the claim has nothing to send.
TEST_F(QVTaskDetailControllerTest, WithoutYesterdaysRecordAClaimSendsNothing) {
  open(task(kTaskIdWalkSteps));
  page->RewardRecordBtn();
  settle();
  EXPECT_EQ(count("GET", kCoin), 0u);
  EXPECT_FALSE(receive().isEnabled()) << "nothing to claim before a reply holds yesterday";
}

// Two reminders are scheduled, one for this task (c1) and one for task 3001 (c9). A quit the
// server accepts must cancel only c1 and pop the page 1.5 s later. Every failure must leave both
// the page and the notifications.
TEST_F(QVTaskDetailControllerTest, QuittingEndsOnlyWhatTheServerEnded) {
  server.on("GET", kRemind, ok(Json::array({{{"task_id", 3000}, {"ct", "c1"}, {"days", "1111111"}, {"time", "800"}}})));
  QVRemindNotification::scheduleNotificationWithTaskID(3000, 1, "1111111", "c1", "走路", "800");
  QVRemindNotification::scheduleNotificationWithTaskID(3001, 1, "1111111", "c9", "跑步", "900");
  const auto scheduled = svc::LocalNotifications::scheduled().size();
  open(task(kTaskIdWalkSteps));

  // The reply is held until the alert has gone, so that the pop's 1.5 s start where this returns
  // however fast the server answers.
  auto confirm = [&] {
    page->endTask();
    runFor(0.5);
    server.hold("PUT", kQuit);
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(0.5);
    ASSERT_TRUE(server.waitForHeld("PUT", kQuit, 1));
    server.unhold("PUT", kQuit);
    settle();
  };

  struct Failure {
    const char* name;
    std::optional<Json> reply;  // none: the connection drops
    const char* shown;
  } failures[] = {{"refused", refused("任务不存在"), "任务不存在"},
                  {"refused without msg", Json{{"status", 7}}, "操作失败"},
                  {"no answer", std::nullopt, "网络不给力"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    if (f.reply)
      server.on("PUT", kQuit, *f.reply);
    // When a case has no reply the connection is dropped instead.
    server.setFault("PUT", kQuit, f.reply ? FixtureServer::Fault::None : FixtureServer::Fault::Drop);
    confirm();
    EXPECT_EQ(hudText(), f.shown);
    runFor(2);
    EXPECT_EQ(nav->topViewController(), page) << "the page stays";
    EXPECT_EQ(svc::LocalNotifications::scheduled().size(), scheduled) << "and so do the notifications";
    waitHudGone();
  }

  server.setFault("PUT", kQuit, FixtureServer::Fault::None);
  server.on("PUT", kQuit, ok());
  confirm();
  EXPECT_EQ(param("PUT", kQuit, "task_id"), "3000");
  EXPECT_EQ(param("PUT", kQuit, "target_id"), "300001");
  EXPECT_EQ(hudText(), "任务已终止");
  const auto left = svc::LocalNotifications::scheduled();
  ASSERT_FALSE(left.empty());
  for (const auto& n : left) EXPECT_EQ(fnd::textValue(n.userInfo, kRemindCreateKey), "c9");
  // 1.4 s after the reply the page is still on top; 0.2 s later, at 1.6 s, it has been popped.
  runFor(1.4);
  EXPECT_EQ(nav->topViewController(), page);
  runFor(0.2);
  EXPECT_EQ(nav->topViewController(), root) << "popped 1.5 seconds later";
}

// One quit at a time, and one the server takes after the page went still silences the task.
TEST_F(QVTaskDetailControllerTest, OneQuitAtATimeTakenEvenAfterThePageWent) {
  server.on("GET", kRemind, ok(Json::array({{{"task_id", 3001}, {"ct", "c1"}, {"days", "1111111"}, {"time", "800"}}})));
  QVRemindNotification::scheduleNotificationWithTaskID(3001, 1, "1111111", "c1", "跑步", "800");
  open(task(kTaskIdRunning));
  server.hold("PUT", kQuit);
  for (int tap = 0; tap < 2; ++tap) {
    SCOPED_TRACE(tap);
    page->endTask();
    runFor(0.5);
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(0.5);
  }
  ASSERT_TRUE(server.waitForHeld("PUT", kQuit, 1));
  std::weak_ptr<QVTaskDetailController> gone = page;
  nav->popViewController(false);
  page.reset();
  server.unhold("PUT", kQuit);
  settle();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(count("PUT", kQuit), 1u);
  EXPECT_TRUE(svc::LocalNotifications::scheduled().empty());
}

// A tap outside the menu's rows closes it; the menu's cover and the reward cover leave the
// window with the page.
TEST_F(QVTaskDetailControllerTest, TheMenuAndTheRewardCoverLeaveWithThePage) {
  open(task(kTaskIdRunning));
  page->switchingBtnClick();
  headless->settle();
  ASSERT_TRUE(overlay("coverView"));
  ASSERT_TRUE(headless->tap({30, 400}));
  EXPECT_FALSE(overlay("coverView"));

  page->switchingBtnClick();
  dayRecords({{"20260106", day(40, "1", 5)}});
  server.on("GET", kCoin, ok({{"cn", 5}}));
  reload();
  page->RewardRecordBtn();
  settle();
  auto menu = overlay("coverView"), cover = overlay("receiveCoverView");
  ASSERT_TRUE(menu && menu->superview() == window.get());
  ASSERT_TRUE(cover && cover->superview() == window.get());
  nav->popViewController(false);
  page.reset();
  headless->settle();
  EXPECT_FALSE(menu->superview());
  EXPECT_FALSE(cover->superview());
}

// Removing the key makes the first-run guide show. Popping removes it at once, before the page is
// freed.
TEST_F(QVTaskDetailControllerTest, APoppedPageGoesWithItsOverlays) {
  fnd::UserDefaults::standard().removeObjectForKey("StepCover");
  open(task(kTaskIdWalkSteps));
  ASSERT_TRUE(overlay("stepCoverView"));
  std::weak_ptr<QVTaskDetailController> weak = page;
  nav->popViewController(false);
  EXPECT_FALSE(overlay("stepCoverView")) << "the guide leaves with the page, whatever still holds it";
  page.reset();
  headless->settle();
  settle();
  EXPECT_TRUE(weak.expired());
}

// The quit is accepted and its 1.5-second pop is pending. The test pops the page itself and frees
// it, and the pending pop must neither keep the page alive nor pop anything later.
TEST_F(QVTaskDetailControllerTest, APoppedPageIsNotKeptByItsDelayedPop) {
  open(task(kTaskIdRunning));
  page->endTask();
  runFor(0.5);
  ASSERT_TRUE(headless->tapText("确定"));
  runFor(0.5);
  settle();
  std::weak_ptr<QVTaskDetailController> weak = page;
  nav->popViewController(false);
  page.reset();
  headless->settle();
  settle();
  EXPECT_TRUE(weak.expired()) << "the 1.5-second pop holds the page weakly";
  runFor(2);
  EXPECT_EQ(nav->topViewController(), root);
}

// Each task starts with no source. A broadcast naming the phone adds an upload only on walking,
// and every broadcast reloads the day records once. A device source's line adds the fixture
// clock's update time.
TEST_F(QVTaskDetailControllerTest, APhoneBroadcastUploadsOnWalkingOnlyAndTheOthersReload) {
  struct Case {
    int task;
    std::size_t uploads;
  } cases[] = {{kTaskIdWalkSteps, 1}, {kTaskIdRunning, 0}, {kTaskIdRiding, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    open(task(c.task));
    ASSERT_TRUE(noDataShown());
    // Appearing again does not make the page hear the broadcast twice.
    reappear();
    server.clearRequests();
    broadcast("手机", 1000000);
    EXPECT_EQ(count("POST", kUpload), c.uploads);
    EXPECT_EQ(count("GET", kDayData), 1u);
    EXPECT_FALSE(noDataShown());
    EXPECT_EQ(text("dataSourceLabel"), "数据来源：手机");

    server.clearRequests();
    broadcast("悦跑", 1000003);
    EXPECT_EQ(count("POST", kUpload), 0u);
    EXPECT_EQ(count("GET", kDayData), 1u);
    EXPECT_EQ(text("dataSourceLabel"), "数据来源：悦跑 (更新时间：10:00)");
  }
}

// A count set while the page shows is uploaded once on walking, even though the page has appeared
// twice. The walking label then shows the new day value.
TEST_F(QVTaskDetailControllerTest, StepsSetWhileThePageShowsReachIt) {
  struct Case {
    int task;
    std::size_t uploads;
  } cases[] = {{kTaskIdWalkSteps, 1}, {kTaskIdRunning, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    open(task(c.task));
    reappear();
    server.clearRequests();
    dayRecords({{"20260107", day(12000)}});  // the day as the server holds it once the upload is in
    svc::Pedometer::setStepsSoFar(12000);  // the window's F3 sets today's count this way
    settle();
    ASSERT_EQ(count("POST", kUpload), c.uploads) << "counted once, however often the page appeared";
    if (c.uploads) {
      EXPECT_EQ(param("POST", kUpload, "steps"), R"([{"dt":"20260107","et":"20260107100000","steps":"12000"}])");
      EXPECT_EQ(text("stepsStr"), "12000");
    }
  }
}

// 4200 gives 4200 / 1300 = 3.23 km on each task. Walking shows a plain count and the others show
// minutes. Only running's ring moves with the device values.
TEST_F(QVTaskDetailControllerTest, DeviceValuesShowStepsOnWalkingAndMinutesOtherwise) {
  struct Case {
    int task;
    const char* key;  // riding's values are the week's, under its Monday
    const char* value;
    double ring;  // after the device values (running follows them)
  } cases[] = {{kTaskIdWalkSteps, "20260107", "4200", 0},
               {kTaskIdRunning, "20260107", "4200分钟", 0.42},
               {kTaskIdRiding, "20260105", "4200分钟", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    server.on("GET", kRemote, ok({{c.key, day(4200)}}));
    open(task(c.task));
    page->timingGetHardwareData();
    settle();
    EXPECT_EQ(text("stepsStr"), c.value);
    EXPECT_EQ(text("kmL"), "3.23千米");
    EXPECT_NEAR(ring(), c.ring, 1e-9);
  }
}

// A device source refreshes every 120 s. The update time moves with the clock, here from 10:00 to
// 10:02.
TEST_F(QVTaskDetailControllerTest, ADeviceSourceRefreshesEvery120SecondsWhileThePageShows) {
  open(task(kTaskIdRiding), std::vector<QVDataSourceModel>{source(1000003, "骑行宝", kTaskIdRiding)});
  EXPECT_EQ(text("dataSourceLabel"), "数据来源：骑行宝 (更新时间：10:00)");
  server.clearRequests();
  runFor(120);
  settle();
  EXPECT_EQ(count("GET", kRemote), 1u);
  EXPECT_EQ(text("dataSourceLabel"), "数据来源：骑行宝 (更新时间：10:02)");

  // Covered by another page: no refresh.
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  headless->settle();
  server.clearRequests();
  runFor(360);
  settle();
  EXPECT_EQ(count("GET", kRemote), 0u);

  // Back on top: the refresh goes on.
  nav->popViewController(false);
  headless->settle();
  settle();
  runFor(120);
  settle();
  EXPECT_EQ(count("GET", kRemote), 1u);

  // The timer does not keep a page that has gone.
  std::weak_ptr<QVTaskDetailController> weak = page;
  nav->popViewController(false);
  page.reset();
  headless->settle();
  settle();
  EXPECT_TRUE(weak.expired());
  server.clearRequests();
  runFor(240);
  settle();
  EXPECT_EQ(count("GET", kRemote), 0u);
}

// Only sources tagged 3004, the riding task's id here, count, and the last of them decides. The
// phone gives a line without a time and no refresh. A device gives a line with its update time and
// the timer. No list at all, or only other tasks' sources, leaves the no-data view.
TEST_F(QVTaskDetailControllerTest, TheTasksOwnLastSourceCounts) {
  struct Case {
    const char* name;
    std::optional<std::vector<QVDataSourceModel>> sources;
    bool noData;
    const char* line;
    bool refreshes;
  } cases[] = {
      {"no list", std::nullopt, true, "", false},
      {"other tasks' only", std::vector{source(1000000, "手机", 3000), source(1000003, "悦跑", 3001)}, true, "", false},
      {"phone", std::vector{source(1000000, "手机", 3004)}, false, "数据来源：手机", false},
      {"two of its own", std::vector{source(1000000, "手机", 3004), source(1000005, "骑行宝", 3004)}, false,
       "数据来源：骑行宝 (更新时间：10:00)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(task(kTaskIdRiding), c.sources);
    EXPECT_EQ(noDataShown(), c.noData);
    EXPECT_EQ(text("dataSourceLabel"), c.line);
    EXPECT_EQ(page->refreshes(), c.refreshes);
  }
}

// With no reminders the button opens the editor. Once one exists it opens the list and changes its
// title. A refused reminder reply keeps the one reminder already read.
TEST_F(QVTaskDetailControllerTest, MenuOpensTheDataSourcePageAndTheRemindersTheirScreens) {
  open(task(kTaskIdRunning));
  ASSERT_TRUE(headless->tapIdentifier("setRemindBtn"));
  headless->settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVRemindController>(nav->topViewController())) << "no reminders: the editor";
  nav->popViewController(false);
  headless->settle();

  server.on("GET", kRemind, ok(Json::array({{{"task_id", 3001}, {"ct", "c2"}, {"days", "1111111"}, {"time", "800"}}})));
  reappear();
  EXPECT_EQ(outlet<ui::Button>("setRemindBtn")->currentTitle(), "更改提醒设置");
  ASSERT_TRUE(headless->tapIdentifier("setRemindBtn"));
  headless->settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<QVRemindListController>(nav->topViewController()));
  nav->popViewController(false);
  headless->settle();

  // A refused reminder list is not read.
  server.on("GET", kRemind, refused("稍后再试"));
  reappear();
  EXPECT_EQ(page->reminders().size(), 1u);
  ui::ProgressHUD::dismiss();
  runFor(1);

  // The menu's data-source row opens the source page for this task and closes the menu's cover.
  page->switchingBtnClick();
  headless->settle();
  EXPECT_TRUE(headless->findText("终止任务"));
  ASSERT_TRUE(headless->tapText("数据来源"));
  headless->settle();
  auto sources = std::dynamic_pointer_cast<QVTaskDataSourceController>(nav->topViewController());
  ASSERT_TRUE(sources);
  EXPECT_EQ(sources->taskIDStr(), kTaskIdRunning);
  EXPECT_FALSE(overlay("coverView"));
}

// Confirming the sheet sends the first target of group 3, 300101. A refusal shows its msg and
// leaves the target label unchanged.
TEST_F(QVTaskDetailControllerTest, ARefusedTargetChangeShowsTheServersWords) {
  server.on("GET", kTarget,
            ok({{"groups", Json::array({{{"gid", 3}, {"gname", "默认"}}})},
                {"targets",
                 {{"3", Json::array({{{"task_id", 3001}, {"target_id", 300101}, {"target_desc", "目标10000"}, {"coin", 5}},
                                     {{"task_id", 3001}, {"target_id", 300102}, {"target_desc", "目标20000"}, {"coin", 8}}})}}}}));
  server.on("PUT", kTarget, refused("目标每天只能改一次"));
  open(task(kTaskIdRunning));
  ASSERT_TRUE(headless->tapIdentifier("resetTargetBtn"));
  headless->settle();
  EXPECT_TRUE(headless->findText("重设目标（重设成功后第二天生效）"));
  ASSERT_TRUE(headless->tapText("确定"));
  settle();
  EXPECT_EQ(param("PUT", kTarget, "new_target"), "300101");
  EXPECT_EQ(hudText(), "目标每天只能改一次");
  EXPECT_EQ(text("targetLabel"), "目标10000");
}

// Only an empty stored "did" makes opening push QVNODataController; an absent key or a stored id
// does not.
TEST_F(QVTaskDetailControllerTest, OnlyAnEmptyDidOpensTheNoDataSourcePage) {
  struct Case {
    std::optional<std::string> did;
    bool opens;
  } cases[] = {{std::nullopt, false}, {"1000000", false}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.did.value_or("absent"));
    if (c.did)
      fnd::UserDefaults::standard().setString("did", *c.did);
    else
      fnd::UserDefaults::standard().removeObjectForKey("did");
    open(task(kTaskIdRunning));
    EXPECT_EQ(std::dynamic_pointer_cast<QVNODataController>(nav->topViewController()) != nullptr, c.opens);
  }
}

// Dismissing the guide records that it was seen, so a second open shows no guide.
TEST_F(QVTaskDetailControllerTest, TheGuideShowsOncePerInstallation) {
  fnd::UserDefaults::standard().removeObjectForKey("StepCover");
  open(task(kTaskIdRunning));
  ASSERT_TRUE(overlay("stepCoverView"));
  ASSERT_TRUE(headless->tap({20, 600}));
  headless->settle();
  EXPECT_FALSE(overlay("stepCoverView"));
  open(task(kTaskIdRunning));
  EXPECT_FALSE(overlay("stepCoverView"));
}

}  // namespace

namespace {

// The share card snapshots the part of the page holding the ring and today's figures, whole and
// undistorted, under a headline that is not cut; the rows below the figures stay out of it.
TEST_F(QVTaskDetailControllerTest, TheShareCardShowsTheRingAndTodaysFiguresWhole) {
  dayRecords({{"20260107", day(8000)}});
  auto t = task(kTaskIdWalkSteps, "2000");
  t.target_desc = "每天走2000步";
  open(t);
  page->ShareBtnClick();
  headless->settle();
  ASSERT_TRUE(page->shareCard());
  const auto& card = page->shareCard()->bgimageView();
  ASSERT_TRUE(card);
  auto* shot = dynamic_cast<ui::ImageView*>(card->viewWithIdentifier("shareSnapshot"));
  auto* headline = dynamic_cast<ui::Label*>(card->viewWithIdentifier("shareTargetLabel"));
  auto* question = card->viewWithIdentifier("shareQuestionLabel");
  ASSERT_TRUE(shot && shot->image() && headline && question);

  const ui::View* pageView = page->view().get();
  auto inPage = [&](const std::shared_ptr<ui::View>& v) { return v->convertRectTo(v->bounds(), pageView); };
  // The snapshot area must contain the ring and today's three figures, and must stay clear of the
  // target label and the share button.
  const ui::Rect area = page->shareCard()->snapshotArea();
  const std::shared_ptr<ui::View> figures[] = {outlet<QVStepCircleView>("stepCircleView"), outlet("stepsStr"), outlet("kmL"),
                                               outlet("calL")};
  for (const auto& figure : figures) EXPECT_TRUE(area.contains(inPage(figure))) << figure->identifier();
  EXPECT_FALSE(area.intersects(inPage(outlet("targetLabel"))));
  EXPECT_FALSE(area.intersects(inPage(outlet<ui::Button>("shareBtn"))));

  // The image is the area's size in points, and its view keeps the area's aspect ratio, so nothing
  // is stretched.
  EXPECT_EQ(shot->image()->size(), area.size);
  EXPECT_NEAR(shot->width() / shot->height(), area.width() / area.height(), 1e-6);
  // The snapshot sits between the headline and the question, inside the card's width.
  EXPECT_GE(shot->y(), headline->frame().maxY());
  EXPECT_LE(shot->frame().maxY(), question->y());
  EXPECT_GE(shot->x(), 0);
  EXPECT_LE(shot->frame().maxX(), card->width());
  // The share keeps the card down to 100 points above its bottom.
  EXPECT_LE(question->frame().maxY(), card->height() - 100);
  // The headline's natural width on one line, with up to 1000 points allowed, fits its frame, so
  // its text is not cut.
  EXPECT_LE(headline->sizeThatFits({1000, 30}).width, headline->width());
  EXPECT_EQ(headline->text(), "每天走2000步");
}

}  // namespace
