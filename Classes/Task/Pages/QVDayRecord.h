#pragma once
// A day of the day-records reply ("result": "yyyyMMdd" to the day's record), mapped where it is
// read: the whole day as QVQueryTaskData, the reward row's part as QVRewardRecord.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Task/Home/QVQueryTaskData.h"
#include "foundation/Mapper.h"

// The record of `date` in a day-records "result"; none when the reply holds no object there.
template <fnd::Mappable Record>
std::optional<Record> QVDayRecordOf(const fnd::Json& days, const std::string& date) {
  const fnd::Json* record = fnd::member(days, date);
  if (!record || !fnd::mapping_detail::isObject(*record)) return std::nullopt;
  return fnd::map<Record>(*record);
}

// A day's done value as a whole number, as the reply's number reads whole (a decimal cut).
int64_t QVWholeValue(double value);

// Every day of a day-records "result", date to record, mapped once where the reply arrives and
// shared by the readers of one reply; an entry that is no object is a day of nothing. A non-object
// "result" holds no day.
using QVDayRecords = std::map<std::string, QVQueryTaskData>;
std::shared_ptr<const QVDayRecords> QVDayRecordsOf(const fnd::Json& days);
