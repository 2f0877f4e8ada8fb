/*
 * Covers fnd::map, mapInto, mapArray and toJson. They move values between nlohmann JSON and
 * structs described by a static Fields table of key and member (or setter) pairs. Conversion is
 * lenient. Numeric text fills numbers and numbers fill text. Out-of-range values clamp. Values of
 * the wrong shape leave the member's default. Nested records, vectors and string-keyed maps are
 * converted element by element. A second key in an entry chooses between the JSON key and the
 * field name (KeyBy::name). Setter entries are written in only.
 */
#include "foundation/Mapper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using fnd::Json;

namespace {

struct Day {
  std::string a;
  // A Json member takes the value unchanged, so Day{"0", nullptr, 3} means "cg" was absent.
  Json cg;  // a number as it came, or null when absent
  double d = 0;
  bool operator==(const Day&) const = default;
  static const fnd::Fields<Day>& mapping() {
    static const fnd::Fields<Day> fields{{"a", &Day::a}, {"cg", &Day::cg}, {"d", &Day::d}};
    return fields;
  }
};

struct Base {
  int64_t id = 0;
};

// Task inherits id, and the entry &Task::id reaches that base member through the derived type.
struct Task : Base {
  int task_id = -1;
  std::string target_value = "none";
  double rate = 0;
  bool done = false;
  uint16_t small = 0;
  uint64_t big = 0;
  Json raw;
  Day today;
  std::vector<Day> history;
  std::vector<std::string> names;
  std::vector<int> counts;
  std::map<std::string, Day> byDate;
  std::string description;
  int setterCalls = 0;
  std::string total;
  // A setter entry receives the value converted to text, here 120 as "120", and is called only
  // when the key holds a non-null value.
  void setTotal_coin(const std::string& v) {
    ++setterCalls;
    total = v;
  }
  static const fnd::Fields<Task>& mapping() {
    static const fnd::Fields<Task> fields{
        {"id", &Task::id},
        {"task_id", &Task::task_id},
        {"target_value", &Task::target_value},
        {"rate", &Task::rate},
        {"done", &Task::done},
        {"small", &Task::small},
        {"big", &Task::big},
        {"raw", &Task::raw},
        {"today", &Task::today},
        {"history", &Task::history},
        {"names", &Task::names},
        {"counts", &Task::counts},
        {"byDate", &Task::byDate},
        {"description", "desc", &Task::description},
        {"total_coin", &Task::setTotal_coin},
    };
    return fields;
  }
};

struct IntMemberCase {
  Json value;
  int expected;
};

TEST(Mapper, IntMembersAcceptNumbersAndNumericTextsAlike) {
  // Worked cases: "12abc" reads its leading digits as 12. Fractions truncate toward zero (3000.7
  // to 3000, -3.9 to -3). Values beyond int clamp to INT_MAX or INT_MIN. Null, arrays and objects
  // keep the default -1.
  const std::vector<IntMemberCase> cases = {
      {"3000", 3000}, {3000, 3000},     {3000.7, 3000},    {"12abc", 12},  {"", 0},
      {true, 1},      {-3.9, -3},       {3000000000LL, INT_MAX}, {-3000000000LL, INT_MIN},
      {nullptr, -1},  {Json::array({1}), -1}, {Json::object(), -1},
  };
  for (const auto& c : cases) {
    Task t = fnd::map<Task>(Json{{"task_id", c.value}});
    EXPECT_EQ(t.task_id, c.expected) << c.value.dump();
  }
  EXPECT_EQ(fnd::map<Task>(Json::object()).task_id, -1);  // missing key keeps the default
}

TEST(Mapper, TextMembersAcceptNumbersAsTheirText) {
  // Numbers become their shortest text (62.5 as "62.5") and true becomes "1". Null and containers
  // leave the default "none".
  const std::vector<std::pair<Json, std::string>> cases = {
      {"10000", "10000"}, {3000, "3000"}, {62.5, "62.5"}, {true, "1"}, {"", ""},
      {nullptr, "none"},  {Json::array({"a"}), "none"}, {Json::object({{"a", 1}}), "none"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(fnd::map<Task>(Json{{"target_value", value}}).target_value, expected) << value.dump();
}

TEST(Mapper, OtherScalarKinds) {
  // The id arrives as text beyond double precision and still comes out exact. "YES" reads as true.
  // 70000 clamps to the uint16_t maximum 65535. Negative values for unsigned members give 0.
  Task t = fnd::map<Task>(Json{{"id", "9007199254740993"}, {"rate", "62.5"}, {"done", "YES"},
                               {"small", 70000}, {"big", 18446744073709551615ULL}});
  EXPECT_EQ(t.id, 9007199254740993LL);
  EXPECT_DOUBLE_EQ(t.rate, 62.5);
  EXPECT_TRUE(t.done);
  EXPECT_EQ(t.small, 65535);
  EXPECT_EQ(t.big, 18446744073709551615ULL);
  EXPECT_EQ(fnd::map<Task>(Json{{"small", -5}, {"big", -5}}).small, 0);
  EXPECT_EQ(fnd::map<Task>(Json{{"big", -5}}).big, 0u);
  EXPECT_EQ(fnd::map<Task>(Json{{"big", "42"}}).big, 42u);
}

TEST(Mapper, JsonMembersTakeTheValueAsItCame) {
  // Type is kept too: "3" stays text and 3 stays an integer.
  for (const Json& v : {Json(3), Json(62.5), Json("3"), Json(nullptr), Json::array({1, 2})}) {
    Task t = fnd::map<Task>(Json{{"raw", v}});
    EXPECT_EQ(t.raw, v);
    EXPECT_EQ(t.raw.type(), v.type());
  }
  EXPECT_TRUE(fnd::map<Task>(Json::object()).raw.is_null());
}

TEST(Mapper, NestedRecordsArraysAndDictionaries) {
  // The history array keeps every position; null and 7 become default Days. In names, null and an
  // object become "". In counts, 3.9 truncates to 3 and "x" gives 0. A non-object dictionary value
  // ("oops") becomes a default Day.
  auto json = fnd::parseJson(R"({
    "today": {"a": "1", "cg": 1, "d": "2.5"},
    "history": [{"a": "1"}, null, 7, {"a": 0, "d": 3}],
    "names": ["x", 3000, null, {"k": 1}],
    "counts": ["1", 2, 3.9, "x"],
    "byDate": {"20260101": {"a": "1", "cg": 1}, "20260102": "oops"}
  })");
  ASSERT_TRUE(json);
  Task t = fnd::map<Task>(*json);
  EXPECT_EQ(t.today, (Day{"1", 1, 2.5}));
  ASSERT_EQ(t.history.size(), 4u);  // positions kept; non-objects become default days
  EXPECT_EQ(t.history[0].a, "1");
  EXPECT_EQ(t.history[1], Day{});
  EXPECT_EQ(t.history[2], Day{});
  EXPECT_EQ(t.history[3], (Day{"0", nullptr, 3}));
  EXPECT_EQ(t.names, (std::vector<std::string>{"x", "3000", "", ""}));
  EXPECT_EQ(t.counts, (std::vector<int>{1, 2, 3, 0}));
  ASSERT_EQ(t.byDate.size(), 2u);
  EXPECT_EQ(t.byDate["20260101"], (Day{"1", 1, 0}));
  EXPECT_EQ(t.byDate["20260102"], Day{});
}

TEST(Mapper, WrongShapesLeaveDefaults) {
  // Each member expects one container shape. An array where a record is expected, an object where
  // a vector is expected, and so on, leaves the member as it was.
  Task t = fnd::map<Task>(Json{{"today", Json::array({1})}, {"history", Json::object({{"a", "1"}})},
                               {"names", "x"}, {"byDate", Json::array()}});
  EXPECT_EQ(t.today, Day{});
  EXPECT_TRUE(t.history.empty());
  EXPECT_TRUE(t.names.empty());
  EXPECT_TRUE(t.byDate.empty());
  // Not a dictionary at all.
  for (const Json& v : {Json::array({Json::object({{"task_id", 5}})}), Json("x"), Json(5), Json()})
    EXPECT_EQ(fnd::map<Task>(v).task_id, -1);
}

TEST(Mapper, MapArrayKeepsOrderAndPositions) {
  auto json = fnd::parseJson(R"([{"task_id": 3000}, "junk", {"task_id": "3001"}])");
  ASSERT_TRUE(json);
  // Junk elements become default Tasks at their index, so tasks[1] keeps task_id -1. A root that
  // is not an array gives an empty vector.
  auto tasks = fnd::mapArray<Task>(*json);
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0].task_id, 3000);
  EXPECT_EQ(tasks[1].task_id, -1);
  EXPECT_EQ(tasks[2].task_id, 3001);
  for (const Json& v : {Json::object({{"task_id", 1}}), Json("x"), Json()})
    EXPECT_TRUE(fnd::mapArray<Task>(v).empty());
}

