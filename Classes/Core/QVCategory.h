#pragma once
// NSString(QVCategory) and NSDate(QVCategory): the app's small text and date helpers, as free
// functions. Date texts are written in "Asia/Shanghai" and read in the device's own zone.
#include "foundation/Date.h"
#include "foundation/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace QVCategory {

// Any value outside 0...8 writes and reads like DateFormatStyleYMDHMS.
enum DateFormatStyle : int {
  DateFormatStyleYMDHMS = 0,  // "yyyy-MM-dd HH:mm:ss"
  DateFormatStyleYMDHM = 1,   // "yyyy-MM-dd HH:mm"
  DateFormatStyleYMD = 2,     // "yyyy-MM-dd"
  DateFormatStyleMDHMS = 3,   // "MM-dd HH:mm:ss"
  DateFormatStyleMDHM = 4,    // "MM-dd HH:mm"
  DateFormatStyleMD = 5,      // "MM-dd"
  DateFormatStyleHMS = 6,     // "HH:mm:ss"
  DateFormatStyleHM = 7,      // "HH:mm"
  DateFormatStyleMS = 8,      // "mm:ss"
};

// The zone every date text of the app is written in.
inline constexpr std::string_view kDateTextZone = "Asia/Shanghai";

// The Unicode date pattern of a style.
std::string_view dateFormatOfStyle(DateFormatStyle style);

// ---- NSString(QVCategory) ----

// `name` as a path component of the Documents directory.
std::string appendDocumentDir(std::string_view name);

// "yyyy-MM-dd HH:mm:ss" in "Asia/Shanghai".
std::string stringFromDate(fnd::Date date);
std::string stringFromDate(fnd::Date date, DateFormatStyle style);

// MD5 of the text's UTF-8 bytes as 32 lower-case hex digits.
std::string md5(std::string_view text);
// 0: 32 lower-case digits, 1: 32 upper-case, 2: digits 8...23 lower-case, 3: the same upper-case,
// any other type: "".
std::string md5WithType(std::string_view text, int type);

// Compact JSON text of an array or object; none for any other value or when it cannot be encoded
// (a text that is not valid UTF-8, a NaN or infinite number).
std::optional<std::string> objectTojsonString(const fnd::Json& object);

// The device model name for the kernel's machine identifier ("iPhone7,2" → "iPhone 6"); an
// identifier the table does not know comes back unchanged.
std::string deviceVersion();
std::string deviceVersionOfMachine(std::string_view machine);

// Escapes everything but A-Z a-z 0-9 - . _ ~ as upper-case %XX of the UTF-8 bytes.
std::string encodeString(std::string_view text);

// ---- NSDate(QVCategory) ----

// The moment the text denotes in the style's format, read in the device's zone; none when the
// text does not match.
std::optional<fnd::Date> dateFromString(std::string_view text, DateFormatStyle style);

}  // namespace QVCategory
