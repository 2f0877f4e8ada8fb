#pragma once
// A reminder of one joined task, as the server keeps it. `days` is the weekday mask: seven
// characters "1"/"0", Monday first ("1111111" every day). `ct` is the reminder key the server
// issued; every later request and each of the reminder's notifications carry it.
#include "foundation/Mapper.h"

#include <string>

class QVRemindModel {
 public:
  int task_id = 0;
  int target_id = 0;
  int voice_id = 0;
  std::string days;
  std::string path;
  std::string ct;
  std::string msg;
  std::string status;  // "1" while the reminder is on

  // Display form of the stored time: "930" → "9:30", "0930" → "09:30", "2100" → "21:00". One or two
  // characters are minutes of hour 0 ("5" → "0:05"), as scheduling reads them.
  std::string time() const;
  // The digits as the server sent them; what scheduling takes.
  const std::string& storedTime() const { return time_; }
  void setTime(std::string digits) { time_ = std::move(digits); }
  // The chosen weekdays, each name followed by a blank ("周六 周日 "); "" for none.
  std::string daysChinese() const;

  static std::string displayTime(const std::string& stored);
  static std::string chineseDays(const std::string& mask);

  static const fnd::Fields<QVRemindModel>& mapping();

 private:
  std::string time_;
};
