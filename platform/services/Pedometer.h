#pragma once
// Pedometer: the phone's step counts between two moments.
//
// Queries are answered on the pedometer's own serial queue (a worker thread, never the main
// thread), like the phone's motion service. Where the counts come from:
//  - the simulated walk (default): each local calendar day has a total of 2,000 to 12,000 steps
//    fixed by its date; nobody walks before 06:00, the count rises through the day and is complete
//    at 22:00; steps after the current moment (fnd::Clock) have not been walked yet;
//  - a table of per-day totals (setDailySteps, keyed "yyyyMMdd" in the device's zone), each spread
//    evenly over its day, so a whole-day query gives the total exactly; days not in the table
//    have 0 steps;
//  - any function (setSource), which may also fail.
// Over any of these, people and scripts may set a day's count (setStepsSoFar, setDaySteps,
// addStepsToday): such a day counts exactly what was set and nothing from the source.
// Each such setting is announced on the main thread's notification centre
// (StepsSetNotification, no object), so a page that shows a count can count again.
// Availability is a setting: available unless BEXO_PEDOMETER is "0" or "off", or setAvailable says
// otherwise. An unavailable pedometer answers every query with an error.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace svc {

struct PedometerData {
  int64_t numberOfSteps = 0;
  double startDate = 0;  // seconds since 1970
  double endDate = 0;
};

struct PedometerError {
  enum Code { NotAvailable = 1, SourceFailed = 2 };
  int code = NotAvailable;
  std::string message;
};

class Pedometer {
 public:
  static constexpr const char* StepsSetNotification = "BexoPedometerStepsSetNotification";

  // Exactly one of the two is non-null, valid for the call only.
  using Handler = std::function<void(const PedometerData* data, const PedometerError* error)>;
  using Source = std::function<std::variant<int64_t, PedometerError>(double from, double to)>;

  static bool isStepCountingAvailable();

  // Counts the steps from `from` to `to` (seconds since 1970; an empty or reversed range counts 0)
  // and calls `handler` on the pedometer's queue.
  void queryStepCount(double from, double to, Handler handler);

  // Settings for all pedometers (tests, demos). nullopt returns to the environment's answer.
  static void setAvailable(std::optional<bool> available);
  static void setSource(Source source);
  static void setDailySteps(std::map<std::string, int64_t> stepsByDay);
  static void useSimulatedWalk();

  // Today (the device's zone) has walked `steps` by now: spread over the day so far, so a
  // whole-day query of today gives exactly `steps`, however late it is asked.
  static void setStepsSoFar(int64_t steps);
  // The whole day's total of a "yyyyMMdd" date, spread over that day. False for a text that is
  // no date.
  static bool setDaySteps(const std::string& yyyyMMdd, int64_t steps);
  // Today's count so far (set or from the source) plus `steps`, set as with setStepsSoFar.
  static void addStepsToday(int64_t steps);
  // Forgets every day set above.
  static void clearSetSteps();
  // True on the pedometer's queue (tests check where handlers run).
  static bool isPedometerQueue();
  // Queries whose handler has not returned yet (tests wait on it rather than on time).
  static int queriesInFlight();

  // The simulated walk's count, for checks: steps walked from `from` to `to` as of `now`.
  static int64_t simulatedSteps(double from, double to, double now);
};

}  // namespace svc
