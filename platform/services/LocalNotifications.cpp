/*
 * Keeps the scheduled notifications in one process-wide State guarded by a recursive mutex,
 * loading them lazily from the current home's store file and rewriting the whole file after every
 * change. Each public call runs ensureLoaded first, changes the list, then calls save and arm in
 * that order. arm keeps a single timer for the earliest fire date, or posts fireDue to the main
 * queue when that date has already passed. fireDue removes due entries under the lock, moves
 * weekly ones forward, saves and re-arms, and only then calls the handler, earliest first. reset
 * bumps a generation counter so that a fireDue already posted does nothing.
 */
#include "services/LocalNotifications.h"

#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "services/StateFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace svc::LocalNotifications {

namespace {

constexpr double kWeek = 7 * 86400.0;

struct State {
  // Recursive so that a cancelIf matcher, which runs with the lock held, can call back into the
  // scheduler on the same thread.
  std::recursive_mutex mutex;
  std::filesystem::path home;  // home the list was read from; empty: not loaded
  std::vector<LocalNotification> list;
  // Each notification's JSON text by identifier, with the fire date it was written for: only the
  // fire date changes after scheduling, so a save serialises just what is new or has moved.
  std::unordered_map<std::string, std::pair<double, std::string>> texts;
  // Source of the "LN<n>" identifiers; it is stored as nextIdentifier so that a restart continues
  // the sequence.
  unsigned long long nextId = 1;
  std::shared_ptr<fnd::Timer> timer;
  // Set while a fireDue for an already past date is waiting on the main queue, so arm posts at
  // most one at a time.
  bool duePosted = false;
  // Bumped by reset; a posted fireDue that captured an older value does nothing.
  unsigned generation = 0;
  Handler handler;
  unsigned types = 0;
};

State& state() {
  static State s;
  return s;
}

std::filesystem::path storeFile() { return detail::stateFile("LocalNotifications.json"); }

nlohmann::json toJson(const LocalNotification& n) {
  return {{"identifier", n.identifier},
          {"fireDate", n.fireDate},
          {"timeZone", n.timeZone ? nlohmann::json(*n.timeZone) : nlohmann::json(nullptr)},
          {"repeat", n.repeatInterval == RepeatInterval::Week ? "week" : "none"},
          {"alertBody", n.alertBody},
          {"soundName", n.soundName},
          {"userInfo", n.userInfo}};
}

std::optional<LocalNotification> fromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  LocalNotification n;
  n.identifier = fnd::textValue(j, "identifier");
  n.fireDate = fnd::doubleValue(j, "fireDate");
  // An entry with no identifier or with a non-finite fire date is rejected, and load skips just
  // that entry.
  if (n.identifier.empty() || !std::isfinite(n.fireDate)) return std::nullopt;
  if (auto* tz = fnd::member(j, "timeZone"); tz && tz->is_string()) n.timeZone = tz->get<std::string>();
  n.repeatInterval = fnd::textValue(j, "repeat") == "week" ? RepeatInterval::Week : RepeatInterval::None;
  n.alertBody = fnd::textValue(j, "alertBody");
  n.soundName = fnd::textValue(j, "soundName");
  if (auto* info = fnd::member(j, "userInfo")) n.userInfo = *info;
  return n;
}

