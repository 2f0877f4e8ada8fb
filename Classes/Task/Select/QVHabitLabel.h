#pragma once
// A habit label of the first-run picker, one chip: GET "/rest/3.0/task/label/" answers a list of
// them.
#include <string>

#include "foundation/Mapper.h"

class QVHabitLabel {
 public:
  int lid = 0;
  std::string lcolor;  // six hex digits: the chip's background once chosen
  std::string lname;

  // The chip's width: the name in the system font of 14 on one line, plus 10 points each side.
  double itemWidth() const;

  static const fnd::Fields<QVHabitLabel>& mapping();
};
