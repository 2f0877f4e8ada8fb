/*
 * Tests step-count queries. Each query answers exactly once, on the pedometer's own queue rather
 * than the main thread, so Answer blocks the test in real time until the handler runs. Counts come
 * from a day table, from a deterministic simulated walk bounded by the clock, or from a pluggable
 * source. Values set for a day through setDaySteps, setStepsSoFar or addStepsToday take precedence
 * for that day, availability can be forced by the environment or a setter, and a failing source
 * turns into an error. The fixture pins TZ to Asia/Shanghai so day boundaries are fixed.
 */
#include "ServicesTestSupport.h"

#include "foundation/Date.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace svctest;
using namespace svc;

namespace {

// Waits (real time) for a query's single answer.
struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  int calls = 0;
  std::optional<PedometerData> data;
  std::optional<PedometerError> error;
  // These defaults are the opposite of what a correct answer records, so a handler that never ran
  // cannot pass the thread checks.
  bool onMain = true;
  bool onQueue = false;

  Pedometer::Handler handler() {
    return [this](const PedometerData* d, const PedometerError* e) {
      // The handler runs on another thread, so every field is written under the mutex that wait()
      // also holds.
      std::lock_guard lock(mutex);
      ++calls;
      onMain = fnd::isMainThread();
      onQueue = Pedometer::isPedometerQueue();
      // Copies the answer out of the call's pointers; either pointer may be null.
      if (d) data = *d;
      if (e) error = *e;
      done.notify_all();
    };
  }
  bool wait() {
    std::unique_lock lock(mutex);
    // Waits up to five real seconds and returns false if the handler never ran.
    return done.wait_for(lock, std::chrono::seconds(5), [&] { return calls > 0; });
  }
};

// Runs one query and returns its step count, or −1 when no data came back. An error or a timeout
// also fails the test.
int64_t query(double from, double to) {
  Pedometer pedometer;
  Answer answer;
  pedometer.queryStepCount(from, to, answer.handler());
  EXPECT_TRUE(answer.wait());
  EXPECT_FALSE(answer.error.has_value());
  return answer.data ? answer.data->numberOfSteps : -1;
}

}  // namespace

class PedometerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The guard sets TZ and resetDeviceTimeZone makes the zone take effect; TearDown undoes both
    // in reverse order.
    zone = std::make_unique<EnvGuard>("TZ", "Asia/Shanghai");
    fnd::resetDeviceTimeZone();
    today = *fnd::makeDate(2026, 1, 7, 0, 0, 0);  // Shanghai midnight
  }
  void TearDown() override {
    zone.reset();
    fnd::resetDeviceTimeZone();
    ServicesTest::TearDown();
  }
  std::unique_ptr<EnvGuard> zone;
  double today = 0;
};

TEST_F(PedometerTest, AnswersOnItsOwnQueueNotTheMainThread) {
  // Day-table keys are eight-digit day strings, and this one is today's.
  Pedometer::setDailySteps({{"20260107", 4321}});
  Pedometer pedometer;
  Answer answer;
  pedometer.queryStepCount(today, today + 86400, answer.handler());
  ASSERT_TRUE(answer.wait());
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.onMain);
  EXPECT_TRUE(answer.onQueue);
  ASSERT_TRUE(answer.data);
  EXPECT_EQ(answer.data->numberOfSteps, 4321);
  EXPECT_DOUBLE_EQ(answer.data->startDate, today);
  EXPECT_DOUBLE_EQ(answer.data->endDate, today + 86400);
}

TEST_F(PedometerTest, DayTableCountsWholeDaysExactlyAndSpreadsPartsEvenly) {
  // Whole days count exactly, and a partial range gets the covered fraction, so half of 8000 is
  // 4000. Days missing from the table count 0, and an empty or reversed range gives 0 rather than
  // an error.
  Pedometer::setDailySteps({{"20260106", 1000}, {"20260107", 8000}});
  struct Case {
    double from, to;
    int64_t steps;
  } cases[] = {
      {today, today + 86400, 8000},                 // today
      {today - 86400, today, 1000},                 // yesterday
      {today - 86400, today + 86400, 9000},         // both
      {today, today + 43200, 4000},                 // half of today
      {today + 86400, today + 2 * 86400, 0},        // a day not in the table
      {today + 3600, today + 3600, 0},              // empty range
      {today + 86400, today, 0},                    // reversed range
  };
  for (auto& c : cases) EXPECT_EQ(query(c.from, c.to), c.steps) << c.from - today << ".." << c.to - today;
}

