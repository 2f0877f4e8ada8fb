/*
 * Implements the date functions over ICU. Each thread caches its Gregorian calendars by zone id
 * and its formatters by pattern plus zone id. resetDeviceTimeZone bumps a shared generation
 * counter, and each thread's cache empties itself on its next use once the counter differs. A
 * calendar fetched from the cache is returned by reference and can be cleared by the next fetch,
 * so it is used or cloned before another is fetched.
 */
#include "foundation/Date.h"

#include "foundation/RunLoop.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <unordered_map>

namespace fnd {

namespace {

// Date counts seconds and ICU's UDate counts milliseconds, so values are scaled by this on the way
// in and divided by it on the way out.
constexpr double kMillis = 1000.0;

const icu::Locale& posixLocale() {
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

// Bumped by resetDeviceTimeZone; a thread drops its cached device-zone objects when it changes.
std::atomic<unsigned> deviceGeneration{0};

// An empty id means the process default zone and counts as known. For any other id, known is false
// when ICU hands back its unknown zone.
std::unique_ptr<icu::TimeZone> makeZone(std::string_view zoneId, bool& known) {
  if (zoneId.empty()) {
    known = true;
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
  }
  std::unique_ptr<icu::TimeZone> tz(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(),
                                                                                  static_cast<int32_t>(zoneId.size())))));
  known = tz && *tz != icu::TimeZone::getUnknown();
  return tz;
}

struct CalendarEntry {
  std::unique_ptr<icu::Calendar> calendar;  // lenient, for arithmetic
  bool known = false;
};

// Shared so that a caller's formatter outlives the cache dropping it. Null when the pattern or the
// zone is bad.
using FormatterRef = std::shared_ptr<const icu::SimpleDateFormat>;

// Building ICU formatters and calendars costs far more than using them, so each thread keeps the
// ones it has built. Bounded: a thread that cycles through many patterns just rebuilds.
struct ThreadCache {
  // When a map reaches this size it is cleared whole rather than trimmed, which invalidates every
  // reference handed out earlier.
  static constexpr std::size_t kMaxEntries = 64;
  unsigned generation = 0;
  bool initialised = false;
  std::unordered_map<std::string, CalendarEntry> calendars;
  std::unordered_map<std::string, FormatterRef> formatters;

  // Compares against the shared generation on each fetch. A reset on another thread therefore
  // takes effect here at this thread's next date call, and cached objects built for the old device
  // zone under the empty id are dropped.
  void dropIfStale() {
    const unsigned g = deviceGeneration.load();
    if (!initialised || g != generation) {
      calendars.clear();
      formatters.clear();
      generation = g;
      initialised = true;
    }
  }
};

ThreadCache& threadCache() {
  // thread_local gives each thread its own maps, so lookups take no lock.
  thread_local ThreadCache cache;
  cache.dropIfStale();
  return cache;
}

CalendarEntry& calendarFor(std::string_view zoneId) {
  ThreadCache& cache = threadCache();
  std::string key(zoneId);
  auto it = cache.calendars.find(key);
  if (it != cache.calendars.end()) return it->second;
  // A new entry is only added after the lookup misses. A caller holding a reference from an
  // earlier call loses it here once 64 zones have been seen.
  if (cache.calendars.size() >= ThreadCache::kMaxEntries) cache.calendars.clear();
  CalendarEntry entry;
  auto tz = makeZone(zoneId, entry.known);
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, hence release. GregorianCalendar is lenient by
  // default, which the arithmetic below relies on.
  entry.calendar = std::make_unique<icu::GregorianCalendar>(tz.release(), posixLocale(), status);
  if (U_FAILURE(status)) {
    // Only memory exhaustion gets here; UTC keeps every caller working.
    status = U_ZERO_ERROR;
    entry.calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(),
                                                              posixLocale(), status);
    entry.known = false;
  }
  return cache.calendars.emplace(std::move(key), std::move(entry)).first->second;
}