TEST(Mapper, ReplacedKeysAndBaseMembers) {
  // With both keys present, the default mode reads only "desc"; KeyBy::name below reads only
  // "description".
  Task t = fnd::map<Task>(Json{{"desc", "每天"}, {"description", "ignored"}, {"id", 7}});
  EXPECT_EQ(t.description, "每天");
  EXPECT_EQ(t.id, 7);
  // By field name instead (archives).
  Task byName;
  fnd::mapInto(byName, Json{{"desc", "ignored"}, {"description", "名"}}, fnd::KeyBy::name);
  EXPECT_EQ(byName.description, "名");
}

TEST(Mapper, SettersRunOnlyWhenTheKeyBringsAValue) {
  EXPECT_EQ(fnd::map<Task>(Json::object()).setterCalls, 0);
  // A null value counts as absent, so the setter is not called.
  EXPECT_EQ(fnd::map<Task>(Json{{"total_coin", nullptr}}).setterCalls, 0);
  Task t = fnd::map<Task>(Json{{"total_coin", 120}});
  EXPECT_EQ(t.setterCalls, 1);
  EXPECT_EQ(t.total, "120");
}

TEST(Mapper, MapIntoKeepsFieldsTheDictionaryLacks) {
  // mapInto writes only the keys present and leaves other members, such as target_value here, as
  // they were.
  Task t;
  t.task_id = 5;
  t.target_value = "keep";
  fnd::mapInto(t, Json{{"task_id", 6}});
  EXPECT_EQ(t.task_id, 6);
  EXPECT_EQ(t.target_value, "keep");
}

