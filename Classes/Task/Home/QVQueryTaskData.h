#pragma once
// One day of one task (a value of the day-records reply). Numbers are kept as the reply gives them,
// integer or decimal; a missing one is 0, which every reader takes as "not met", "not collected".
#include "foundation/Mapper.h"

#include <string>

class QVQueryTaskData {
 public:
  std::string a;  // "1" when the day's target was met
  double c = 0;   // kilocalories
  double cg = 0;  // 1 when the day's coins have been collected
  double cn = 0;  // coins the day earns
  double d = 0;   // kilometres
  double dv = 0;  // done value: steps, minutes or check-ins
  double rd = 0;
  double t = 0;    // target in force that day
  double tid = 0;  // task
  double tv = 0;

  static const fnd::Fields<QVQueryTaskData>& mapping();
};
