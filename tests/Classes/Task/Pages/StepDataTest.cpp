/*
 * Exercises the QVStepData helpers on their own (days since registration, the history and Monday
 * date lists, the upload parameters and the pedometer read), then the same counting through
 * QVTaskDetailController on the sport fixture. A catch-up page is made the way the tasks home
 * makes it, asked for yesterday's sensor data and released at once, so the tests hold only a weak
 * pointer to it. While its count or reload is pending it stays alive, and once the network settles
 * it is gone. Every upload check compares the "steps" parameter, a JSON string holding one entry
 * with dt, et and steps.
 */
#include "Task/Pages/QVStepCircleView.h"
#include "Task/Pages/QVStepData.h"

#include "SportPageTestSupport.h"

#include <atomic>

namespace {

using namespace sportpage;

// Both ends are counted, so registering on the current day gives 1 and on the day before gives 2.
// For 20251201: December 1 to 31 is 31 days, plus January 1 to 7 is 7, for 38. An empty or dashed
// date counts as 1.
TEST(StepData, DaysSinceRegistrationCountBothEnds) {
  ::setenv("TZ", "Asia/Shanghai", 1);
  fnd::resetDeviceTimeZone();
  const double now = *fnd::makeDate(2026, 1, 7, 10, 0, 0);
  struct Case {
    const char* registered;
    int64_t days;
  } cases[] = {
      {"20260107000000", 1}, {"20260107235959", 1}, {"20260106235959", 2},
      {"20251201093000", 38}, {"", 1},               {"2026-01-06", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(QVStepData::daysSinceRegistration(c.registered, now), c.days) << c.registered;
  ::setenv("TZ", "UTC", 1);
  fnd::resetDeviceTimeZone();
}

TEST(StepData, HistoryDatesAreDeviceDaysAndMondaysAreChinas) {
  ::setenv("TZ", "UTC", 1);
  fnd::resetDeviceTimeZone();
  // Monday 2026-01-05 20:00 in UTC is already Tuesday 04:00 in China.
  const double lateMonday = *fnd::makeDate(2026, 1, 5, 20, 0, 0);
  // The history runs back from the device day, newest first: 20260105 down to 20251229 is 8
  // entries.
  auto lists = QVStepData::dayLists(lateMonday, 8, true);
  EXPECT_EQ(lists.historyDateArray, (std::vector<std::string>{"20260105", "20260104", "20260103", "20260102",
                                                              "20260101", "20251231", "20251230", "20251229"}));
  // Only Jan 4 20:00 here is a Monday in China: listed under its device day.
  EXPECT_EQ(lists.mondayArray, (std::vector<std::string>{"20260104"}));
  const double earlyMonday = *fnd::makeDate(2026, 1, 5, 3, 0, 0);
  // At 03:00 UTC it is 11:00 in China, still Monday, so both Mondays in the eight days are listed
  // under the same dates.
  EXPECT_EQ(QVStepData::dayLists(earlyMonday, 8, true).mondayArray, (std::vector<std::string>{"20260105", "20251229"}));
  // With the flag false no Mondays are listed; with a count of zero there is no history.
  EXPECT_TRUE(QVStepData::dayLists(earlyMonday, 8, false).mondayArray.empty());
  EXPECT_TRUE(QVStepData::dayLists(earlyMonday, 0, true).historyDateArray.empty());
}

TEST(StepData, TheUploadCarriesOneFullDayEntry) {
  // The numeric ids come back as strings, and the day entry is a JSON-encoded string, not a nested
  // array.
  const auto params = QVStepData::uploadParameters(3000, 300002, "20260106", "20260107000500", "0", "tok");
  EXPECT_EQ(params, (Json{{"task_id", "3000"},
                          {"target_id", "300002"},
                          {"is_full", "1"},
                          {"steps", R"([{"dt":"20260106","et":"20260107000500","steps":"0"}])"},
                          {"token", "tok"}}));
}

class StepDataPageTest : public SportPageTest {
 protected:
  // A catch-up page as the tasks home makes it, already let go of.
  std::weak_ptr<QVTaskDetailController> startCatchUp() {
    auto catchUp = std::make_shared<QVTaskDetailController>();
    catchUp->setTaskIDStr("3000");
    catchUp->setTargetIDStr("300002");
    catchUp->readYesterdaySportDataOfSensor();
    // The returned weak pointer holds the only reference, so the page outlives this call only
    // through its own pending work.
    return catchUp;
  }
};

TEST_F(StepDataPageTest, CountsComeBackOnTheMainLoop) {
  std::atomic<int> calls{0};
  bool onMain = false;
  svc::Pedometer pedometer;
  // runUntil pumps the main loop until the callback fires, and the callback records which thread
  // delivered the count.
  QVStepData::readSteps(pedometer, kNow - 3600, kNow, [&](int64_t) {
    onMain = fnd::isMainThread();
    ++calls;
  });
  ASSERT_TRUE(runUntil([&] { return calls == 1; }));
  EXPECT_TRUE(onMain);
}

TEST_F(StepDataPageTest, JustAfterMidnightTodayAndYesterdayGoAsTheirOwnDays) {
  // It is 00:05 in China. Today's 300 steps go out under 20260107, and yesterday's 9000 go out
  // only through the catch-up, each with the same end time 20260107000500.
  clock->set(*fnd::makeDate(2026, 1, 7, 0, 5, 0));
  svc::Pedometer::setDailySteps({{"20260107", 300}, {"20260106", 9000}});
  open(task(kTaskIdWalkSteps));
  ASSERT_EQ(server.count("POST", kUpload), 1u);
  EXPECT_EQ(param("POST", kUpload, "steps"), R"([{"dt":"20260107","et":"20260107000500","steps":"300"}])");

  server.clearRequests();
  auto weak = startCatchUp();
  EXPECT_FALSE(weak.expired()) << "its count keeps it";
  settleNetwork();
  EXPECT_TRUE(weak.expired()) << "and nothing once its reload is done";
  ASSERT_EQ(server.count("POST", kUpload), 1u);
  EXPECT_EQ(param("POST", kUpload, "steps"), R"([{"dt":"20260106","et":"20260107000500","steps":"9000"}])");
  EXPECT_EQ(param("POST", kUpload, "task_id"), "3000");
  EXPECT_EQ(param("POST", kUpload, "target_id"), "300002");
  ASSERT_EQ(server.count("GET", kDayData), 1u);
  // The catch-up never loaded a date list, so its day request carries "0".
  EXPECT_EQ(param("GET", kDayData, "days"), "0") << "the catch-up never loaded its dates";
}

TEST_F(StepDataPageTest, APedometerThatCannotCountSendsNothing) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::optional<std::string> steps;  // none: nothing is sent
  } cases[] = {
      {"unavailable", [] { svc::Pedometer::setAvailable(false); }, std::nullopt},
      {"error",
       [] {
         svc::Pedometer::setSource([](double, double) -> std::variant<int64_t, svc::PedometerError> {
           return svc::PedometerError{svc::PedometerError::SourceFailed, "busy"};
         });
       },
       std::nullopt},
      {"no steps", [] { svc::Pedometer::setDailySteps({}); }, "0"},
  };
  // When the pedometer is unavailable or fails, no upload and no day load are sent. When it is
  // available with an empty table, it uploads "0" for today.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Availability is restored at the start of each case so the previous case's setting does not
    // carry over.
    svc::Pedometer::setAvailable(true);
    c.set();
    server.clearRequests();
    open(task(kTaskIdWalkSteps));
    EXPECT_EQ(server.count("POST", kUpload), c.steps ? 1u : 0u);
    EXPECT_EQ(server.count("GET", kDayData), c.steps ? 1u : 0u) << "walking loads its days through the upload";
    if (c.steps) {
      const auto sent = fnd::parseJson(param("POST", kUpload, "steps")).value_or(Json());
      EXPECT_EQ(fnd::textValue(sent[0], "dt"), "20260107");
      EXPECT_EQ(fnd::textValue(sent[0], "steps"), *c.steps);
    }

    server.clearRequests();
    auto weak = startCatchUp();
    settleNetwork();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(server.count("POST", kUpload), c.steps ? 1u : 0u);
  }
}

