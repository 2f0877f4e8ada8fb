/*
 * Turns a day-records result into a map keyed by date, and looks up one date's record without
 * adding an entry for a missing date.
 */
#include "Task/Home/TaskDataReply.h"

#include <nlohmann/json.hpp>

TaskDataReply TaskDataReply::fromResult(const fnd::Json& result) {
  TaskDataReply reply;
  if (!result.is_object()) return reply;
  for (const auto& [date, record] : result.items()) {
    if (record.is_object()) reply.days.emplace(date, fnd::map<QVQueryTaskData>(record));
  }
  return reply;
}

const QVQueryTaskData* TaskDataReply::day(const std::string& yyyyMMdd) const {
  auto it = days.find(yyyyMMdd);
  return it == days.end() ? nullptr : &it->second;
}
