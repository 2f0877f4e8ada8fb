/*
 * Tests the shared helpers. These are MD5 in four forms, percent-encoding that keeps only
 * unreserved characters, and compact JSON that accepts only arrays and objects. They also cover
 * the device-name table, paths under Documents, and date text. Dates are always written in
 * Shanghai time whatever the device zone, but read back in the device zone. setDeviceZone changes
 * TZ and resets the device zone, and the date fixture restores UTC after each test.
 */
#include "Core/QVCategory.h"

#include "TempHome.h"
#include "foundation/Paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace QVCategory;
using fnd::Json;

namespace {

// 2024-05-01 23:30:45 in Shanghai (15:30:45 UTC).
constexpr fnd::Date kLateMay1 = 1714577445;

// The device zone is reset after setenv so that the new TZ takes effect.
void setDeviceZone(const char* tz) {
  setenv("TZ", tz, 1);
  fnd::resetDeviceTimeZone();
}

class QVCategoryDates : public ::testing::Test {
 protected:
  void TearDown() override { setDeviceZone("UTC"); }
};

// Types 1 to 3 are the uppercase form, the 16 middle characters (8 to 23) and their uppercase; any
// other type gives an empty string.
TEST(QVCategory, Md5WithEveryType) {
  // md5sum of "123456": e10adc3949ba59abbe56e057f20f883e
  struct Case {
    int type;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "e10adc3949ba59abbe56e057f20f883e"},
      {1, "E10ADC3949BA59ABBE56E057F20F883E"},
      {2, "49ba59abbe56e057"},
      {3, "49BA59ABBE56E057"},
      {4, ""},
      {-1, ""},
      {100, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(md5WithType("123456", c.type), c.expected);
  }
  EXPECT_EQ(md5("123456"), md5WithType("123456", 0));
  EXPECT_EQ(md5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
  EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// Everything except A to Z, a to z, 0 to 9 and -._~ is escaped as uppercase hex of its UTF-8
// bytes, so 早 becomes three escapes.
TEST(QVCategory, EncodeStringKeepsOnlyUnreservedCharacters) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"50%", "50%25"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"早餐", "%E6%97%A9%E9%A4%90"},
      {"\t\"<>", "%09%22%3C%3E"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(encodeString(c.input), c.expected);
  }
}

// Scalars and null give nullopt, as do invalid UTF-8 in a key or value, NaN and infinity.
TEST(QVCategory, ObjectToJsonStringIsCompact) {
  struct Case {
    Json value;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {Json::array({{{"tid", 3000}}}), R"([{"tid":3000}])"},
      {Json{{"a", "中文"}, {"b", Json::array({1, "2"})}}, R"({"a":"中文","b":[1,"2"]})"},
      {Json::array(), "[]"},
      {Json::object(), "{}"},
      {Json("text"), std::nullopt},
      {Json(3000), std::nullopt},
      {Json(), std::nullopt},
      {Json::array({std::string("\xff")}), std::nullopt},  // not UTF-8: cannot be encoded
      {Json{{std::string("k\xfe"), 1}}, std::nullopt},
      {Json{{"v", std::nan("")}}, std::nullopt},
      {Json::array({1.5, INFINITY}), std::nullopt},
      {Json{{"v", 62.5}}, R"({"v":62.5})"},
  };
  for (const auto& c : cases) {
    // The trace uses the replace error handler so that invalid UTF-8 cases can be printed without
    // throwing.
    SCOPED_TRACE(c.value.dump(-1, ' ', false, Json::error_handler_t::replace));
    EXPECT_EQ(objectTojsonString(c.value), c.expected);
  }
}

// Lookup is exact: a different case or a trailing space misses, and misses come back unchanged.
TEST(QVCategory, DeviceVersionTable) {
  struct Case {
    const char* machine;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
      {"iPhone3,1", "iPhone 4"},      {"iPhone3,2", "iPhone 4"},       {"iPhone4,1", "iPhone 4S"},
      {"iPhone5,1", "iPhone 5"},      {"iPhone5,2", "iPhone 5"},       {"iPhone5,3", "iPhone 5C"},
      {"iPhone5,4", "iPhone 5C"},     {"iPhone6,1", "iPhone 5S"},      {"iPhone6,2", "iPhone 5S"},
      {"iPhone7,1", "iPhone 6 Plus"}, {"iPhone7,2", "iPhone 6"},       {"iPhone8,1", "iPhone 6s"},
      {"iPhone8,2", "iPhone 6s Plus"},
      // Unknown identifiers come back as they are.
      {"iPhone9,1", "iPhone9,1"},     {"iPad4,1", "iPad4,1"},          {"x86_64", "x86_64"},
      {"iphone7,2", "iphone7,2"},     {"iPhone7,2 ", "iPhone7,2 "},    {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    EXPECT_EQ(deviceVersionOfMachine(c.machine), c.name);
  }
  struct utsname info {};
  ASSERT_EQ(uname(&info), 0);
  // deviceVersion() looks up the machine field that uname reports.
  EXPECT_EQ(deviceVersion(), deviceVersionOfMachine(info.machine));
}

TEST(QVCategory, AppendDocumentDirIsUnderDocuments) {
  TempHome home;
  const auto documents = fnd::Paths::documents();
  EXPECT_EQ(appendDocumentDir("account.data"), (documents / "account.data").string());
  // A leading slash is dropped, so the path stays under Documents instead of becoming absolute.
  EXPECT_EQ(appendDocumentDir("/usericon.png"), (documents / "usericon.png").string());
  EXPECT_EQ(std::filesystem::path(appendDocumentDir("account.data")).parent_path().filename(), "Documents");
}

// kLateMay1 is 15:30:45 UTC, so 23:30:45 in Shanghai at UTC+8; styles 9 and -1 fall back to the
// full style 0, and style 8 is minutes:seconds.
TEST_F(QVCategoryDates, NineStylesAreWrittenInShanghaiWhateverTheDeviceZone) {
  struct Case {
    int style;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "2024-05-01 23:30:45"}, {1, "2024-05-01 23:30"}, {2, "2024-05-01"},
      {3, "05-01 23:30:45"},      {4, "05-01 23:30"},      {5, "05-01"},
      {6, "23:30:45"},            {7, "23:30"},            {8, "30:45"},
      {9, "2024-05-01 23:30:45"}, {-1, "2024-05-01 23:30:45"},
  };
  // In Auckland the moment is already 2 May, in Los Angeles still the morning of 1 May.
  for (const char* zone : {"UTC", "Asia/Shanghai", "Pacific/Auckland", "America/Los_Angeles"}) {
    setDeviceZone(zone);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(zone) + " style " + std::to_string(c.style));
      EXPECT_EQ(stringFromDate(kLateMay1, static_cast<DateFormatStyle>(c.style)), c.expected);
    }
    // With no style argument the full style 0 is used.
    EXPECT_EQ(stringFromDate(kLateMay1), "2024-05-01 23:30:45");
  }
}

