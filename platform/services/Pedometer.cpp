/*
 * Answers step-count queries from three layers: days set by hand in State::days come first, then
 * the installed Source function, then the deterministic simulated walk. The settings are copied
 * out of State under its mutex, and the copies go to the work queue, so a query counts against the
 * settings in force when it was asked. count splits a range by local calendar day only when some
 * day has been set. A set day spreads its total linearly up to spreadEnd; every other day asks the
 * source. Each change to a set day posts StepsSetNotification on the main thread.
 */
#include "services/Pedometer.h"

#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace svc {

namespace {

// A day whose count was set: `total` steps spread evenly from the day's start to `spreadEnd`.
struct SetDay {
  int64_t total = 0;
  // setStepsSoFar stores the moment of setting; setDaySteps stores the next day's start, so a
  // whole-day query returns the total.
  double spreadEnd = 0;
};

struct State {
  std::mutex mutex;
  // nullopt defers to the environment variable, which is read again on every call.
  std::optional<bool> available;
  Pedometer::Source source;            // empty: the simulated walk
  std::map<std::string, SetDay> days;  // by "yyyyMMdd" in the device's zone
};

State& state() {
  static State s;
  return s;
}

fnd::WorkQueue& queue() {
  static fnd::WorkQueue q;
  return q;
}

bool availableFromEnvironment() {
  const char* v = std::getenv("BEXO_PEDOMETER");
  // Only "0" or "off" makes it unavailable; an unset variable or any other value counts as
  // available.
  return !(v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0));
}

// Calls `each(dayStart, dayEnd)` for every local calendar day that [a, b) touches.
template <class F>
void forEachDay(double a, double b, F each) {
  double t = a;
  while (t < b) {
    double start = fnd::startOfDay(t);
    double end = fnd::addDays(start, 1);
    if (!(end > t)) end = t + 86400;  // never stall on a zone ICU cannot step
    each(start, end);
    t = end;
  }
}

// A 32-bit FNV-1a hash of the date text, so each day's total is fixed by its date and is the same
// in every run.
uint32_t fnv1a(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Steps walked on the day starting at dayStart up to moment t.
int64_t walkedBy(double dayStart, double t) {
  std::string key = fnd::formatDate(dayStart, "yyyyMMdd");
  // The total is 2000 plus the hash modulo 10001, which gives 2,000 to 12,000 steps.
  int64_t total = 2000 + static_cast<int64_t>(fnv1a(key) % 10001u);
  double x = ((t - dayStart) / 3600.0 - 6.0) / 16.0;  // 06:00 -> 0, 22:00 -> 1
  x = std::clamp(x, 0.0, 1.0);
  // Smoothstep: the share goes from 0 at 06:00 to 1 at 22:00. At 14:00, x is 0.5 and the share is
  // 0.5, so an 8,000-step day has 4,000 steps by then.
  double share = x * x * (3 - 2 * x);
  return static_cast<int64_t>(std::floor(static_cast<double>(total) * share));
}

// The part of a set day's steps walked in [a, b), a piece of the day starting at dayStart.
double setDaySteps(const SetDay& day, double dayStart, double a, double b) {
  const double end = std::max(day.spreadEnd, dayStart + 1);  // a count set at midnight sits in its first second
  const double overlap = std::min(b, end) - std::max(a, dayStart);
  if (!(overlap > 0)) return 0;
  // Example: 6,000 steps set at 12:00, so end is dayStart + 43,200. A query from 06:00 to 12:00
  // overlaps 21,600 s and gets 3,000 steps; a query after 12:00 overlaps nothing and gets 0.
  return static_cast<double>(day.total) * overlap / (end - dayStart);
}

using Count = std::variant<int64_t, PedometerError>;

// Steps from `from` to `to`: set days from their setting, the others from the source (or the
// simulated walk as of `now`).
Count count(double from, double to, double now, const Pedometer::Source& source,
            const std::map<std::string, SetDay>& days) {
  auto fromSource = [&](double a, double b) -> Count {
    if (!source) return Pedometer::simulatedSteps(a, b, now);
    return source(a, b);
  };
  if (!(to > from)) return int64_t{0};
  // With no set days, the whole range goes to the source in one call, so the source sees the query
  // exactly as asked.
  if (days.empty()) return fromSource(from, to);
  double steps = 0;
  std::optional<PedometerError> failed;
  forEachDay(from, to, [&](double start, double end) {
    // After the first failure, later days are skipped and that error is returned.
    if (failed) return;
    const double a = std::max(from, start), b = std::min(to, end);
    auto it = days.find(fnd::formatDate(start, "yyyyMMdd"));
    if (it != days.end()) {
      steps += setDaySteps(it->second, start, a, b);
      return;
    }
    auto part = fromSource(a, b);
    if (auto* error = std::get_if<PedometerError>(&part))
      failed = *error;
    else
      steps += static_cast<double>(std::max<int64_t>(0, std::get<int64_t>(part)));
  });
  if (failed) return *failed;
  // Fractional day shares are added up before a single rounding, so whole-day pieces of a set day
  // add up to the exact total.
  return static_cast<int64_t>(std::llround(steps));
}

}  // namespace

int64_t Pedometer::simulatedSteps(double from, double to, double now) {
  // The range is clamped to now, because steps after now have not been walked. Each day's count is
  // the difference between two cumulative walkedBy values.
  to = std::min(to, now);
  if (!(to > from)) return 0;
  int64_t steps = 0;
  forEachDay(from, to, [&](double start, double end) {
    double a = std::max(from, start), b = std::min(to, end);
    steps += walkedBy(start, b) - walkedBy(start, a);
  });
  return steps;
}

