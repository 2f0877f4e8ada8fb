#pragma once
// A source a task reads, as "DataSourceDeviceName" {"deviceName", "deviceId"} carries it from the
// choice page to the pages that name it; mapped where it is heard.
#include <string>

#include "foundation/Mapper.h"

struct QVTaskSource {
  std::string deviceName;
  int deviceId = 0;

  static const fnd::Fields<QVTaskSource>& mapping();
};
