#pragma once
// Dynamic data (parameters, replies, user info) is nlohmann::json. The readers below are lenient the
// way the phone's text and number values are: they never throw, whatever the type.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

using Json = nlohmann::json;

// Number value of a JSON value: numbers truncate toward zero, texts read their leading decimal
// number ("12abc" → 12, "" → 0, "3000.7" → 3000), booleans 1/0, anything else 0.
int64_t intValue(const Json& v);
double doubleValue(const Json& v);
// true for a non-zero number, the texts "true"/"yes"/a non-zero number, and true itself.
bool boolValue(const Json& v);
// Text value: texts unchanged, integers as decimal digits (3000 → "3000"), other numbers in their
// shortest form (62.5 → "62.5"), booleans "1"/"0", null and missing "" , arrays and objects compact JSON.
std::string textValue(const Json& v);

// Same, reading member `key` of an object; a missing key or a non-object gives the empty value.
int64_t intValue(const Json& obj, std::string_view key);
double doubleValue(const Json& obj, std::string_view key);
bool boolValue(const Json& obj, std::string_view key);
std::string textValue(const Json& obj, std::string_view key);
// The member itself, or nullptr when absent (pointer into obj; valid while obj lives unchanged).
const Json* member(const Json& obj, std::string_view key);

// Parses JSON text; none for malformed input (never throws).
std::optional<Json> parseJson(std::string_view text);
// Compact JSON text (no spaces, no line breaks), UTF-8.
std::string compactJson(const Json& v);

}  // namespace fnd
