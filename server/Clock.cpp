/*
 * Turns a "YYYY-MM-DD HH:MM[:SS]" text into epoch seconds through mktime in the process's zone,
 * and makes a clock that begins at a given second and counts on by the steady clock.
 */
#include "Clock.h"

#include <chrono>
#include <ctime>
#include <regex>
#include <string>

namespace bexo::server {

std::optional<std::int64_t> parseLocalTime(std::string_view text) {
  static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, form)) return std::nullopt;
  // An unmatched optional seconds group reads as 0, so "2024-03-01 08:30" gives 08:30:00.
  auto field = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  int year = field(1), month = field(2), day = field(3);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12) return std::nullopt;
  // February gains a day only in leap years: 2024-02-29 passes, but 2023-02-29 and 1900-02-29 do
  // not.
  int daysInMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > daysInMonth || field(4) > 23 || field(5) > 59 || field(6) > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = field(4);
  tm.tm_min = field(5);
  tm.tm_sec = field(6);
  tm.tm_isdst = -1;  // whatever the zone's rule is on that day
  tzset();
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::function<std::int64_t()> clockStartingAt(std::int64_t start) {
  auto origin = std::chrono::steady_clock::now();
  return [start, origin] {
    // The steady clock does not jump when the wall clock is changed, so the readings only rise
    // from start.
    return start + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - origin).count();
  };
}

}  // namespace bexo::server
