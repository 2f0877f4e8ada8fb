#pragma once
// A reminder's weekly local notifications: one per chosen weekday, body "Bexo提醒您:" and the
// message, tagged with the reminder key under "CREATKEY" so that they can be found and cancelled.
// The app keeps no list of its own; the scheduler's store is the only record. Main thread only.
#include <string>

inline constexpr const char* kRemindCreateKey = "CREATKEY";

class QVRemindNotification {
 public:
  // Adds the reminder's notifications (it never cancels first). taskID and voiceID are carried
  // for the callers and change nothing. `time` is hour then two-digit minute ("930", "2100"); one
  // or two characters are minutes of hour 0. Each fires at that wall-clock time in the device's
  // zone on its weekday, the first time strictly after now (a time already past today first fires
  // next week), then every week. Nothing is scheduled without a key.
  static void scheduleNotificationWithTaskID(int taskID, int voiceID, const std::string& weekDays,
                                             const std::string& creatTime, const std::string& msg,
                                             const std::string& time);
  // Cancels every notification whose "CREATKEY" reads as `creatTime`; others stay.
  static void removeLocalNotification(const std::string& creatTime);
};
