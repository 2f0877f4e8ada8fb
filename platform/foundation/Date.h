#pragma once
// Dates, date texts and calendar arithmetic over ICU.
//
// A date is a moment: seconds since 1970-01-01 00:00:00 UTC. Every operation that needs a wall
// clock takes a time-zone id ("Asia/Shanghai"); the empty id means the device's zone, which is the
// process's (TZ). Calendars are Gregorian and texts use a fixed POSIX English locale, so digits are
// ASCII whatever the user's language. Results never depend on the formatters cached per thread.
//
// An id that ICU does not know is reported as failure by formatDate/parseDate/makeDate; the
// calendar operations, which have no failure value, then work in UTC.
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

using Date = double;

// The current moment on fnd::Clock (a manual clock in tests).
Date now();

// Re-reads the process's TZ (after setenv("TZ", ...)) and makes it the device zone for everything
// here and for ICU's default zone. Without a call the zone found at the first use stays.
void resetDeviceTimeZone();
// Id of the device zone, e.g. "Asia/Shanghai" or "UTC".
std::string deviceTimeZoneId();
bool isKnownTimeZone(std::string_view zoneId);

// The date written with a Unicode date pattern ("yyyy-MM-dd HH:mm:ss"); "" for an unknown zone, a
// date that is not finite, or a pattern ICU refuses to build.
std::string formatDate(Date date, std::string_view pattern, std::string_view zoneId = {});

// Strict reading: the whole text must match the pattern and every field must be in range
// ("2023-13-01", "2023-02-30" and "2023-01-01x" give none). Fields the pattern lacks take
// 2000-01-01 00:00:00, a leap year, so "02-29" reads with "MM-dd". A wall time that the zone's
// clock skips (a daylight-saving gap) reads as the moment just after the gap, so a day whose
// midnight is skipped still reads with "yyyy-MM-dd". (ICU's parser lets spaces stand before a
// number field.)
std::optional<Date> parseDate(std::string_view text, std::string_view pattern,
                              std::string_view zoneId = {});

// The wall-clock fields of a moment. weekday: Monday = 1 ... Sunday = 7.
struct DateComponents {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 0;
};

DateComponents dateComponents(Date date, std::string_view zoneId = {});
// The moment of a wall-clock time; none when a field is out of range (month 13, 30 February,
// hour 24). A skipped wall time gives the moment just after the gap.
std::optional<Date> makeDate(int year, int month, int day, int hour = 0, int minute = 0,
                             double second = 0, std::string_view zoneId = {});

// Midnight that starts the date's day (the first moment of the day when midnight is skipped).
Date startOfDay(Date date, std::string_view zoneId = {});
// The same wall time `days` calendar days later (or earlier), across daylight-saving changes.
Date addDays(Date date, int days, std::string_view zoneId = {});
// Monday = 1 ... Sunday = 7.
int weekday(Date date, std::string_view zoneId = {});
int hour(Date date, std::string_view zoneId = {});
int minute(Date date, std::string_view zoneId = {});
// Whole calendar days from the day of `from` to the day of `to` (their midnights): 0 on the same
// day, negative when `to` is earlier.
int daysBetween(Date from, Date to, std::string_view zoneId = {});

}  // namespace fnd