bool Pedometer::isStepCountingAvailable() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.available ? *s.available : availableFromEnvironment();
}

void Pedometer::setAvailable(std::optional<bool> available) {
  std::lock_guard lock(state().mutex);
  state().available = available;
}

void Pedometer::setSource(Source source) {
  std::lock_guard lock(state().mutex);
  state().source = std::move(source);
}

void Pedometer::useSimulatedWalk() { setSource(nullptr); }

namespace {

void announceSetSteps() {
  auto post = [] { fnd::NotificationCenter::defaultCenter().post(Pedometer::StepsSetNotification); };
  // On the main thread the post is synchronous; from any other thread it is dispatched to the main
  // thread.
  if (fnd::isMainThread())
    post();
  else
    fnd::dispatchMain(post);
}

}  // namespace

void Pedometer::setStepsSoFar(int64_t steps) {
  const double now = fnd::Clock::current().now();
  {
    std::lock_guard lock(state().mutex);
    // Keyed by today's start in the device's zone. The spread ends now, and negative counts are
    // stored as 0.
    state().days[fnd::formatDate(fnd::startOfDay(now), "yyyyMMdd")] = {std::max<int64_t>(0, steps), now};
  }
  announceSetSteps();
}

bool Pedometer::setDaySteps(const std::string& yyyyMMdd, int64_t steps) {
  // Requires exactly eight digits before parsing; parseDate can still reject the text.
  if (yyyyMMdd.size() != 8 ||
      !std::all_of(yyyyMMdd.begin(), yyyyMMdd.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  auto start = fnd::parseDate(yyyyMMdd, "yyyyMMdd");
  if (!start) return false;
  const double dayStart = fnd::startOfDay(*start);
  double dayEnd = fnd::addDays(dayStart, 1);
  // The same one-day fallback as forEachDay uses when a zone cannot step a day.
  if (!(dayEnd > dayStart)) dayEnd = dayStart + 86400;
  {
    std::lock_guard lock(state().mutex);
    state().days[yyyyMMdd] = {std::max<int64_t>(0, steps), dayEnd};
  }
  announceSetSteps();
  return true;
}

void Pedometer::addStepsToday(int64_t steps) {
  const double now = fnd::Clock::current().now();
  Source source;
  std::map<std::string, SetDay> days;
  {
    std::lock_guard lock(state().mutex);
    source = state().source;
    days = state().days;
  }
  // A failing source counts as 0 steps so far, and `steps` is then set on top of that.
  auto sofar = count(fnd::startOfDay(now), now, now, source, days);
  auto* walked = std::get_if<int64_t>(&sofar);
  setStepsSoFar((walked ? *walked : 0) + steps);
}

void Pedometer::clearSetSteps() {
  std::lock_guard lock(state().mutex);
  state().days.clear();
}

void Pedometer::setDailySteps(std::map<std::string, int64_t> stepsByDay) {
  setSource([table = std::move(stepsByDay)](double from, double to) -> std::variant<int64_t, PedometerError> {
    double steps = 0;
    forEachDay(from, to, [&](double start, double end) {
      auto it = table.find(fnd::formatDate(start, "yyyyMMdd"));
      if (it == table.end()) return;
      double overlap = std::min(to, end) - std::max(from, start);
      // Each table total is weighted by the share of its day that the query covers, dividing by
      // the day's real length.
      steps += static_cast<double>(it->second) * overlap / (end - start);
    });
    return static_cast<int64_t>(std::llround(steps));
  });
}

bool Pedometer::isPedometerQueue() { return queue().isCurrent(); }

namespace {
// Incremented before a query is queued and decremented after its handler returns, so a test never
// sees 0 while a query is pending.
std::atomic<int> g_inFlight{0};
}  // namespace

int Pedometer::queriesInFlight() { return g_inFlight.load(); }

void Pedometer::queryStepCount(double from, double to, Handler handler) {
  // A null handler queries nothing and is not counted as in flight.
  if (!handler) return;
  // Availability and settings are read when the query is made, not when the queue runs it.
  bool available = isStepCountingAvailable();
  Source source;
  std::map<std::string, SetDay> days;
  {
    std::lock_guard lock(state().mutex);
    source = state().source;
    days = state().days;
  }
  ++g_inFlight;
  queue().async([from, to, available, source = std::move(source), days = std::move(days),
                 handler = std::move(handler)] {
    // Dropped once the handler has run, so whatever it posted is already queued.
    struct Done {
      ~Done() { --g_inFlight; }
    } done;
    if (!available) {
      PedometerError error{PedometerError::NotAvailable, "step counting is not available"};
      handler(nullptr, &error);
      return;
    }
    PedometerData data{0, from, to};
    // The simulated walk's now is read on the queue, when the count actually runs.
    auto result = count(from, to, fnd::Clock::current().now(), source, days);
    if (auto* error = std::get_if<PedometerError>(&result)) {
      handler(nullptr, error);
      return;
    }
    data.numberOfSteps = std::max<int64_t>(0, std::get<int64_t>(result));
    handler(&data, nullptr);
  });
}

}  // namespace svc

namespace svc {
namespace {
// On a process reset, returns to the environment's availability and the simulated walk, and
// forgets every set day.
const bool pedometerResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Pedometer::setAvailable(std::nullopt);
  Pedometer::useSimulatedWalk();
  Pedometer::clearSetSteps();
});
}  // namespace
}  // namespace svc