void save(State& s) {
  std::unordered_map<std::string, std::pair<double, std::string>> texts;
  // The file is assembled by hand from cached texts rather than dumped as one JSON value, so
  // notifications that have not changed are not serialised again.
  std::string file = "{\"nextIdentifier\":" + std::to_string(s.nextId) + ",\"notifications\":[";
  for (auto& n : s.list) {
    std::string text;
    // A cached text is reused only when its fire date matches exactly, so a weekly notification
    // that has moved is serialised afresh.
    if (auto it = s.texts.find(n.identifier); it != s.texts.end() && it->second.first == n.fireDate) {
      text = std::move(it->second.second);
      s.texts.erase(it);  // a file with a repeated identifier still writes each in full
    } else {
      // error_handler_t::replace substitutes invalid UTF-8 in strings instead of throwing, so one
      // bad alert text cannot stop the save.
      text = toJson(n).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    if (&n != &s.list.front()) file += ',';
    file += text;
    texts.emplace(n.identifier, std::pair{n.fireDate, std::move(text)});
  }
  file += "]}";
  s.texts = std::move(texts);
  detail::writeFileBytes(storeFile(), file);
}

// Resets to an empty list and nextId 1 before reading, so a missing or malformed file yields no
// notifications. The home is recorded first, so ensureLoaded does not retry a missing file on
// every call.
void load(State& s) {
  s.list.clear();
  s.texts.clear();
  s.nextId = 1;
  s.home = fnd::Paths::home();
  auto json = detail::readJsonFile(storeFile());
  if (!json || !json->is_object()) return;
  // A stored value of 0 still starts the identifiers at LN1.
  s.nextId = std::max<unsigned long long>(1, fnd::intValue(*json, "nextIdentifier"));
  if (auto* list = fnd::member(*json, "notifications"); list && list->is_array())
    for (auto& item : *list)
      if (auto n = fromJson(item)) s.list.push_back(std::move(*n));
}

void ensureLoaded(State& s);
void arm(State& s);

// The next occurrence of a weekly notification after `now`.
double nextWeek(const LocalNotification& n, double now) {
  // Steps one week at a time from the original fire date until it passes now, so several missed
  // weeks collapse into one delivery. For example, with fireDate D and now at D + 8 days, D + 7 is
  // not past now, so the result is D + 14.
  double next = n.fireDate;
  do {
    double step = n.timeZone ? fnd::addDays(next, 7, *n.timeZone) : next + kWeek;
    // When the zone-aware step does not move forward, a plain week is added instead, so the loop
    // always advances.
    next = step > next ? step : next + kWeek;
  } while (next <= now);
  return next;
}

void fireDue() {
  auto& s = state();
  std::vector<LocalNotification> due;
  Handler handler;
  {
    std::lock_guard lock(s.mutex);
    // Cleared first, because this run is the one that was posted and arm below may need to post
    // again.
    s.duePosted = false;
    ensureLoaded(s);
    double now = fnd::Clock::current().now();
    std::vector<LocalNotification> keep;
    for (auto& n : s.list) {
      // Only dates strictly after now are kept; a fire date equal to now is due.
      if (n.fireDate > now) {
        keep.push_back(n);
        continue;
      }
      due.push_back(n);
      if (n.repeatInterval == RepeatInterval::Week) {
        LocalNotification again = n;
        again.fireDate = nextWeek(n, now);
        keep.push_back(std::move(again));
      }
    }
    // The store is written only when something fell due.
    if (!due.empty()) {
      s.list = std::move(keep);
      save(s);
    }
    arm(s);
    // The handler is copied under the lock and called after the lock is released, so a handler
    // that schedules or cancels runs with the scheduler unlocked.
    handler = s.handler;
  }
  // The list is in insertion order, so the due entries are sorted to deliver missed notifications
  // earliest first; stable sorting keeps ties in insertion order.
  std::stable_sort(due.begin(), due.end(),
                   [](auto& a, auto& b) { return a.fireDate < b.fireDate; });
  for (auto& n : due) {
    if (handler)
      handler(n);
    else
      fnd::logf("local notification \"%s\" fell due with nobody to show it", n.alertBody.c_str());
  }
}

void arm(State& s) {
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
  if (s.list.empty()) return;
  double earliest = s.list.front().fireDate;
  for (auto& n : s.list) earliest = std::min(earliest, n.fireDate);
  double delay = earliest - fnd::Clock::current().now();
  // A date that has already passed gets no timer. Instead, fireDue is posted once, guarded by
  // duePosted and tagged with the current generation.
  if (delay <= 0) {
    if (!s.duePosted) {
      s.duePosted = true;
      unsigned gen = s.generation;
      fnd::dispatchMain([gen] {
        if (gen == state().generation) fireDue();
      });
    }
    return;
  }
  s.timer = fnd::Timer::scheduled(delay, false, [](fnd::Timer&) { fireDue(); },
                                  fnd::RunLoopMode::Common);
}

void ensureLoaded(State& s) {
  // For the same home the list is already loaded; the timer is re-armed only if it is gone and no
  // fireDue is pending.
  if (s.home == fnd::Paths::home()) {
    // A run-loop reset (tests) drops the timer; put it back.
    if (!s.list.empty() && !s.duePosted && !(s.timer && s.timer->isValid())) arm(s);
    return;
  }
  // A different home, or none loaded yet, reloads from that home's file.
  load(s);
  arm(s);
}

}  // namespace

