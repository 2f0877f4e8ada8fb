/*
 * Checks request input. parseJson rejects text nested deeper than maxDepth by scanning it before
 * parsing. JsonFields and FormFields read typed, bounded fields and keep only the first fault.
 * Once a fault is set, every later read returns nothing, so a handler can read all its fields and
 * then check a single fault.
 */
#include "Fields.h"

#include "Text.h"

#include <httplib.h>

namespace bexo::server {

std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  // Counts brackets outside strings; a backslash skips the next character so that an escaped quote
  // does not end the string. With maxDepth 2, "[[[1]]]" reaches 3 and gives none.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return std::nullopt;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // Parsing without exceptions yields a discarded value for bad text, including unbalanced
  // brackets that the scan let pass.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

JsonFields::JsonFields(const nlohmann::json& value, std::string_view what) : value_(value), what_(what) {
  // A non-object is a fault from the start, so every read on it returns nothing.
  if (!value.is_object()) fault_ = what_ + " is not an object";
}

void JsonFields::fail(const char* key, std::string_view why) {
  if (fault_.empty()) fault_ = what_ + " field \"" + std::string(key) + "\" " + std::string(why);
}

const nlohmann::json* JsonFields::find(const char* key, Need need) {
  if (!fault_.empty()) return nullptr;
  auto it = value_.find(key);
  if (it == value_.end()) {
    if (need == Need::Required) fail(key, "is missing");
    return nullptr;
  }
  return &*it;
}

std::optional<std::string> JsonFields::text(const char* key, std::size_t maxChars, Need need) {
  const nlohmann::json* field = find(key, need);
  if (!field) return std::nullopt;
  if (!field->is_string()) {
    fail(key, "is not a text");
    return std::nullopt;
  }
  const auto& text = field->get_ref<const std::string&>();
  if (validUtf8(text) != text) {
    fail(key, "is not valid UTF-8");
    return std::nullopt;
  }
  // Length is counted in UTF-8 characters, not bytes.
  if (utf8Length(text) > maxChars) {
    fail(key, "is longer than " + std::to_string(maxChars) + " characters");
    return std::nullopt;
  }
  return text;
}

std::optional<std::int64_t> JsonFields::integer(const char* key, std::int64_t low, std::int64_t high, Need need,
                                                bool digitsToo) {
  const nlohmann::json* field = find(key, need);
  if (!field) return std::nullopt;
  std::optional<std::int64_t> value;
  bool inRange = true;
  if (field->is_number_unsigned()) {
    const auto n = field->get<std::uint64_t>();
    // Non-negative numbers are compared as unsigned, so a value such as 2^64-1 cannot wrap below
    // high; a negative high rejects them all as outside.
    inRange = high >= 0 && n <= static_cast<std::uint64_t>(high);
    if (inRange) value = static_cast<std::int64_t>(n);
  } else if (field->is_number_integer()) {
    value = field->get<std::int64_t>();
  } else if (digitsToo && field->is_string()) {
    const auto& text = field->get_ref<const std::string&>();
    if (isDigits(text)) {
      // 18 digits always fit an int64; a longer digit string is reported as outside the range, not
      // as the wrong type.
      inRange = text.size() <= 18;
      if (inRange) value = std::stoll(text);
    }
  }
  // No value while inRange is still true means the field had the wrong type.
  if (!value && inRange) {
    fail(key, digitsToo ? "is not a whole number or its digits" : "is not a whole number");
    return std::nullopt;
  }
  if (!value || *value < low || *value > high) {
    fail(key, "is outside " + std::to_string(low) + " to " + std::to_string(high));
    return std::nullopt;
  }
  return value;
}

bool JsonFields::onlyKnown(std::initializer_list<std::string_view> known) {
  if (!fault_.empty()) return false;
  for (const auto& [key, unused] : value_.items()) {
    bool listed = false;
    for (std::string_view k : known) listed = listed || k == key;
    if (!listed) {
      // The unknown key is cut to 64 bytes and passed through validUtf8 before it goes into the
      // message.
      fault_ = what_ + " has an unknown field \"" + validUtf8(key.substr(0, 64)) + "\"";
      return false;
    }
  }
  return true;
}

const std::string* FormFields::part(const char* name, bool asFile, std::size_t maxBytes, Need need) {
  if (!fault_.empty()) return nullptr;
  auto [first, last] = request_.files.equal_range(name);
  auto fail = [&](std::string_view why) {
    fault_ = std::string(name) + " " + std::string(why);
    return nullptr;
  };
  if (first == last) return need == Need::Required ? fail("missing") : nullptr;
  // A name sent twice is refused rather than picking one of the two.
  if (std::next(first) != last) return fail("given twice");
  const httplib::MultipartFormData& field = first->second;
  // A part sent with a filename is taken only where a file is asked for.
  if (!asFile && !field.filename.empty()) return fail("is a file, not a text");
  if (field.content.size() > maxBytes) return fail("is longer than " + std::to_string(maxBytes) + " bytes");
  return &field.content;
}

std::optional<std::string> FormFields::text(const char* name, std::size_t maxBytes, Need need) {
  const std::string* content = part(name, false, maxBytes, need);
  if (!content) return std::nullopt;
  return *content;
}

const std::string* FormFields::file(const char* name, std::size_t maxBytes) {
  return part(name, true, maxBytes, Need::Required);
}

}  // namespace bexo::server