TEST_F(PedometerTest, UnavailablePedometerAndFailingSourceAnswerWithAnError) {
  struct Case {
    const char* env;
    std::optional<bool> setting;
    bool available;
  } cases[] = {{nullptr, std::nullopt, true}, {"off", std::nullopt, false}, {"0", std::nullopt, false},
               {"off", true, true},          {nullptr, false, false}};
  // When a setter value is given it overrides the environment: "off" with a true setting is
  // available, and a false setting turns off an otherwise available pedometer. Both "off" and "0"
  // switch it off.
  for (auto& c : cases) {
    EnvGuard env("BEXO_PEDOMETER", c.env);
    Pedometer::setAvailable(c.setting);
    EXPECT_EQ(Pedometer::isStepCountingAvailable(), c.available) << (c.env ? c.env : "-");
    Pedometer pedometer;
    Answer answer;
    pedometer.queryStepCount(today, today + 86400, answer.handler());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.data.has_value(), c.available);
    EXPECT_EQ(answer.error.has_value(), !c.available);
    // An unavailable pedometer still calls the handler once, with a NotAvailable error and no
    // data.
    if (answer.error) {
      EXPECT_EQ(answer.error->code, PedometerError::NotAvailable);
    }
  }
  // Availability goes back to the default, so the last case's false setting does not affect the
  // source test below.
  Pedometer::setAvailable(std::nullopt);

  // A source that returns an error makes the query fail with that error's message.
  Pedometer::setSource([](double, double) -> std::variant<int64_t, PedometerError> {
    return PedometerError{PedometerError::SourceFailed, "sensor busy"};
  });
  Pedometer pedometer;
  Answer answer;
  pedometer.queryStepCount(today, today + 86400, answer.handler());
  ASSERT_TRUE(answer.wait());
  EXPECT_FALSE(answer.data);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->message, "sensor busy");
}

TEST_F(PedometerTest, SimulatedWalkRisesThroughTheDayAndNeverCountsTheFuture) {
  double end = today + 86400;
  // The steps walked on today's simulated day up to the given hour.
  auto at = [&](double hour) { return Pedometer::simulatedSteps(today, end, today + hour * 3600); };
  // No steps before 06:00, and every hour from 07:00 to 22:00 adds some. At 23.9 the count still
  // equals the 22:00 total.
  EXPECT_EQ(at(5.9), 0);
  EXPECT_EQ(at(6), 0);
  int64_t previous = 0;
  for (double h = 7; h <= 22; h += 1) {
    EXPECT_GT(at(h), previous) << h;
    previous = at(h);
  }
  int64_t total = at(22);
  // The day's total lies between 2000 and 12000.
  EXPECT_GE(total, 2000);
  EXPECT_LE(total, 12000);
  EXPECT_EQ(at(23.9), total);
  // The same date always walks the same; pieces add up to the whole day.
  EXPECT_EQ(Pedometer::simulatedSteps(today, end, end), total);
  // The walk splits cleanly: morning plus afternoon, both seen at the day's end, equals the full
  // day.
  EXPECT_EQ(Pedometer::simulatedSteps(today, today + 12 * 3600, end) +
                Pedometer::simulatedSteps(today + 12 * 3600, end, end),
            total);
  // Another day walks another total.
  double tomorrow = end;
  EXPECT_NE(Pedometer::simulatedSteps(tomorrow, tomorrow + 86400, tomorrow + 86400), total);

  // The pedometer itself uses the clock: at 10:00 today only the morning has been walked.
  clock->set(today + 10 * 3600);
  // With the clock at 10:00 the query sees only the morning's simulated steps, while yesterday,
  // fully past, gives its whole simulated total.
  EXPECT_EQ(query(today, end), at(10));
  EXPECT_EQ(query(today - 86400, today),
            Pedometer::simulatedSteps(today - 86400, today, today));
}

