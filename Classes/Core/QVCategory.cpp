/*
 * Implements the category helpers as free functions over the foundation library: a date pattern
 * for each style, Documents paths, MD5 variants, strict JSON text, device model names and
 * percent-encoding. Dates are formatted in kDateTextZone, while parsing passes no zone at all.
 */
#include "Core/QVCategory.h"

#include "foundation/Paths.h"
#include "foundation/Text.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace QVCategory {

std::string_view dateFormatOfStyle(DateFormatStyle style) {
  switch (style) {
    // YMDHMS breaks out to the final return, which also serves any value outside the enum.
    case DateFormatStyleYMDHMS: break;
    case DateFormatStyleYMDHM: return "yyyy-MM-dd HH:mm";
    case DateFormatStyleYMD: return "yyyy-MM-dd";
    case DateFormatStyleMDHMS: return "MM-dd HH:mm:ss";
    case DateFormatStyleMDHM: return "MM-dd HH:mm";
    case DateFormatStyleMD: return "MM-dd";
    case DateFormatStyleHMS: return "HH:mm:ss";
    case DateFormatStyleHM: return "HH:mm";
    case DateFormatStyleMS: return "mm:ss";
  }
  return "yyyy-MM-dd HH:mm:ss";
}

std::string appendDocumentDir(std::string_view name) {
  // A path component never restarts the path, even when it begins with "/".
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return (fnd::Paths::documents() / std::string(name)).string();
}

std::string stringFromDate(fnd::Date date) { return stringFromDate(date, DateFormatStyleYMDHMS); }

std::string stringFromDate(fnd::Date date, DateFormatStyle style) {
  return fnd::formatDate(date, dateFormatOfStyle(style), kDateTextZone);
}

std::string md5(std::string_view text) { return md5WithType(text, 0); }

std::string md5WithType(std::string_view text, int type) {
  // Every variant starts from the 32-digit upper-case hex.
  const std::string upper = fnd::md5Hex(text, true);
  switch (type) {
    case 0: return fnd::asciiLower(upper);
    case 1: return upper;
    // substr(8, 16) keeps digits 8 through 23, the middle 16 of the 32.
    case 2: return fnd::asciiLower(upper.substr(8, 16));
    case 3: return upper.substr(8, 16);
    default: return {};
  }
}

namespace {

// JSON has no text for NaN or infinity, and JSON text is UTF-8: such values cannot be encoded.
bool encodable(const fnd::Json& v) {
  // Strings must be valid UTF-8 and floats finite; integers, booleans and null always pass.
  if (v.is_string()) return fnd::isValidUtf8(v.get_ref<const std::string&>());
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      // Object keys are checked too, because they are written as JSON strings.
      if (!fnd::isValidUtf8(it.key()) || !encodable(it.value())) return false;
    }
  } else if (v.is_array()) {
    for (const auto& e : v) {
      if (!encodable(e)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> objectTojsonString(const fnd::Json& object) {
  // Even an encodable scalar yields nothing: only a top-level array or object becomes text.
  if (!object.is_array() && !object.is_object()) return std::nullopt;
  if (!encodable(object)) return std::nullopt;
  return fnd::compactJson(object);
}

namespace {

constexpr std::pair<std::string_view, std::string_view> kDeviceNames[] = {
    {"iPhone1,1", "iPhone 1G"},      {"iPhone1,2", "iPhone 3G"},   {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},       {"iPhone3,2", "iPhone 4"},    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},    {"iPhone5,3", "iPhone 5C"},
    {"iPhone5,4", "iPhone 5C"},      {"iPhone6,1", "iPhone 5S"},   {"iPhone6,2", "iPhone 5S"},
    {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},    {"iPhone8,1", "iPhone 6s"},
    {"iPhone8,2", "iPhone 6s Plus"},
};

}  // namespace

std::string deviceVersion() {
  struct utsname info {};
  // If uname fails, the result is an empty string.
  if (uname(&info) != 0) return {};
  return deviceVersionOfMachine(info.machine);
}

std::string deviceVersionOfMachine(std::string_view machine) {
  // Scans the table in order; the first exact match wins, and several identifiers share one name.
  for (const auto& [id, name] : kDeviceNames) {
    if (id == machine) return std::string(name);
  }
  // An identifier not in the table comes back as given.
  return std::string(machine);
}

std::string encodeString(std::string_view text) {
  // The Signature set leaves only the unreserved characters literal.
  return fnd::percentEncode(text, fnd::UrlAllowed::Signature);
}

std::optional<fnd::Date> dateFromString(std::string_view text, DateFormatStyle style) {
  // Uses the same pattern per style as stringFromDate, but passes no zone.
  return fnd::parseDate(text, dateFormatOfStyle(style));
}

}  // namespace QVCategory
