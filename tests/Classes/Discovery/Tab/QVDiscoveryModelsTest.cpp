/*
 * Checks that the discovery models' JSON readers cope with fields of the wrong type.
 * QVDisInfosModel builds its date text from the leading ASCII digits of "t". QVDisTypeGroup reads
 * ids, flags and service records from strings, numbers and other types. Each case builds a small
 * JSON object, parses it with fromJson or arrayFromJson, and compares the fields that result.
 */
#include "Discovery/QVDiscoveryModels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

// A number, a digit string and a float all give the same date from their first eight digits:
// 201605201430 keeps 20160520 and reads "2016-05-20". Fewer digits show only what is there, so
// "2016052" gives "2016-05-2". Null, arrays, negatives and 1e300 give "".
TEST(QVDiscoveryModelsTest, ItemDateFromTheDigitsOfTBoundsChecked) {
  struct Case {
    json t;
    std::string date;
  };
  const std::vector<Case> cases = {
      {201605201430LL, "2016-05-20"},  // more digits follow the date
      {20160418, "2016-04-18"},
      {"201605201430", "2016-05-20"},
      {20160520.7, "2016-05-20"},
      {"2016", "2016"},  // a short t shows what it has
      {"201605", "2016-05"},
      {"2016052", "2016-05-2"},
      {"", ""},
      {"abcdefgh1430", ""},  // no leading digits: no date
      {"2016年05月", "2016"},  // only the leading ASCII digits count, so no character is cut
      {json(), ""},
      {json::array({2016}), ""},
      {-20160520, ""},
      {1e300, ""},
  };
  for (const auto& c : cases) {
    // Each case parses an object that has only "t", so the date depends on nothing else.
    auto m = QVDisInfosModel::fromJson({{"t", c.t}});
    EXPECT_EQ(m->dateText(), c.date) << c.t.dump();
  }
}

TEST(QVDiscoveryModelsTest, MistypedFieldsReadEmptyAndLinkPresenceIsKept) {
  // The string "12" reads as tid 12, an array for "tn" reads as empty text, and "open" as the
  // string "1" still counts as open.
  const json group = {{"tid", "12"},
                      {"tn", json::array()},
                      {"open", "1"},
                      {"ss", json::array({json{{"n", "有链接"}, {"u", ""}, {"mp", "phone"}},
                                          json{{"n", 42}, {"u", nullptr}, {"i", json::object()}},
                                          json{{"n", "无链接"}}, json("not a record"),
                                          json{{"u", 37}, {"ot", "x"}}})}};
  auto g = QVDisTypeGroup::fromJson(group);
  EXPECT_EQ(g->tid, 12);
  EXPECT_EQ(g->tn, "");
  EXPECT_TRUE(g->isOpen());
  ASSERT_EQ(g->ss.size(), 5u);
  EXPECT_TRUE(g->ss[0]->hasU);  // an empty text is still a link
  EXPECT_EQ(g->ss[0]->mp, "phone");
  EXPECT_FALSE(g->ss[1]->hasU);  // null is no link
  EXPECT_EQ(g->ss[1]->n, "42");
  EXPECT_EQ(g->ss[1]->i, "");
  EXPECT_FALSE(g->ss[2]->hasU);
  EXPECT_FALSE(g->ss[3]->hasU);  // a non-object keeps its place as an empty record
  EXPECT_TRUE(g->ss[4]->hasU);
  EXPECT_EQ(g->ss[4]->u, "37");
  EXPECT_EQ(g->ss[4]->ot, 0);

  // When "ss" is anything but an array, the group has no services rather than failing.
  for (const json& ss : {json(), json("x"), json(3), json::object()})
    EXPECT_TRUE(QVDisTypeGroup::fromJson({{"ss", ss}})->ss.empty()) << ss.dump();
  for (const json& a : {json(), json("x"), json::object()}) {
    EXPECT_TRUE(QVDisTypeGroup::arrayFromJson(a).empty());
    EXPECT_TRUE(QVDisInfosModel::arrayFromJson(a).empty());
    EXPECT_TRUE(QVDisType::arrayFromJson(a).empty());
  }
  // The number i reads as the text "1", the string coin as 7, a null c as empty text, and an
  // object t gives no date.
  auto item = QVDisInfosModel::fromJson({{"i", 1}, {"u", true}, {"c", nullptr}, {"coin", "7"}, {"t", json::object()}});
  EXPECT_EQ(item->i, "1");
  EXPECT_EQ(item->coin, 7);
  EXPECT_EQ(item->c, "");
  EXPECT_EQ(item->dateText(), "");
}
