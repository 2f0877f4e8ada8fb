// The sport pages under faulty replies: a failed day-records, device-values or reminder reply is
// no empty one. The steps, distance, ring, history strip and the reminder button keep what the
// phone counted and what earlier replies said; the walking page says the load failed and offers
// it again over its strip.
#include "Core/QVLoadFailure.h"
#include "FaultyReplies.h"
#include "SportPageTestSupport.h"
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVTaskCommonController.h"
#include "Task/Pages/QVTaskDetailController.h"
#include "services/Pedometer.h"
#include "ui/Button.h"

namespace {

using namespace sportpage;

Json reminders() {
  return Json::array({{{"task_id", kTaskIdWalkSteps}, {"ct", "k1"}, {"days", "1111100"}, {"time", "0800"}, {"status", "1"}},
                      {{"task_id", kTaskIdWalkSteps}, {"ct", "k2"}, {"days", "0000011"}, {"time", "0900"}, {"status", "1"}}});
}

class SportPageFailedLoadTest : public SportPageTest, public ::testing::WithParamInterface<FaultyReply> {
 protected:
  struct Shown {
    std::string steps, km, met, remind;
    double ring;
    std::size_t days, reminders;
    bool operator==(const Shown&) const = default;
  };
  Shown shown() const {
    return {text("stepsStr"), text("kmL"), text("bottomComOnLabel"),
            outlet<ui::Button>("setRemindBtn")->title(ui::ControlState::Normal).value_or(""), outlet<QVStepCircleView>("stepCircleView")->persentage(),
            page->dayRecords().size(), page->reminders().size()};
  }
};

TEST_P(SportPageFailedLoadTest, TheWalkingPageKeepsWhatItKnew) {
  // The phone counted 980 and uploaded them; the server said so and knew two reminders.
  svc::Pedometer::setDailySteps({{"20260107", 980}});
  dayRecords({{"20260106", day(12000)}, {"20260107", day(980)}});
  server.on("GET", kRemind, ok(reminders()));
  open(task(kTaskIdWalkSteps, "1000"));
  const Shown before = shown();
  ASSERT_EQ(before.steps, "980");
  ASSERT_EQ(before.km, "0.75千米");
  ASSERT_EQ(before.remind, "更改提醒设置");
  ASSERT_EQ(before.days, 2u);
  ASSERT_EQ(before.reminders, 2u);

  serveFaulty(server, "GET", kDayData, GetParam(), ResultKind::Object);
  serveFaulty(server, "GET", kRemind, GetParam(), ResultKind::Array);
  reload();
  reappear();
  EXPECT_EQ(shown(), before);
}

TEST_P(SportPageFailedLoadTest, TheRunningPageKeepsTheDevicesValues) {
  dayRecords({{"20260107", day(30)}});
  server.on("GET", kRemote, ok({{"20260107", day(42)}}));
  open(task(kTaskIdRunning, "100"));
  page->timingGetHardwareData();
  settle();
  ASSERT_EQ(text("stepsStr"), "42分钟");
  serveFaulty(server, "GET", kRemote, GetParam(), ResultKind::Object);
  page->timingGetHardwareData();
  settle();
  EXPECT_EQ(text("stepsStr"), "42分钟");
  EXPECT_NEAR(outlet<QVStepCircleView>("stepCircleView")->persentage(), 0.42, 1e-9);
}

// A first visit whose day records fail: the phone's count with the distance and energy the page
// derives from it, the failure said, and a retry over the strip that counts, uploads and loads.
TEST_P(SportPageFailedLoadTest, AFailedFirstLoadShowsThePhonesCountAndIsTriedAgainInPlace) {
  svc::Pedometer::setDailySteps({{"20260107", 980}});
  serveFaulty(server, "GET", kDayData, GetParam(), ResultKind::Object);
  open(task(kTaskIdWalkSteps, "1000"));
  EXPECT_EQ(text("stepsStr"), "980");
  EXPECT_EQ(text("kmL"), "0.69千米");
  EXPECT_EQ(text("calL"), "39.20千卡");
  EXPECT_NEAR(outlet<QVStepCircleView>("stepCircleView")->persentage(), 0.98, 1e-9);
  expectSaid("网络不给力");
  ASSERT_TRUE(headless->findIdentifier(QVLoadFailure::kViewIdentifier));

  server.setFault("GET", kDayData, FixtureServer::Fault::None);
  dayRecords({{"20260106", day(11486, "1", 3)}, {"20260107", day(1300)}});
  svc::Pedometer::setDailySteps({{"20260107", 1300}});
  const std::size_t uploads = server.requests("POST", kUpload).size();
  ASSERT_TRUE(headless->tapIdentifier(QVLoadFailure::kViewIdentifier));
  settle();
  EXPECT_EQ(server.requests("POST", kUpload).size(), uploads + 1);
  EXPECT_EQ(text("stepsStr"), "1300");
  EXPECT_EQ(text("kmL"), "1.00千米");
  EXPECT_EQ(text("rewardLabel"), "昨日11486步 + 3金币");
  EXPECT_FALSE(headless->findIdentifier(QVLoadFailure::kViewIdentifier));
}

INSTANTIATE_TEST_SUITE_P(Faults, SportPageFailedLoadTest, ::testing::ValuesIn(faultyReplies()), faultyReplyName);

}  // namespace

