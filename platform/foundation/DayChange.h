#pragma once
// The phone's day-changed broadcast: while started, kDayChangedNotification is posted (no object,
// no user info) on the main loop whenever the local calendar day (the process's TZ) moves on, at
// midnight by fnd::Clock, so screens that show "today" follow the day while they stay open. A
// clock set back or forward across days posts at its next check. Main thread only; resetProcess
// stops it.
namespace fnd {

inline constexpr const char* kDayChangedNotification = "NSCalendarDayChangedNotification";

// Idempotent: a second start keeps the running watch.
void startDayChanges();
void stopDayChanges();

}  // namespace fnd
