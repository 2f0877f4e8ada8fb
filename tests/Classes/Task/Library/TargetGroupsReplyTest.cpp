/*
 * Checks how TargetGroupsReply::fromResult turns a loosely typed result object into ordered groups
 * and their target rows, and how QVTaskTargetModel derives its reward text. Groups keep the
 * reply's order, and each group's rows are found under its gid as text in targets. Ids, coins and
 * times given as numbers or texts all come out as text. The second test runs the two predicates
 * that decide what can be chosen over both well-formed and malformed results.
 */
#include "Task/Library/TargetGroupsReply.h"

#include "Task/Library/QVTaskTargetCell.h"
#include "Task/Library/QVTaskTargetModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using fnd::Json;

TEST(TargetGroupsReplyTest, ReadsGroupsInOrderAndTheirRowsByGid) {
  // gid 51 is text and 52 is a number, yet both find their rows. 53 has no key, and "99" maps to a
  // non-list that belongs to no group.
  const Json result = Json::parse(R"({
    "groups": [{"gid": 52, "gname": "挑战"}, {"gid": "51", "gname": "轻松"}, {"gid": 53, "gname": "无"}],
    "targets": {
      "51": [{"task_id": 3000, "target_id": 701, "target_desc": "走3000步", "coin": 5, "time": "0900", "days": "1010101"}],
      "52": [{"task_id": "3000", "target_id": "702", "target_desc": "走8000步", "coin": 2.5},
             {"task_id": 3000, "target_id": 703, "target_desc": "走10000步", "coin": 15, "time": 930, "days": "1111111"}],
      "99": "not a list"
    }})");
  const auto reply = TargetGroupsReply::fromResult(result);
  ASSERT_EQ(reply.groups.size(), 3u);
  EXPECT_EQ(reply.groups[0].gid, "52");
  EXPECT_EQ(reply.groups[1].gid, "51");
  EXPECT_EQ(reply.groups[1].gname, "轻松");

  // Index 0 is gid 52, the first group in reply order, not the lowest gid.
  const auto& hard = reply.targetsOfGroup(0);
  ASSERT_EQ(hard.size(), 2u);
  EXPECT_EQ(hard[0].task_id, "3000");
  EXPECT_EQ(hard[0].target_id, "702");
  // The coin 2.5 becomes the text "2.5", and the text "702" stays as it is.
  EXPECT_EQ(hard[0].coin, "2.5");
  EXPECT_FALSE(hard[0].time) << "no time: none, not an empty text";
  EXPECT_EQ(hard[1].time, "930");
  EXPECT_EQ(reply.targetsOfGroup(1).size(), 1u);
  EXPECT_TRUE(reply.targetsOfGroup(2).empty());
  // An index past the groups yields an empty list, not an error.
  EXPECT_TRUE(reply.targetsOfGroup(7).empty());
  ASSERT_TRUE(reply.firstTarget());
  EXPECT_EQ(reply.firstTarget()->target_id, "702") << "row 0 of the first group in reply order";
}

TEST(TargetGroupsReplyTest, WhatThereIsToChoose) {
  struct Case {
    std::string what;
    Json result;
    bool single, offers;
  };
  const Json oneRow = Json::array({{{"target_id", 1}}});
  const Json twoRows = Json::array({{{"target_id", 1}}, {{"target_id", 2}}});
  // single holds only when the reply has exactly one group with exactly one row. offers holds when
  // any listed group has rows. Any result that is not an object, or whose groups is not a list,
  // gives false for both.
  const std::vector<Case> cases = {
      {"one group, one row", {{"groups", {{{"gid", 1}}}}, {"targets", {{"1", oneRow}}}}, true, true},
      {"one group, two rows", {{"groups", {{{"gid", 1}}}}, {"targets", {{"1", twoRows}}}}, false, true},
      {"two groups of one row", {{"groups", {{{"gid", 1}}, {{"gid", 2}}}}, {"targets", {{"1", oneRow}, {"2", oneRow}}}}, false, true},
      {"second group only has rows", {{"groups", {{{"gid", 1}}, {{"gid", 2}}}}, {"targets", {{"2", oneRow}}}}, false, true},
      {"group without rows", {{"groups", {{{"gid", 1}}}}, {"targets", {{"1", Json::array()}}}}, false, false},
      {"rows of no group", {{"groups", Json::array()}, {"targets", {{"1", oneRow}}}}, false, false},
      {"groups not a list", {{"groups", "x"}, {"targets", {{"1", oneRow}}}}, false, false},
      {"not an object", Json::array({1, 2}), false, false},
      {"null", Json(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = TargetGroupsReply::fromResult(c.result);
    EXPECT_EQ(reply.hasSingleTarget(), c.single);
    EXPECT_EQ(reply.offersTargets(), c.offers);
  }
}

// Any target_reward in the input and any later setter call are ignored: the text is always rebuilt
// from coin, so coin 5 gives the suffix "+5" and coin 2.5 gives "+2.5".
TEST(QVTaskTargetModelTest, RewardIsAlwaysDerivedFromTheCoins) {
  QVTaskTargetModel model;
  fnd::mapInto(model, Json{{"coin", 5}, {"target_reward", "完成目标 +99"}, {"target_id", "602"}, {"target_desc", "每天2次"}});
  EXPECT_EQ(model.target_reward(), "完成目标+5");
  // The text "602" maps into the numeric target_id 602.
  EXPECT_EQ(model.target_id, 602);
  model.setTarget_reward("anything");
  model.coin = 2.5;
  EXPECT_EQ(model.target_reward(), "完成目标+2.5");
  // The sheets' row text has a blank before the plus sign; the record's has none.
  EXPECT_EQ(QVTaskTargetCell::rewardText("5"), "完成目标 +5");
}

}  // namespace