namespace {

using namespace sportpage;

class WalkingPageLoadTest : public SportPageTest {};

// The upload before the day records fails or is refused, or the records are refused: the phone's
// count stays on the page and the failure is said (a refusal by its msg).
TEST_F(WalkingPageLoadTest, AFailedUploadOrRefusalSaysSoOverThePhonesCount) {
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    FixtureServer::Fault fault;
    Json reply;
    const char* said;
  };
  const Case cases[] = {
      {"upload without a reply", "POST", kUpload, FixtureServer::Fault::Drop, ok(), "网络不给力"},
      {"upload refused", "POST", kUpload, FixtureServer::Fault::None, refused("服务器繁忙"), "服务器繁忙"},
      {"records refused", "GET", kDayData, FixtureServer::Fault::None, refused("查询太频繁"), "查询太频繁"},
  };
  svc::Pedometer::setDailySteps({{"20260107", 980}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on(c.method, c.path, c.reply);
    server.setFault(c.method, c.path, c.fault);
    open(task(kTaskIdWalkSteps, "1000"));
    EXPECT_EQ(text("stepsStr"), "980");
    EXPECT_EQ(text("kmL"), "0.69千米");
    expectSaid(c.said);
    EXPECT_TRUE(headless->findIdentifier(QVLoadFailure::kViewIdentifier));
    server.setFault(c.method, c.path, FixtureServer::Fault::None);
    server.on(c.method, c.path, ok());
    nav->popViewController(false);
    settle();
  }
}

// A page opened again while its loads fail keeps what the earlier page was told: yesterday's row,
// the strip's days and the reminders; today's figures are the phone's.
TEST_F(WalkingPageLoadTest, ANewPageKeepsWhatAnEarlierOneWasTold) {
  svc::Pedometer::setDailySteps({{"20260107", 980}});
  dayRecords({{"20260106", day(11486, "1", 3)}, {"20260107", day(900)}});
  server.on("GET", kRemind, ok(reminders()));
  open(task(kTaskIdWalkSteps, "1000"));
  ASSERT_EQ(text("rewardLabel"), "昨日11486步 + 3金币");
  nav->popViewController(false);
  settle();

  server.setFault("GET", kDayData, FixtureServer::Fault::Drop);
  server.setFault("GET", kRemind, FixtureServer::Fault::Drop);
  open(task(kTaskIdWalkSteps, "1000"));
  EXPECT_EQ(text("rewardLabel"), "昨日11486步 + 3金币");
  EXPECT_EQ(page->dayRecords().size(), 2u);
  EXPECT_EQ(text("stepsStr"), "980");
  EXPECT_EQ(text("kmL"), "0.69千米");
  EXPECT_EQ(outlet<ui::Button>("setRemindBtn")->title(ui::ControlState::Normal).value_or(""), "更改提醒设置");
  EXPECT_EQ(page->reminders().size(), 2u);
}

}  // namespace