TEST_F(PedometerTest, StepsSetForADayReplaceThatDayOnlyOverAnySource) {
  // The count is set at 10:00. A range ending at or after now gets all 8000, and today to +5 h
  // gets the elapsed fraction, 8000 × 5/10 = 4000.
  clock->set(today + 10 * 3600);  // 10:00
  Pedometer::setStepsSoFar(8000);
  // A valid eight-digit day is accepted, and that day then answers 3000 whatever the source.
  ASSERT_TRUE(Pedometer::setDaySteps("20260105", 3000));
  struct Case {
    const char* what;
    double from, to;
    int64_t steps;
  } cases[] = {
      {"today, whole day", today, today + 86400, 8000},
      {"today, up to now", today, today + 10 * 3600, 8000},
      {"today, half the morning", today, today + 5 * 3600, 4000},
      {"a set date", today - 2 * 86400, today - 86400, 3000},
      {"yesterday keeps its own walk", today - 86400, today,
       Pedometer::simulatedSteps(today - 86400, today, today + 10 * 3600)},
      {"three days, mixed", today - 2 * 86400, today + 86400,
       3000 + Pedometer::simulatedSteps(today - 86400, today, today) + 8000},
  };
  // Each case is checked on its own pedometer through query(), with its label shown on failure.
  for (auto& c : cases) EXPECT_EQ(query(c.from, c.to), c.steps) << c.what;

  // Later in the day the count set stays what today has walked.
  clock->set(today + 20 * 3600);
  // At 20:00 the set count still stands for the whole of today; it does not grow with the
  // simulated walk.
  EXPECT_EQ(query(today, today + 86400), 8000);

  // A source's failure still fails the days it answers for, not the set ones.
  Pedometer::setSource([](double, double) -> std::variant<int64_t, PedometerError> {
    return PedometerError{PedometerError::SourceFailed, "sensor busy"};
  });
  // Today is set, so the failing source is not needed and the query succeeds. The range that also
  // covers yesterday needs the source and fails.
  EXPECT_EQ(query(today, today + 86400), 8000);
  Pedometer pedometer;
  Answer answer;
  pedometer.queryStepCount(today - 86400, today + 86400, answer.handler());
  ASSERT_TRUE(answer.wait());
  EXPECT_TRUE(answer.error);

  // clearSetSteps drops the set days, so the day table answers again.
  Pedometer::clearSetSteps();
  Pedometer::setDailySteps({{"20260107", 500}});
  EXPECT_EQ(query(today, today + 86400), 500) << "cleared: the source speaks again";
}

TEST_F(PedometerTest, AddingStepsToTodayStartsFromWhatWasWalkedSoFar) {
  clock->set(today + 12 * 3600);
  // The noon total of the simulated walk is the base that addStepsToday adds to.
  const int64_t walked = Pedometer::simulatedSteps(today, today + 12 * 3600, today + 12 * 3600);
  Pedometer::addStepsToday(1000);
  EXPECT_EQ(query(today, today + 86400), walked + 1000);
  Pedometer::addStepsToday(1000);
  EXPECT_EQ(query(today, today + 86400), walked + 2000);
  // setStepsSoFar(0) sets a value of zero for today; it does not restore the walk.
  Pedometer::setStepsSoFar(0);
  EXPECT_EQ(query(today, today + 86400), 0) << "a day without steps counts 0";
}

TEST_F(PedometerTest, OnlyEightDigitDatesCanBeSet) {
  // Rejected inputs: seven and nine digits, dashes, a thirteenth month, a letter in place of a
  // digit, and an empty string.
  for (const char* text : {"2026015", "202601055", "2026-1-5", "20261305", "2026O105", ""})
    EXPECT_FALSE(Pedometer::setDaySteps(text, 100)) << text;
  // Failed sets change nothing, so two days ago still gives the plain simulated walk.
  EXPECT_EQ(query(today - 2 * 86400, today - 86400),
            Pedometer::simulatedSteps(today - 2 * 86400, today - 86400, today));
}