TEST(Mapper, ToJsonWritesEveryFieldAndMapsBack) {
  Task t;
  t.id = 1;
  t.task_id = 3000;
  t.target_value = "10000";
  t.rate = 62.5;
  t.done = true;
  t.big = 18446744073709551615ULL;
  t.raw = Json::array({1});
  t.today = {"1", 2, 0.5};
  t.history = {{"0", nullptr, 1}};
  t.names = {"a", "b"};
  t.counts = {1, 2};
  t.byDate = {{"20260101", {"1", 1, 0}}};
  t.description = "每天";
  Json out;
  // By default the output is keyed by JSON key ("desc"); uint64 max and nested Days survive the
  // trip back through map.
  fnd::toJson(t, out);
  EXPECT_EQ(out["desc"], "每天");
  EXPECT_FALSE(out.contains("description"));
  EXPECT_FALSE(out.contains("total_coin"));  // setters are not written back
  EXPECT_EQ(out["task_id"], 3000);
  EXPECT_EQ(out["today"], (Json{{"a", "1"}, {"cg", 2}, {"d", 0.5}}));
  Task back = fnd::map<Task>(out);
  EXPECT_EQ(back.id, t.id);
  EXPECT_EQ(back.task_id, t.task_id);
  EXPECT_EQ(back.target_value, t.target_value);
  EXPECT_EQ(back.rate, t.rate);
  EXPECT_EQ(back.done, t.done);
  EXPECT_EQ(back.big, t.big);
  EXPECT_EQ(back.raw, t.raw);
  EXPECT_EQ(back.today, t.today);
  EXPECT_EQ(back.history, t.history);
  EXPECT_EQ(back.names, t.names);
  EXPECT_EQ(back.counts, t.counts);
  EXPECT_EQ(back.byDate, t.byDate);
  EXPECT_EQ(back.description, t.description);

  Json named;
  fnd::toJson(t, named, fnd::KeyBy::name);
  EXPECT_EQ(named["description"], "每天");
  EXPECT_FALSE(named.contains("desc"));
}

}  // namespace
