#pragma once
// The "result" of the day-records requests ("/rest/3.0/task/data/", "/rest/3.0/task/remote/data/"):
// local dates written "yyyyMMdd" (riding: the week's Monday) to day records.
#include "Task/Home/QVQueryTaskData.h"
#include "foundation/Json.h"

#include <map>
#include <string>

class TaskDataReply {
 public:
  std::map<std::string, QVQueryTaskData> days;

  // A result that is not an object gives no days; a date whose value is not an object gives no
  // record for that date.
  static TaskDataReply fromResult(const fnd::Json& result);

  // The day's record, or nullptr when the reply has none for that date.
  const QVQueryTaskData* day(const std::string& yyyyMMdd) const;
};
