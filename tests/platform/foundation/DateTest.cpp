/*
 * Tests for the Date helpers: formatting and strict parsing with patterns in named or device time
 * zones, building dates from fields, and calendar arithmetic across daylight-saving changes. Dates
 * are seconds since 1970 UTC as doubles, and the fixed instant kMay1 anchors most cases. The
 * device zone comes from TZ and is cached, so setDeviceZone must call resetDeviceTimeZone after
 * each change. The fixture forces UTC before and after each test, so results never depend on the
 * host's zone.
 */
#include "foundation/Date.h"

#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

// 2024-05-01 15:30:00 UTC: 23:30 in Shanghai, 11:30 in New York. A Wednesday.
constexpr Date kMay1 = 1714577400;

// Overwrites TZ, then drops the cached device zone so the next call without a zone reads the new
// one.
void setDeviceZone(const char* tz) {
  setenv("TZ", tz, 1);
  resetDeviceTimeZone();
}

class DateTest : public ::testing::Test {
 protected:
  void SetUp() override { setDeviceZone("UTC"); }
  void TearDown() override { setDeviceZone("UTC"); }
};

TEST_F(DateTest, NowReadsTheInstalledClock) {
  // now() reads whichever clock was installed last. Restoring the real clock afterwards keeps
  // later tests off this fixed time.
  Clock::install(std::make_shared<ManualClock>(12345.5));
  EXPECT_DOUBLE_EQ(now(), 12345.5);
  Clock::useRealClock();
}

