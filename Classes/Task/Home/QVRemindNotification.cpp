#include "Task/Home/QVRemindNotification.h"

#include "foundation/Date.h"
#include "foundation/Json.h"
#include "services/LocalNotifications.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The leading decimal digits of `text`; 0 when it starts with anything else or is empty.
int leadingNumber(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 100000) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void QVRemindNotification::scheduleNotificationWithTaskID(int /*taskID*/, int /*voiceID*/,
                                                          const std::string& weekDays, const std::string& creatTime,
                                                          const std::string& msg, const std::string& time) {
  if (creatTime.empty()) return;

  // Whole minutes: a notification fires at its minute, not at the second the user saved.
  const fnd::Date now = fnd::now();
  const fnd::DateComponents today = fnd::dateComponents(now);
  const fnd::Date minute = std::floor(now) - today.second;

  // Minute: the last two characters; hour: those before them.
  const size_t split = time.size() >= 2 ? time.size() - 2 : 0;
  const int hour = leadingNumber(std::string_view(time).substr(0, split));
  const int minuteOfHour = leadingNumber(std::string_view(time).substr(split));

  std::vector<svc::LocalNotification> notifications;
  // Seven weekdays, Monday first; any character but "0" chooses its day.
  for (size_t i = 0; i < std::min<size_t>(weekDays.size(), 7); ++i) {
    if (weekDays[i] == '0') continue;
    int ahead = static_cast<int>(i) + 1 - today.weekday;
    if (ahead < 0) ahead += 7;
    fnd::Date fire =
        fnd::addDays(minute, ahead) + (hour - today.hour) * 3600.0 + (minuteOfHour - today.minute) * 60.0;
    if (fire <= now) fire = fnd::addDays(fire, 7);

    svc::LocalNotification n;
    n.fireDate = fire;
    n.timeZone = "";  // the device's zone: the time follows the wall clock
    n.repeatInterval = svc::RepeatInterval::Week;
    n.alertBody = "Bexo提醒您:" + msg;
    n.soundName = svc::LocalNotifications::kDefaultSoundName;
    n.userInfo = {{kRemindCreateKey, creatTime}};
    notifications.push_back(std::move(n));
  }
  // One write of the store for the lot.
  if (!notifications.empty()) svc::LocalNotifications::scheduleAll(std::move(notifications));
}

void QVRemindNotification::removeLocalNotification(const std::string& creatTime) {
  svc::LocalNotifications::cancelIf([&](const svc::LocalNotification& n) {
    const fnd::Json* key = fnd::member(n.userInfo, kRemindCreateKey);
    return key && fnd::textValue(*key) == creatTime;
  });
}
