#pragma once
// The relative time text every circle record shows for its time digits "yyyyMMddHHmm" (further
// digits are ignored). The digits are taken as wall-clock time, with no zone conversion; "today"
// is the device's calendar day of `now`.
#include <string>
#include <string_view>

#include "foundation/Date.h"

class QVCircleTime {
 public:
  // "HH:mm" today, "昨天 HH:mm" the day before within the same month, "MM-dd HH:mm" earlier this
  // year, "yyyy-MM-dd HH:mm" in another year. Fewer than 12 digits, or anything but digits in
  // them: "".
  static std::string relativeText(std::string_view digits, fnd::Date now = fnd::now());
};