TEST_F(DateTest, FormatsInTheGivenZoneWithAsciiDigits) {
  struct Case {
    const char* pattern;
    const char* zone;
    const char* expected;
  };
  // Auckland is ahead of UTC, so the same instant already falls on 2 May there. A single d prints
  // the day without padding. Quoted text is copied as is, and two apostrophes give one.
  const std::vector<Case> cases = {
      {"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", "2024-05-01 23:30:00"},
      {"yyyy-MM-dd HH:mm:ss", "UTC", "2024-05-01 15:30:00"},
      {"yyyy-MM-dd HH:mm:ss", "America/New_York", "2024-05-01 11:30:00"},
      {"yyyy-MM-dd", "Pacific/Auckland", "2024-05-02"},
      {"yyyyMMdd", "Asia/Shanghai", "20240501"},
      {"EEE MMM d", "UTC", "Wed May 1"},
      {"HH:mm:ss.SSS", "UTC", "15:30:00.000"},
      {"'at' HH 'o''clock'", "UTC", "at 15 o'clock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.zone);
    EXPECT_EQ(formatDate(kMay1, c.pattern, c.zone), c.expected);
  }
  // The 0.25 s fraction comes out as 250 in the SSS field.
  EXPECT_EQ(formatDate(kMay1 + 0.25, "ss.SSS", "UTC"), "00.250");
}

// An unknown zone gives an empty string from formatDate and nullopt from parseDate and makeDate,
// never a guess. A NaN date formats to an empty string.
TEST_F(DateTest, UnknownZoneAndBadInputGiveNothing) {
  EXPECT_FALSE(isKnownTimeZone("Mars/Olympus"));
  EXPECT_TRUE(isKnownTimeZone("Asia/Shanghai"));
  EXPECT_EQ(formatDate(kMay1, "yyyy", "Mars/Olympus"), "");
  EXPECT_EQ(parseDate("2024", "yyyy", "Mars/Olympus"), std::nullopt);
  EXPECT_EQ(formatDate(NAN, "yyyy", "UTC"), "");
  EXPECT_EQ(makeDate(2024, 1, 1, 0, 0, 0, "Mars/Olympus"), std::nullopt);
}

TEST_F(DateTest, DeviceZoneFollowsTheProcessTimeZone) {
  setDeviceZone("Asia/Shanghai");
  EXPECT_EQ(deviceTimeZoneId(), "Asia/Shanghai");
  EXPECT_EQ(formatDate(kMay1, "HH:mm"), "23:30");
  // An empty zone name behaves like an omitted one and uses the device zone.
  EXPECT_EQ(formatDate(kMay1, "HH:mm", ""), "23:30");
  EXPECT_EQ(hour(kMay1), 23);
  // The formatter and calendar built for the old zone must not linger.
  setDeviceZone("America/New_York");
  EXPECT_EQ(deviceTimeZoneId(), "America/New_York");
  EXPECT_EQ(formatDate(kMay1, "HH:mm"), "11:30");
  EXPECT_EQ(hour(kMay1), 11);
  // Midnight in New York on 1 May is 04:00 UTC: 1714521600 (UTC midnight) + 4 × 3600 = 1714536000.
  EXPECT_EQ(parseDate("2024-05-01", "yyyy-MM-dd"), std::optional<Date>(1714536000));
}

TEST_F(DateTest, ParsingIsStrict) {
  struct Case {
    const char* text;
    const char* pattern;
    std::optional<Date> expected;
  };
  // The whole text must match the pattern, and every field must form a real date. Trailing
  // characters, a trailing space, 30 February, 29 February outside a leap year, day 0, hour 24,
  // minute 60, other separators, short text, empty text and invalid bytes all give nullopt.
  const std::vector<Case> cases = {
      {"2024-05-01", "yyyy-MM-dd", 1714521600},
      {"2024-05-01 15:30:00", "yyyy-MM-dd HH:mm:ss", kMay1},
      {"2024-02-29", "yyyy-MM-dd", 1709164800},
      {"2023-13-01", "yyyy-MM-dd", std::nullopt},
      {"2023-01-01x", "yyyy-MM-dd", std::nullopt},
      {"2023-01-01 ", "yyyy-MM-dd", std::nullopt},
      {"2023-02-30", "yyyy-MM-dd", std::nullopt},
      {"2023-02-29", "yyyy-MM-dd", std::nullopt},
      {"2023-01-00", "yyyy-MM-dd", std::nullopt},
      {"2023-01-01 24:00", "yyyy-MM-dd HH:mm", std::nullopt},
      {"2023-01-01 10:60", "yyyy-MM-dd HH:mm", std::nullopt},
      {"2023/01/01", "yyyy-MM-dd", std::nullopt},
      {"2023-01", "yyyy-MM-dd", std::nullopt},
      {"", "yyyy-MM-dd", std::nullopt},
      {"\xff\xfe", "yyyy-MM-dd", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(parseDate(c.text, c.pattern, "UTC"), c.expected);
  }
}

TEST_F(DateTest, MissingFieldsTakeTheFirstOfJanuary2000) {
  // 2000-01-01 00:00:00 UTC is 946684800.
  EXPECT_EQ(parseDate("10:30", "HH:mm", "UTC"), std::optional<Date>(946684800 + 37800));
  EXPECT_EQ(parseDate("02-29", "MM-dd", "UTC"), std::optional<Date>(946684800 + 59 * 86400));
  EXPECT_EQ(parseDate("05:07", "mm:ss", "UTC"), std::optional<Date>(946684800 + 307));
}

// The same instant is read from Shanghai and New York wall times, so the zone's offset is
// subtracted while parsing.
TEST_F(DateTest, ParsesInTheGivenZone) {
  EXPECT_EQ(parseDate("2024-05-01 23:30:00", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"),
            std::optional<Date>(kMay1));
  EXPECT_EQ(parseDate("2024-05-01 11:30:00", "yyyy-MM-dd HH:mm:ss", "America/New_York"),
            std::optional<Date>(kMay1));
}

TEST_F(DateTest, WallTimesInADaylightSavingGapReadAsTheMomentAfterIt) {
  // New York skipped 02:00-03:00 on 2023-03-12; 02:30 EST would be 07:30 UTC.
  EXPECT_EQ(parseDate("2023-03-12 02:30", "yyyy-MM-dd HH:mm", "America/New_York"),
            std::optional<Date>(1678606200));
  // São Paulo skipped midnight on 2018-11-04: the day begins at 01:00 (-02), 03:00 UTC.
  EXPECT_EQ(parseDate("2018-11-04", "yyyy-MM-dd", "America/Sao_Paulo"), std::optional<Date>(1541300400));
  // makeDate resolves a skipped wall time the same way parseDate does.
  EXPECT_EQ(makeDate(2018, 11, 4, 0, 0, 0, "America/Sao_Paulo"), std::optional<Date>(1541300400));
  // A gap does not make an impossible date readable.
  EXPECT_EQ(parseDate("2018-11-31", "yyyy-MM-dd", "America/Sao_Paulo"), std::nullopt);
}

TEST_F(DateTest, FormattingThenParsingGivesTheMomentBack) {
  // Adelaide adds a zone with a half-hour offset. The dates include 0, 29 February 2000 (946684800
  // + 59 × 86400) and a New York time that occurs twice.
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "Australia/Adelaide"}) {
    for (Date d : {0.0, 951782400.0, kMay1, 1699165800.0, 4102444799.0}) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(d));
      const std::string text = formatDate(d, "yyyy-MM-dd HH:mm:ss", zone);
      const auto back = parseDate(text, "yyyy-MM-dd HH:mm:ss", zone);
      // ASSERT stops this iteration's checks, because *back would be empty.
      ASSERT_TRUE(back.has_value()) << text;
      // 01:30 on 2023-11-05 happens twice in New York; either reading writes the same text.
      EXPECT_EQ(formatDate(*back, "yyyy-MM-dd HH:mm:ss", zone), text);
    }
  }
}