std::string schedule(LocalNotification n) { return scheduleAll({std::move(n)}).front(); }

std::vector<std::string> scheduleAll(std::vector<LocalNotification> notifications) {
  std::vector<std::string> ids;
  ids.reserve(notifications.size());
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensureLoaded(s);
  bool added = false;
  for (auto& n : notifications) {
    // A non-finite fire date gets "" in its slot and uses up no identifier.
    if (!std::isfinite(n.fireDate)) {
      fnd::log("local notification with an invalid fire date not scheduled");
      ids.emplace_back();
      continue;
    }
    // Any identifier the caller set is replaced here.
    n.identifier = "LN" + std::to_string(s.nextId++);
    ids.push_back(n.identifier);
    s.list.push_back(std::move(n));
    added = true;
  }
  // One durable write for the lot: each costs an fsync of the file and of its folder.
  if (added) {
    save(s);
    arm(s);
  }
  return ids;
}

std::vector<LocalNotification> scheduled() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensureLoaded(s);
  auto list = s.list;
  // Sorts a copy, so the stored order, which is insertion order, stays as it is.
  std::stable_sort(list.begin(), list.end(),
                   [](auto& a, auto& b) { return a.fireDate < b.fireDate; });
  return list;
}

bool cancel(const std::string& identifier) {
  return cancelIf([&](const LocalNotification& n) { return n.identifier == identifier; }) > 0;
}

int cancelIf(const std::function<bool(const LocalNotification&)>& match) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensureLoaded(s);
  // Copies, so a matcher that calls back into the scheduler sees a consistent list.
  auto before = s.list;
  std::vector<LocalNotification> keep;
  for (auto& n : before)
    if (!match(n)) keep.push_back(n);
  // The count is the size difference, so a matcher that accepts nothing causes no write.
  int removed = static_cast<int>(before.size() - keep.size());
  if (removed > 0) {
    s.list = std::move(keep);
    save(s);
    arm(s);
  }
  return removed;
}

void cancelAll() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  ensureLoaded(s);
  s.list.clear();
  // Saves even when the list was already empty, leaving an empty notifications array in the file.
  save(s);
  arm(s);
}

void setDeliveryHandler(Handler handler) {
  std::lock_guard lock(state().mutex);
  state().handler = std::move(handler);
}

void reload() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Unlike ensureLoaded, this always rereads the file, even for the same home.
  load(s);
  arm(s);
}

void registerUserNotificationSettings(unsigned types) {
  std::lock_guard lock(state().mutex);
  state().types = types;
}

unsigned userNotificationTypes() {
  std::lock_guard lock(state().mutex);
  return state().types;
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
  s.list.clear();
  s.texts.clear();
  // Clearing home makes the next call reload from the file, which reset leaves in place.
  s.home.clear();
  s.nextId = 1;
  s.duePosted = false;
  ++s.generation;
  s.handler = nullptr;
  s.types = 0;
}

}  // namespace svc::LocalNotifications

namespace svc {
namespace {
// Hooks reset into the services layer of the process reset; the bool exists only so that the
// registration runs during static initialisation.
const bool localNotificationsResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  LocalNotifications::reset();
});
}  // namespace
}  // namespace svc
