#pragma once
// Local notifications: the phone's scheduler of notifications that the app sets for later.
//
// Scheduled notifications are kept in <home>/System/LocalNotifications.json (written atomically
// and durably, so each write costs a few milliseconds: schedule a batch with scheduleAll), so they
// outlive the screens that made them and restarts; the host calls reload() at launch, which arms
// them.
// A notification falls due on fnd::Clock: the scheduler keeps one timer on the main run loop for
// the earliest fire date (a date already past is delivered on the loop's next turn). Delivery
// calls the handler the host installed (the window host shows a banner); then a one-off
// notification is gone and a weekly one moves to its next week. A weekly notification bound to a
// time zone keeps its wall-clock time there across daylight-saving changes; one without a zone
// moves by 7 × 86,400 seconds. Notifications missed while the app was not running are delivered
// once when it runs again. Main thread only.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svc {

enum class RepeatInterval { None, Week };

struct LocalNotification {
  std::string identifier;  // issued by schedule(); ignored on input
  double fireDate = 0;     // seconds since 1970
  // none: fireDate is an absolute moment; "": the device's zone (follows the wall clock);
  // otherwise a zone id such as "Asia/Shanghai".
  std::optional<std::string> timeZone;
  RepeatInterval repeatInterval = RepeatInterval::None;
  std::string alertBody;
  std::string soundName;  // kDefaultSoundName, or "" for none
  nlohmann::json userInfo;
};

namespace LocalNotifications {

inline constexpr const char* kDefaultSoundName = "default";

// Returns the new notification's identifier; "" (nothing scheduled) for a fire date that is not a
// finite number.
std::string schedule(LocalNotification notification);
// Schedules every notification with one write of the store; the identifiers in the same order
// ("" for one whose fire date is not a finite number).
std::vector<std::string> scheduleAll(std::vector<LocalNotification> notifications);
// Every scheduled notification, earliest fire date first.
std::vector<LocalNotification> scheduled();
// False when no notification has that identifier.
bool cancel(const std::string& identifier);
// Cancels every notification `match` accepts, with one write of the store; returns how many.
int cancelIf(const std::function<bool(const LocalNotification&)>& match);
void cancelAll();

using Handler = std::function<void(const LocalNotification&)>;
void setDeliveryHandler(Handler handler);

// Reads the stored notifications of the current home and arms the timer (launch; tests simulate
// a restart with it).
void reload();

// The user notification settings the app registered (Push::Type bits). They are recorded only:
// delivery does not depend on them.
void registerUserNotificationSettings(unsigned types);
unsigned userNotificationTypes();

// Tests: forget the handler, the settings and everything in memory; the file stays.
void reset();

}  // namespace LocalNotifications
}  // namespace svc
