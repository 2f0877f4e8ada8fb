/*
 * Turns the stored reminder time text and weekday mask into display text, and maps reply keys onto
 * members, with "time" going to time_.
 */
#include "Task/Home/QVRemindModel.h"

#include <algorithm>

std::string QVRemindModel::displayTime(const std::string& stored) {
  // Short times are padded into minutes: "5" gives "0:05" and "" gives "0:00". Three digits give
  // "9:30" from "930", and four give "17:45" from "1745".
  if (stored.size() < 3) return "0:" + std::string(2 - stored.size(), '0') + stored;
  if (stored.size() == 3) return stored.substr(0, 1) + ":" + stored.substr(1);
  return stored.substr(0, 2) + ":" + stored.substr(2);
}

std::string QVRemindModel::chineseDays(const std::string& mask) {
  static const char* const kNames[7] = {"周一 ", "周二 ", "周三 ", "周四 ", "周五 ", "周六 ", "周日 "};
  std::string out;
  // Index 0 is Monday through 6 Sunday, and characters past seven are ignored. Each name keeps its
  // trailing space, so "1010000" gives "周一 周三 ".
  for (size_t i = 0; i < std::min<size_t>(mask.size(), 7); ++i) {
    if (mask[i] == '1') out += kNames[i];
  }
  return out;
}

std::string QVRemindModel::time() const { return displayTime(time_); }

std::string QVRemindModel::daysChinese() const { return chineseDays(days); }

const fnd::Fields<QVRemindModel>& QVRemindModel::mapping() {
  using M = QVRemindModel;
  static const fnd::Fields<M> fields{
      {"task_id", &M::task_id},
      {"target_id", &M::target_id},
      {"voice_id", &M::voice_id},
      {"days", &M::days},
      {"path", &M::path},
      {"ct", &M::ct},
      {"msg", &M::msg},
      {"time", &M::time_},
      {"status", &M::status},
  };
  return fields;
}
