/*
 * Turns the first twelve time digits of a record into the short text a circle list shows. It
 * compares year, month and day with the calendar parts of `now`, and picks the first form that
 * fits, from the full stamp down to the time alone.
 */
#include "Circle/Model/QVCircleTime.h"

#include <algorithm>

namespace {

// Reads ASCII digits as a base-ten number. It is only called on slices already checked to be
// digits and at most four long, so the result cannot overflow.
int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::string QVCircleTime::relativeText(std::string_view digits, fnd::Date now) {
  if (digits.size() < 12) return "";
  const std::string_view stamp = digits.substr(0, 12);
  if (!std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  const std::string year(stamp.substr(0, 4)), month(stamp.substr(4, 2)), day(stamp.substr(6, 2)),
      hour(stamp.substr(8, 2)), minute(stamp.substr(10, 2));
  const fnd::DateComponents today = fnd::dateComponents(now);
  // A different year always gets the full stamp, even when it is one hour back: a stamp from late
  // on the last evening of a year, read the next morning, shows its full date.
  if (number(year) != today.year) return year + "-" + month + "-" + day + " " + hour + ":" + minute;
  if (number(month) == today.month && number(day) == today.day) return hour + ":" + minute;
  // Only within one month: the last day of the month before is not "yesterday" on the 1st.
  if (number(month) == today.month && number(day) + 1 == today.day) return "昨天 " + hour + ":" + minute;
  return month + "-" + day + " " + hour + ":" + minute;
}
