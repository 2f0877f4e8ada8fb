#include "foundation/Json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace fnd {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return s.substr(i);
}

// Leading decimal integer of a text, the way the phone reads "12abc" as 12: optional sign, digits,
// anything after ignored; saturates instead of overflowing.
int64_t leadingInteger(std::string_view s) {
  s = trimLeft(s);
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Accumulate as a negative number so INT64_MIN itself fits.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < s.size() && isDigit(s[i]); ++i) {
    int digit = s[i] - '0';
    if (value < (kMin + digit) / 10) {
      value = kMin;
      while (i < s.size() && isDigit(s[i])) ++i;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

// The C locale, whatever the process set, for the rare numbers from_chars cannot represent.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Converts a syntactically valid decimal number; out-of-range values become ±inf or ±0 as strtod does.
double toDouble(const char* first, const char* last) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc()) return value;
  std::string copy(first, last);
  return strtod_l(copy.c_str(), nullptr, cLocale());
}

// Leading decimal number of a text ("62.5kg" → 62.5, "abc" → 0); no hexadecimal, inf or nan.
double leadingDouble(std::string_view s) {
  s = trimLeft(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digitsStart = i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  double value = toDouble(s.data() + digitsStart, s.data() + i);
  return s[0] == '-' ? -value : value;
}

int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);  // truncates toward zero
}

std::string formatDouble(double d) {
  char buf[64];
  double magnitude = std::fabs(d);
  // Plain digits for ordinary values, exponent form only for the very large and very small.
  auto format = (magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21)) ? std::chars_format::fixed
                                                                           : std::chars_format::general;
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, format);
  if (ec != std::errc()) return {};
  return std::string(buf, ptr);
}

// Nesting is bounded so a hostile reply cannot exhaust the stack when the value is walked or freed.
constexpr int kMaxDepth = 512;

// Also refuses a raw NUL, which valid JSON never holds and nlohmann's reader takes as the end.
bool plausibleJsonText(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\0') return false;
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

int64_t intValue(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer: return v.get_ref<const Json::number_integer_t&>();
    case Json::value_t::number_unsigned: {
      auto u = v.get_ref<const Json::number_unsigned_t&>();
      return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? std::numeric_limits<int64_t>::max()
                 : static_cast<int64_t>(u);
    }
    case Json::value_t::number_float: return clampToInt64(v.get_ref<const Json::number_float_t&>());
    case Json::value_t::string: return leadingInteger(v.get_ref<const std::string&>());
    case Json::value_t::boolean: return v.get_ref<const bool&>() ? 1 : 0;
    default: return 0;
  }
}

double doubleValue(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(v.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(v.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float: return v.get_ref<const Json::number_float_t&>();
    case Json::value_t::string: return leadingDouble(v.get_ref<const std::string&>());
    case Json::value_t::boolean: return v.get_ref<const bool&>() ? 1 : 0;
    default: return 0;
  }
}

bool boolValue(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean: return v.get_ref<const bool&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return doubleValue(v) != 0;
    case Json::value_t::string: {
      auto s = trimLeft(v.get_ref<const std::string&>());
      if (!s.empty() && (s[0] == 'y' || s[0] == 'Y' || s[0] == 't' || s[0] == 'T')) return true;
      return leadingDouble(s) != 0;
    }
    default: return false;
  }
}

std::string textValue(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return v.get_ref<const std::string&>();
    case Json::value_t::number_integer:
      return std::to_string(v.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float: return formatDouble(v.get_ref<const Json::number_float_t&>());
    case Json::value_t::boolean: return v.get_ref<const bool&>() ? "1" : "0";
    case Json::value_t::array:
    case Json::value_t::object: return compactJson(v);
    default: return {};
  }
}

const Json* member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto& o = obj.get_ref<const Json::object_t&>();
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

int64_t intValue(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m ? intValue(*m) : 0;
}

double doubleValue(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m ? doubleValue(*m) : 0;
}

bool boolValue(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m ? boolValue(*m) : false;
}

std::string textValue(const Json& obj, std::string_view key) {
  const Json* m = member(obj, key);
  return m ? textValue(*m) : std::string();
}

std::optional<Json> parseJson(std::string_view text) {
  if (!plausibleJsonText(text)) return std::nullopt;
  try {
    Json out = Json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
  } catch (const std::exception&) {  // allocation failure on absurd input
    return std::nullopt;
  }
}

std::string compactJson(const Json& v) {
  // Invalid UTF-8 put into a value by hand is replaced rather than thrown on.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace fnd