// Weekdays count from Monday = 1 to Sunday = 7, so Wednesday 1 May is 3.
TEST_F(DateTest, ComponentsAndWeekdayMondayFirst) {
  const DateComponents c = dateComponents(kMay1, "Asia/Shanghai");
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 5);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 23);
  EXPECT_EQ(c.minute, 30);
  EXPECT_EQ(c.second, 0);
  EXPECT_EQ(c.weekday, 3);
  // kMay1 + 125 s is 15:32:05 UTC, so the minute is 32.
  EXPECT_EQ(minute(kMay1 + 125, "UTC"), 32);
  // 2024-04-29 is a Monday; one day at a time through Sunday.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // 1714392000 is noon UTC on that Monday, and each step adds exactly one day in UTC.
    EXPECT_EQ(weekday(1714392000 + i * 86400.0, "UTC"), i + 1);
  }
  // 00:30 on a Monday in Shanghai is still Sunday in UTC.
  const Date mondayShanghai = *makeDate(2024, 4, 29, 0, 30, 0, "Asia/Shanghai");
  EXPECT_EQ(weekday(mondayShanghai, "Asia/Shanghai"), 1);
  EXPECT_EQ(weekday(mondayShanghai, "UTC"), 7);
}

// A fractional second is kept, as the 0.5 case shows. Second 60 and negative seconds are rejected
// along with impossible days, months, hours and minutes.
TEST_F(DateTest, MakeDateChecksEveryField) {
  EXPECT_EQ(makeDate(2024, 5, 1, 15, 30, 0, "UTC"), std::optional<Date>(kMay1));
  EXPECT_EQ(makeDate(2024, 5, 1, 15, 30, 0.5, "UTC"), std::optional<Date>(kMay1 + 0.5));
  EXPECT_EQ(makeDate(2024, 2, 29, 0, 0, 0, "UTC"), std::optional<Date>(1709164800));
  // These calls leave the zone and the trailing fields at makeDate's defaults.
  for (auto bad : {makeDate(2023, 2, 29), makeDate(2024, 13, 1), makeDate(2024, 0, 1),
                   makeDate(2024, 4, 31), makeDate(2024, 1, 1, 24), makeDate(2024, 1, 1, 0, 60),
                   makeDate(2024, 1, 1, 0, 0, 60), makeDate(2024, 1, 1, 0, 0, -1)}) {
    EXPECT_EQ(bad, std::nullopt);
  }
}

TEST_F(DateTest, StartOfDayIsLocalMidnight) {
  // 2024-05-01 00:00 in Shanghai is 2024-04-30 16:00 UTC.
  EXPECT_EQ(startOfDay(kMay1, "Asia/Shanghai"), 1714492800);
  EXPECT_EQ(startOfDay(kMay1, "UTC"), 1714521600);
  // A value that is already local midnight maps to itself.
  EXPECT_EQ(startOfDay(1714492800, "Asia/Shanghai"), 1714492800);
  // A day whose midnight is skipped starts at 01:00.
  EXPECT_EQ(startOfDay(*makeDate(2018, 11, 4, 12, 0, 0, "America/Sao_Paulo"), "America/Sao_Paulo"),
            1541300400);
  setDeviceZone("Asia/Shanghai");
  // With no zone given, startOfDay uses the device zone just set.
  EXPECT_EQ(startOfDay(kMay1), 1714492800);
}

