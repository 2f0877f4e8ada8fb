#pragma once
// The typed task-info record: an element of the circle title's "ti" list.
#include "foundation/Mapper.h"

#include <string>

class QVMineTaskInfo {
 public:
  double tid = 0;   // task
  double tgid = 0;  // target
  std::string tn;   // task name
  std::string tgd;  // target description

  static const fnd::Fields<QVMineTaskInfo>& mapping();
};
