/*
 * Maps reward records from the reply's short keys. It also turns a day-records object into a map
 * keyed by date, each value mapped to QVQueryTaskData.
 */
#include "Task/Pages/QVRewardRecord.h"

#include <nlohmann/json.hpp>

#include "Task/Pages/QVDayRecord.h"

const fnd::Fields<QVRewardRecord>& QVRewardRecord::mapping() {
  using M = QVRewardRecord;
  static const fnd::Fields<M> fields{
      {"met", "a", &M::met},
      {"doneValue", "dv", &M::doneValue},
      {"coins", "cn", &M::coins},
      {"coinsCollected", "cg", &M::coinsCollected},
      {"targetID", "t", &M::targetID},
  };
  return fields;
}

int64_t QVWholeValue(double value) { return fnd::intValue(fnd::Json(value)); }

std::shared_ptr<const QVDayRecords> QVDayRecordsOf(const fnd::Json& days) {
  auto records = std::make_shared<QVDayRecords>();
  // Anything but an object, such as null or an array, gives an empty map instead of an error.
  if (days.is_object())
    for (const auto& [date, day] : days.items()) records->emplace(date, fnd::map<QVQueryTaskData>(day));
  return records;
}