FormatterRef formatterFor(std::string_view pattern, std::string_view zoneId) {
  ThreadCache& cache = threadCache();
  std::string key;
  key.reserve(pattern.size() + zoneId.size() + 1);
  // The NUL separator keeps pattern "ab" with zone "c" apart from pattern "a" with zone "bc".
  key.append(pattern).push_back('\0');
  key.append(zoneId);
  auto it = cache.formatters.find(key);
  if (it != cache.formatters.end()) return it->second;
  if (cache.formatters.size() >= ThreadCache::kMaxEntries) cache.formatters.clear();

  FormatterRef entry;
  bool known = false;
  // When the zone is not known, tz is simply destroyed and no calendar adopts it.
  auto tz = makeZone(zoneId, known);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      posixLocale(), status);
  // A bad pattern or an unknown zone leaves entry null. The null is cached too, so repeated calls
  // with the same bad input do not rebuild the formatter.
  if (known && U_SUCCESS(status)) {
    auto* calendar = new icu::GregorianCalendar(tz.release(), posixLocale(), status);
    format->adoptCalendar(calendar);
    // These settings turn off ICU's tolerances: non-lenient fields, no extra whitespace, no
    // numeric fallback for text fields, no partial literals, and no alternate patterns. They make
    // "2023-01-01x" or a month 13 fail.
    format->setLenient(false);
    format->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, false, status);
    format->setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
    format->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
    format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
    // Any attribute call that failed leaves the formatter unused and entry null.
    if (U_SUCCESS(status)) entry = std::move(format);
  }
  return cache.formatters.emplace(std::move(key), std::move(entry)).first->second;
}

enum class Parse { Ok, BadText, BadTime };

// Reads `text` with `format` into a calendar that starts at 2000-01-01 00:00:00, so fields the
// pattern lacks take those values.
Parse parseWith(const icu::SimpleDateFormat& format, const icu::UnicodeString& text, bool lenient,
                UDate& out) {
  // The calendar is cloned because the formatter is shared and const. Parsing into its own
  // calendar would change state other callers see.
  std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
  if (!calendar) return Parse::BadText;
  calendar->clear();
  calendar->set(2000, UCAL_JANUARY, 1, 0, 0, 0);
  calendar->setLenient(lenient);
  icu::ParsePosition position(0);
  format.parse(text, *calendar, position);
  // Text left over after the match counts as a failure, not only a mismatch.
  if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return Parse::BadText;
  UErrorCode status = U_ZERO_ERROR;
  // With a strict calendar, getTime fails when a field is out of range or the wall time lies in a
  // gap. This is the BadTime case.
  out = calendar->getTime(status);
  return U_SUCCESS(status) ? Parse::Ok : Parse::BadTime;
}

}  // namespace

Date now() { return Clock::current().now(); }

// tzset makes the C library reread TZ before ICU detects the host zone. The generation is bumped
// last, so caches rebuilt after it see the new default.
void resetDeviceTimeZone() {
  tzset();
  icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  deviceGeneration.fetch_add(1);
}

