/*
 * Tests the JSON helpers. The tolerant readers intValue, doubleValue, boolValue, textValue and
 * member turn any value into a number, flag or text, with empty defaults. parseJson is a strict
 * parser that returns nothing on any malformed input. compactJson prints without whitespace. The
 * keyed reader forms look up a member first and treat missing keys or non-object holders as empty.
 */
#include "foundation/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using fnd::Json;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct IntValueCase {
  Json value;
  int64_t expected;
};

TEST(JsonReaders, IntValueReadsNumbersAndLeadingDigitsOfTexts) {
  // Text is read for a leading optional sign and digits after spaces, and stops at the first other
  // character, so "3000.7" gives 3000 and "1e3" gives 1. Floats are truncated toward zero. Values
  // outside the int64 range clamp to its ends. true is 1, and null, arrays and objects are 0.
  const std::vector<IntValueCase> cases = {
      {"3000", 3000},
      {3000, 3000},
      {3000.7, 3000},
      {-3000.7, -3000},
      {"3000.7", 3000},
      {"12abc", 12},
      {"", 0},
      {"abc", 0},
      {"  -42x", -42},
      {"+7", 7},
      {"-", 0},
      {"1e3", 1},
      {"99999999999999999999", kMax},
      {"-99999999999999999999", kMin},
      {"-9223372036854775808", kMin},
      {1e30, kMax},
      {-1e30, kMin},
      {std::numeric_limits<uint64_t>::max(), kMax},
      {true, 1},
      {false, 0},
      {nullptr, 0},
      {Json::array({1, 2}), 0},
      {Json::object({{"a", 1}}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fnd::intValue(c.value), c.expected) << c.value.dump();
}

TEST(JsonReaders, DoubleValueReadsLeadingDecimalNumbers) {
  // Unlike intValue, a decimal point and a complete exponent are read, so "1e3" is 1000, but "1e"
  // stops at 1. Hex, inf and nan are not read as numbers and give 0. Leading spaces are skipped.
  const std::vector<std::pair<Json, double>> cases = {
      {"62.5kg", 62.5}, {"-2.5", -2.5}, {".5", 0.5},  {"1e3", 1000},    {"1e", 1},  {"abc", 0},
      {"0x10", 0},      {"inf", 0},     {"nan", 0},   {"", 0},          {3000, 3000}, {62.5, 62.5},
      {true, 1},        {nullptr, 0},   {"  7.25 ", 7.25}, {"-.5e1", -5},
  };
  for (const auto& [value, expected] : cases) EXPECT_DOUBLE_EQ(fnd::doubleValue(value), expected) << value.dump();
}

TEST(JsonReaders, BoolValueLikeThePhone) {
  // Any non-zero number counts as true, including 0.1 and -2, and so does text such as "2" or
  // "0.5". "0", "no", "false", empty text, null and arrays give false.
  const std::vector<std::pair<Json, bool>> cases = {
      {true, true},   {false, false}, {1, true},      {0, false},     {0.1, true},   {-2, true},
      {"true", true}, {"YES", true},  {"yes", true},  {"1", true},    {"2", true},   {"0.5", true},
      {"0", false},   {"no", false},  {"false", false}, {"", false},  {nullptr, false}, {Json::array({1}), false},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(fnd::boolValue(value), expected) << value.dump();
}

TEST(JsonReaders, TextValueWritesNumbersWithoutNoise) {
  // Whole-valued doubles print without ".0", and 0.1 + 0.2 prints its shortest round-trip digits.
  // 1e15 stays in plain digits while 1e21 switches to an exponent. Booleans print as 1 or 0, null
  // as empty, and objects as compact JSON.
  const std::vector<std::pair<Json, std::string>> cases = {
      {3000, "3000"},
      {-5, "-5"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {62.5, "62.5"},
      {3000.0, "3000"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000"},
      {1e21, "1e+21"},
      {1e-7, "0.0000001"},
      {0.0, "0"},
      {true, "1"},
      {false, "0"},
      {nullptr, ""},
      {"健步走", "健步走"},
      {Json::object({{"a", 1}, {"b", "二"}}), R"({"a":1,"b":"二"})"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(fnd::textValue(value), expected) << value.dump();
}

TEST(JsonReaders, KeyedReadersGiveEmptyValuesForMissingKeysAndNonObjects) {
  Json obj = {{"coin", "120"}, {"rate", 62.5}, {"on", "YES"}, {"name", 3000}};
  EXPECT_EQ(fnd::intValue(obj, "coin"), 120);
  EXPECT_DOUBLE_EQ(fnd::doubleValue(obj, "rate"), 62.5);
  EXPECT_TRUE(fnd::boolValue(obj, "on"));
  EXPECT_EQ(fnd::textValue(obj, "name"), "3000");
  ASSERT_NE(fnd::member(obj, "coin"), nullptr);
  EXPECT_EQ(*fnd::member(obj, "coin"), "120");

  // Arrays, strings and null hold no members, so every keyed reader gives its empty value for
  // them.
  for (const Json& holder : {obj, Json::array({obj}), Json("coin"), Json()}) {
    EXPECT_EQ(fnd::intValue(holder, "missing"), 0);
    EXPECT_EQ(fnd::doubleValue(holder, "missing"), 0);
    EXPECT_FALSE(fnd::boolValue(holder, "missing"));
    EXPECT_EQ(fnd::textValue(holder, "missing"), "");
    EXPECT_EQ(fnd::member(holder, "missing"), nullptr);
  }
  // member does not look inside an array's elements, even when one of them has the key.
  EXPECT_EQ(fnd::member(Json::array({obj}), "coin"), nullptr);
}

TEST(JsonParse, ReadsValuesWithTheirKinds) {
  // The bytes before the opening brace are accepted and skipped. Positive integers are stored
  // unsigned, negatives and -0 as signed integers, and an integer too large for 64 bits as a
  // float. For a repeated key the last value wins.
  auto v = fnd::parseJson(
      "\xEF\xBB\xBF { \"n\": 3000, \"neg\": -3, \"zero\": -0, \"f\": 62.5, \"big\": 18446744073709551616,"
      " \"s\": \"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u4e2d\\ud83d\\ude00\", \"t\": true, \"no\": false,"
      " \"null\": null, \"arr\": [], \"obj\": {}, \"dup\": 1, \"dup\": 2 }\n");
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)["n"].is_number_unsigned());
  EXPECT_EQ((*v)["n"], 3000);
  EXPECT_TRUE((*v)["neg"].is_number_integer());
  EXPECT_EQ((*v)["neg"], -3);
  EXPECT_TRUE((*v)["zero"].is_number_integer());
  EXPECT_TRUE((*v)["f"].is_number_float());
  EXPECT_TRUE((*v)["big"].is_number_float());
  EXPECT_EQ((*v)["s"], "a\"\\/\b\f\n\r\t中😀");
  EXPECT_EQ((*v)["t"], true);
  EXPECT_EQ((*v)["no"], false);
  EXPECT_TRUE((*v)["null"].is_null());
  EXPECT_TRUE((*v)["arr"].is_array());
  EXPECT_TRUE((*v)["obj"].is_object());
  EXPECT_EQ((*v)["dup"], 2);
  // An escaped zero code point yields a one-byte string holding NUL rather than an empty string.
  EXPECT_EQ(fnd::parseJson("\"\\u0000\"")->get<std::string>(), std::string(1, '\0'));
  EXPECT_EQ(*fnd::parseJson(" 7 "), 7);
}

TEST(JsonParse, MalformedInputGivesNone) {
  // Rejected inputs include leading zeros, trailing commas, bare or partial literals, lone or
  // mismatched surrogate escapes, invalid UTF-8 bytes, numbers beyond the double range and
  // anything after the first complete value, even a single NUL.
  const std::vector<std::string> bad = {
      "",        " ",          "{",         "}",          "[1,]",        "[,1]",         "{\"a\":}",
      "{\"a\" 1}", "{a:1}",    "{\"a\":1,}", "01",         "-01",         "1.",           ".5",
      "+1",      "1e",         "1e+",       "-",          "tru",         "nul",          "True",
      "NaN",     "Infinity",   "\"abc",     "\"\\x\"",    "\"\\u12\"",   "\"\\ud800\"",  "\"\\udc00\"",
      "\"\\ud800\\u0041\"",    "\"a\x01\"", "\"\xff\"",   "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "[1] 2",
      "{}{}",    "[1 2]",      "'a'",       "1e400",      "-1e400",       std::string("[0]\0", 4),
  };
  for (const auto& text : bad) EXPECT_FALSE(fnd::parseJson(text)) << text;
}

TEST(JsonParse, DeepNestingIsRejectedNotACrash) {
  // 100000 brackets are rejected whether left open or closed, while 200 pairs parse, so a depth
  // limit falls somewhere in between.
  std::string deep(100000, '[');
  EXPECT_FALSE(fnd::parseJson(deep));
  deep += std::string(100000, ']');
  EXPECT_FALSE(fnd::parseJson(deep));
  std::string fine = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(fnd::parseJson(fine));
}

TEST(JsonCompact, NoSpacesNoLineBreaksUtf8AsIs) {
  auto v = fnd::parseJson("{ \"name\" : \"健步走\",\n \"list\" : [ 1 , 2.5 , \"\\u4e2d\" ], \"sub\": { } }");
  ASSERT_TRUE(v);
  // Keys come out in sorted order, so "list" precedes "name". Non-ASCII text is written as UTF-8
  // rather than as escapes.
  EXPECT_EQ(fnd::compactJson(*v), R"({"list":[1,2.5,"中"],"name":"健步走","sub":{}})");
  EXPECT_EQ(fnd::parseJson(fnd::compactJson(*v)), v);
}

TEST(JsonCompact, InvalidUtf8SetByHandIsReplacedNotThrown) {
  // This string holds a byte that is not valid UTF-8. Printing replaces that byte with the
  // replacement sequence instead of throwing.
  Json v = {{"bad", std::string("a\xff" "b")}};
  std::string text;
  EXPECT_NO_THROW(text = fnd::compactJson(v));
  EXPECT_EQ(text, "{\"bad\":\"a\xEF\xBF\xBD" "b\"}");
}

}  // namespace
