#include "foundation/DayChange.h"

#include <algorithm>
#include <memory>

#include "foundation/Checks.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"

namespace fnd {

namespace {

// Checks again at least this often (seconds), so a clock moved meanwhile is noticed.
constexpr double kLongestWait = 3600;

struct Watch {
  std::shared_ptr<Timer> timer;
  Date dayStart = 0;  // midnight of the day last seen
};

Watch& watch() {
  static Watch w;
  return w;
}

void schedule();

void check() {
  Watch& w = watch();
  const Date start = startOfDay(now());
  if (start != w.dayStart) {
    w.dayStart = start;
    NotificationCenter::defaultCenter().post(kDayChangedNotification);
  }
  schedule();
}

void schedule() {
  Watch& w = watch();
  const Date t = now();
  // Just past the next midnight: a timer firing a hair early still finds the old day otherwise.
  const double wait = std::clamp(addDays(startOfDay(t), 1) - t + 0.001, 0.001, kLongestWait);
  w.timer = Timer::scheduled(wait, false, [](Timer&) { check(); }, RunLoopMode::Common);
}

const bool dayChangesStopOnReset = registerProcessReset(ResetLayer::Foundation, [] { stopDayChanges(); });

}  // namespace

void startDayChanges() {
  BEXO_ASSERT_MAIN_THREAD("day changes");
  Watch& w = watch();
  if (w.timer && w.timer->isValid()) return;
  w.dayStart = startOfDay(now());
  schedule();
}

void stopDayChanges() {
  Watch& w = watch();
  if (w.timer) w.timer->invalidate();
  w.timer.reset();
}

}  // namespace fnd