std::string deviceTimeZoneId() {
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  tz->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

bool isKnownTimeZone(std::string_view zoneId) {
  // makeZone would accept the empty id as the device zone, but it is not a zone id, so it is
  // rejected here.
  if (zoneId.empty()) return false;
  bool known = false;
  makeZone(zoneId, known);
  return known;
}

std::string formatDate(Date date, std::string_view pattern, std::string_view zoneId) {
  if (!std::isfinite(date)) return {};
  const FormatterRef format = formatterFor(pattern, zoneId);
  // A null formatter covers both a pattern ICU refused and a zone it does not know.
  if (!format) return {};
  icu::UnicodeString text;
  format->format(date * kMillis, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern, std::string_view zoneId) {
  const FormatterRef format = formatterFor(pattern, zoneId);
  if (!format) return std::nullopt;
  const auto utext =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UDate millis = 0;
  // The zone's formatter is a shared_ptr copy, so it stays valid when formatterFor("UTC") below
  // empties the cache.
  switch (parseWith(*format, utext, false, millis)) {
    case Parse::Ok: return millis / kMillis;
    case Parse::BadText: return std::nullopt;
    case Parse::BadTime: break;
  }
  // Either a field is out of range (30 February) or the wall time falls in a daylight-saving gap
  // of this zone. UTC has no gaps, so it tells the two apart.
  const FormatterRef utc = formatterFor(pattern, "UTC");
  // For "2023-02-30" the UTC parse fails as well, so the result is none. For a wall time in this
  // zone's gap, UTC accepts it, and the lenient reparse moves it past the gap.
  if (!utc || parseWith(*utc, utext, false, millis) != Parse::Ok) return std::nullopt;
  if (parseWith(*format, utext, true, millis) != Parse::Ok) return std::nullopt;
  return millis / kMillis;
}

DateComponents dateComponents(Date date, std::string_view zoneId) {
  if (!std::isfinite(date)) return DateComponents{};
  icu::Calendar& cal = *calendarFor(zoneId).calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(date * kMillis, status);
  DateComponents c;
  c.year = cal.get(UCAL_EXTENDED_YEAR, status);
  c.month = cal.get(UCAL_MONTH, status) + 1;
  c.day = cal.get(UCAL_DATE, status);
  c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
  c.minute = cal.get(UCAL_MINUTE, status);
  c.second = cal.get(UCAL_SECOND, status);
  // ICU counts Sunday = 1 ... Saturday = 7.
  c.weekday = (cal.get(UCAL_DAY_OF_WEEK, status) + 5) % 7 + 1;
  // status gathers every get above, so one failure returns all-zero components, weekday 0
  // included.
  if (U_FAILURE(status)) return DateComponents{};
  return c;
}

std::optional<Date> makeDate(int year, int month, int day, int hour, int minute, double second,
                             std::string_view zoneId) {
  // Seconds must lie in [0, 60), so a leap second 60 is refused.
  if (!std::isfinite(second) || second < 0 || second >= 60) return std::nullopt;
  const int wholeSecond = static_cast<int>(second);
  // For 12.3456 s, wholeSecond is 12 and millis is lround(345.6) = 346. For 59.9996 s, millis
  // rounds to 1000, and the clamp below keeps it at 999 so the minute does not roll over.
  const int millis = static_cast<int>(std::lround((second - wholeSecond) * kMillis));
  const auto setFields = [&](icu::Calendar& cal) {
    // clear drops whatever fields an earlier use left in the cached calendar.
    cal.clear();
    cal.set(UCAL_EXTENDED_YEAR, year);
    cal.set(UCAL_MONTH, month - 1);
    cal.set(UCAL_DATE, day);
    cal.set(UCAL_HOUR_OF_DAY, hour);
    cal.set(UCAL_MINUTE, minute);
    cal.set(UCAL_SECOND, wholeSecond);
    cal.set(UCAL_MILLISECOND, std::min(millis, 999));
  };
  // Range check in UTC (no gaps there), then the moment in the zone, leniently so that a wall time
  // in a daylight-saving gap moves past it.
  std::unique_ptr<icu::Calendar> check(calendarFor("UTC").calendar->clone());
  CalendarEntry& entry = calendarFor(zoneId);
  // entry.known is also false after the memory-exhaustion fallback to UTC, so that case returns
  // none here.
  if (!check || !entry.known) return std::nullopt;
  check->setLenient(false);
  setFields(*check);
  UErrorCode status = U_ZERO_ERROR;
  check->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::Calendar& cal = *entry.calendar;
  // The cached calendar is lenient. A wall time that passed the UTC range check but falls in this
  // zone's gap resolves to a moment after the gap instead of failing.
  setFields(cal);
  const UDate t = cal.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return t / kMillis;
}

Date startOfDay(Date date, std::string_view zoneId) {
  if (!std::isfinite(date)) return date;
  icu::Calendar& cal = *calendarFor(zoneId).calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(date * kMillis, status);
  // Setting hour 0 on the lenient calendar also places a skipped midnight after the gap. On
  // failure, or for a non-finite date, the input comes back unchanged.
  cal.set(UCAL_HOUR_OF_DAY, 0);
  cal.set(UCAL_MINUTE, 0);
  cal.set(UCAL_SECOND, 0);
  cal.set(UCAL_MILLISECOND, 0);
  const UDate t = cal.getTime(status);
  return U_SUCCESS(status) ? t / kMillis : date;
}

Date addDays(Date date, int days, std::string_view zoneId) {
  if (!std::isfinite(date)) return date;
  icu::Calendar& cal = *calendarFor(zoneId).calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(date * kMillis, status);
  // Adding to UCAL_DATE moves calendar days and keeps the wall time. Across a daylight-saving
  // change the result is therefore 23 or 25 hours away.
  cal.add(UCAL_DATE, days, status);
  const UDate t = cal.getTime(status);
  return U_SUCCESS(status) ? t / kMillis : date;
}

int weekday(Date date, std::string_view zoneId) { return dateComponents(date, zoneId).weekday; }
int hour(Date date, std::string_view zoneId) { return dateComponents(date, zoneId).hour; }
int minute(Date date, std::string_view zoneId) { return dateComponents(date, zoneId).minute; }

int daysBetween(Date from, Date to, std::string_view zoneId) {
  if (!std::isfinite(from) || !std::isfinite(to)) return 0;
  icu::Calendar& cal = *calendarFor(zoneId).calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(from * kMillis, status);
  // Julian day numbers are taken on this zone's wall clock. 23:00 one day and 01:00 the next give
  // 1 even though they are two hours apart. Any failure yields 0.
  const int32_t a = cal.get(UCAL_JULIAN_DAY, status);
  cal.setTime(to * kMillis, status);
  const int32_t b = cal.get(UCAL_JULIAN_DAY, status);
  return U_SUCCESS(status) ? b - a : 0;
}

}  // namespace fnd