// A refused upload reloads nothing; the shown page says why, the catch-up, never shown, nothing.
TEST_F(StepDataPageTest, ARefusedUploadReloadsNothing) {
  server.on("POST", kUpload, refused("数据格式错误"));
  open(task(kTaskIdWalkSteps));
  EXPECT_EQ(server.count("POST", kUpload), 1u);
  EXPECT_EQ(server.count("GET", kDayData), 0u);
  EXPECT_EQ(hudText(), "数据格式错误");
  // The HUD is dismissed and given time to leave, so the catch-up's silence can be checked on an
  // empty HUD.
  ui::ProgressHUD::dismiss();
  runFor(1);
  auto weak = startCatchUp();
  settleNetwork();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(server.count("GET", kDayData), 0u);
  EXPECT_EQ(hudText(), "") << "the catch-up says nothing";
}

TEST_F(StepDataPageTest, TheUploadsReloadShowsTheServersDay) {
  dayRecords({{"20260107", day(8000)}});
  open(task(kTaskIdWalkSteps, "8000"));
  EXPECT_EQ(text("stepsStr"), "8000");
  // 8000 steps against a target of 8000 fills the ring to exactly 1.0.
  EXPECT_EQ(text("bottomComOnLabel"), "已达标") << "the target reached exactly is met";
  EXPECT_NEAR(outlet<QVStepCircleView>("stepCircleView")->persentage(), 1.0, 1e-9);
}

}  // namespace