TEST_F(QVCategoryDates, ShanghaiDayBoundary) {
  setDeviceZone("UTC");
  // 23:30 on 1 May and 00:30 on 2 May in Shanghai are both 1 May in UTC.
  EXPECT_EQ(stringFromDate(1714577400, DateFormatStyleYMD), "2024-05-01");
  // 1714581000 is 16:30 UTC, which is 00:30 on 2 May in Shanghai.
  EXPECT_EQ(stringFromDate(1714581000, DateFormatStyleYMD), "2024-05-02");
  setDeviceZone("Pacific/Auckland");
  // On a device in Auckland, 23:30 Shanghai time is still written as 1 May.
  EXPECT_EQ(stringFromDate(1714577400, DateFormatStyleYMD), "2024-05-01");
}

// Midnight of 1 May is 1714521600 in UTC, 8 hours earlier (1714492800) in Shanghai and 4 hours
// later (1714536000) in New York. A format without a year reads as 2000, and one without a date as
// 1 January 2000. Text must match the whole format, so a bad month, a trailing character, text
// shorter than the style or an empty string gives nullopt.
TEST_F(QVCategoryDates, DateFromStringReadsInTheDeviceZone) {
  struct Case {
    const char* zone;
    const char* text;
    int style;
    std::optional<fnd::Date> expected;
  };
  const std::vector<Case> cases = {
      {"UTC", "2024-05-01", 2, 1714521600},
      {"Asia/Shanghai", "2024-05-01", 2, 1714492800},
      {"America/New_York", "2024-05-01", 2, 1714536000},
      {"Asia/Shanghai", "2024-05-01 23:30:45", 0, kLateMay1},
      {"Asia/Shanghai", "2024-05-01 23:30:45", 9, kLateMay1},
      {"Asia/Shanghai", "2024-05-01 23:30:45", -1, kLateMay1},
      {"UTC", "2024-05-01 15:30", 1, 1714577400},
      {"UTC", "05-01 15:30:45", 3, 957195045},  // year 2000 when the format has none
      {"UTC", "15:30", 7, 946740600},
      {"UTC", "2024-13-01", 2, std::nullopt},
      {"UTC", "2024-05-01x", 2, std::nullopt},
      {"UTC", "2024-05-01", 0, std::nullopt},
      {"UTC", "", 2, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text + " style " + std::to_string(c.style));
    setDeviceZone(c.zone);
    EXPECT_EQ(dateFromString(c.text, static_cast<DateFormatStyle>(c.style)), c.expected);
  }
}

TEST_F(QVCategoryDates, WritingInShanghaiAndReadingBackGivesDeviceMidnightOfTheShanghaiDay) {
  // 00:30 on 2 May in Shanghai, read back on a device in New York: midnight of 2 May in New York.
  setDeviceZone("America/New_York");
  // 1714581000 is written as 2 May and read in New York as midnight there, one day after
  // 1714536000.
  const auto day = dateFromString(stringFromDate(1714581000, DateFormatStyleYMD), DateFormatStyleYMD);
  ASSERT_TRUE(day.has_value());
  EXPECT_EQ(*day, 1714536000 + 86400);
  // On a device in China it is the device's own start of the day.
  setDeviceZone("Asia/Shanghai");
  const auto own = dateFromString(stringFromDate(1714581000, DateFormatStyleYMD), DateFormatStyleYMD);
  // In Shanghai the round trip gives the device's own start of that day.
  EXPECT_EQ(own, std::optional<fnd::Date>(fnd::startOfDay(1714581000)));
}

}  // namespace