TEST_F(DateTest, AddDaysKeepsTheWallTimeAcrossDaylightSaving) {
  const char* ny = "America/New_York";
  const Date before = *makeDate(2023, 3, 11, 12, 0, 0, ny);
  const Date after = addDays(before, 1, ny);
  // 12:00 to 12:00 on the next local day is 23 × 3600 s, because the clocks went forward
  // overnight.
  EXPECT_EQ(after - before, 23 * 3600);  // the night lost an hour
  EXPECT_EQ(formatDate(after, "yyyy-MM-dd HH:mm", ny), "2023-03-12 12:00");
  // Going back one day from the result returns the exact starting instant.
  EXPECT_EQ(addDays(after, -1, ny), before);
  EXPECT_EQ(formatDate(addDays(*makeDate(2023, 12, 31, 8, 0, 0, "UTC"), 1, "UTC"), "yyyy-MM-dd HH", "UTC"),
            "2024-01-01 08");
  EXPECT_EQ(formatDate(addDays(*makeDate(2024, 3, 1, 8, 0, 0, "UTC"), -1, "UTC"), "yyyy-MM-dd", "UTC"),
            "2024-02-29");
  EXPECT_EQ(addDays(kMay1, 0, ny), kMay1);
}

// The count is local midnights crossed in the given zone, not elapsed 24-hour spans. One minute
// across midnight counts 1, and 47 hours across the DST night from the 11th to the 13th counts 2.
// The value is negative when to is before from.
TEST_F(DateTest, DaysBetweenCountsMidnights) {
  struct Case {
    Date from, to;
    const char* zone;
    int expected;
  };
  const Date sh2330 = kMay1;        // 2024-05-01 23:30 Shanghai
  // 2400 s is 40 minutes, so 23:30 becomes 00:10 on the next Shanghai day.
  const Date sh0010 = kMay1 + 2400;  // 2024-05-02 00:10 Shanghai
  const char* ny = "America/New_York";
  const std::vector<Case> cases = {
      {sh2330, sh2330, "Asia/Shanghai", 0},
      {sh2330, sh0010, "Asia/Shanghai", 1},
      {sh2330, sh0010, "UTC", 0},  // both on 1 May in UTC
      {sh0010, sh2330, "Asia/Shanghai", -1},
      {*makeDate(2023, 3, 11, 0, 0, 0, ny), *makeDate(2023, 3, 13, 0, 0, 0, ny), ny, 2},
      {*makeDate(2023, 3, 11, 23, 59, 0, ny), *makeDate(2023, 3, 12, 0, 0, 0, ny), ny, 1},
      {*makeDate(2023, 1, 1, 0, 0, 0, "UTC"), *makeDate(2024, 1, 1, 0, 0, 0, "UTC"), "UTC", 365},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(daysBetween(cases[i].from, cases[i].to, cases[i].zone), cases[i].expected);
  }
}

// Four threads format the same instant at once. Shanghai appears twice, so two threads use one
// zone together. Each thread writes only its own slot, and the joins happen before any slot is
// read.
TEST_F(DateTest, ThreadsGetTheSameTextsFromTheirOwnFormatters) {
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  const char* zones[] = {"Asia/Shanghai", "UTC", "America/New_York", "Asia/Shanghai"};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::string last;
      for (int i = 0; i < 200; ++i) last = formatDate(kMay1, "yyyy-MM-dd HH:mm", zones[t]);
      results[t] = last;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(results[0], "2024-05-01 23:30");
  EXPECT_EQ(results[1], "2024-05-01 15:30");
  EXPECT_EQ(results[2], "2024-05-01 11:30");
  EXPECT_EQ(results[3], "2024-05-01 23:30");
}

}  // namespace
