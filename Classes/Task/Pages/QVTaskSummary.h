#pragma once
// The task's summary (GET "/rest/3.0/task/single/"'s "result"), which a task page hands to the
// task's intro page. Empty until it arrives: no title, no link, not doing.
#include <string>

#include "foundation/Mapper.h"

struct QVTaskSummary {
  std::string task_name;
  std::string html;  // the intro page's address
  int is_doing = 0;

  static const fnd::Fields<QVTaskSummary>& mapping() {
    static const fnd::Fields<QVTaskSummary> fields{
        {"task_name", &QVTaskSummary::task_name},
        {"html", &QVTaskSummary::html},
        {"is_doing", &QVTaskSummary::is_doing},
    };
    return fields;
  }
};
