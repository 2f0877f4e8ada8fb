/*
 * Checks how the task home's records are read from loosely typed JSON: the task-list reply with
 * its banners, tasks and sign state, the per-day task data, and small records built with fnd::map
 * and fnd::mapArray. Each test feeds values of the wrong kind and asserts on the converted fields.
 * Texts holding numbers become numbers, numbers become texts where a record keeps text, decimals
 * truncate into integer fields, and unusable kinds give zero or an empty text. Mapping a sign
 * state also writes its coin total into the standard user defaults, so several tests read
 * "total_coin" back after mapping.
 */
#include "Circle/Model/QVMineTaskInfo.h"
#include "Task/Home/QVDataSourceModel.h"
#include "Task/Home/QVQueryTaskData.h"
#include "Task/Home/QVTaskSign.h"
#include "Task/Home/QVTaskSignModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Home/QVUserStatusModel.h"
#include "Task/Home/TaskDataReply.h"
#include "Task/Home/UserTasksReply.h"
#include "TempHome.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using fnd::Json;

namespace {

// A task list the way the server sends it, with the loose types a real reply has: ids as texts,
// amounts as numbers where the record keeps texts, a banner that is not an object, and a task
// whose fields all came in the wrong kind.
const Json kTasksResult = Json::parse(R"({
  "banners": [
    {"i": "/banner/1.png", "u": "http://127.0.0.1:8360/web/banner/1"},
    "not a banner",
    {"i": "/banner/3.png"}
  ],
  "tasks": [
    {"task_id": "3000", "target_id": 12, "target_type_id": 1001, "target_desc": "每天10000步",
     "template_id": 7, "target_value": 10000, "target_unit": "步", "coin": "120", "last_days": 6,
     "uid": 42, "target_days": 4, "task_name": "走路", "task_icon": "/icon/walk.png",
     "remind_msg": "该走路了", "remind_status": "1", "circle_id": 5, "target_group_id": 2,
     "time": "2100", "days": "1111111", "limit": 1, "period_id": 3,
     "taskInfoStr": "forged", "unknown_key": [1, 2]},
    {"task_id": 3004, "last_days": 6.9, "target_days": 4, "coin": 120},
    {"task_id": [3000], "coin": {"n": 1}, "task_name": ["x"], "days": null, "target_id": true}
  ],
  "sign": {"total_coin": "3000", "signin_coin": 5, "next_coin": 2.5, "signin_num": "6",
           "is_signin": 0, "invite_coin": "20"}
})");

// Each test gets a fresh fixture whose only member is a TempHome, in place while the tests read
// and write "total_coin" in the user defaults.
class TaskRecordsTest : public ::testing::Test {
 protected:
  TempHome home;
};

TEST_F(TaskRecordsTest, TaskListReplyMapsLeniently) {
  // fromResult takes the reply's "result" object, not the envelope with status and msg, which is
  // why kTasksResult holds only banners, tasks and sign.
  auto reply = UserTasksReply::fromResult(kTasksResult);

  // Banners keep their positions: the text entry becomes an empty banner instead of being dropped,
  // and the third entry, which lacks "u", gets an empty link.
  ASSERT_EQ(reply.banners.size(), 3u);  // positions kept
  EXPECT_EQ(reply.banners[0].i, "/banner/1.png");
  EXPECT_EQ(reply.banners[0].u, "http://127.0.0.1:8360/web/banner/1");
  EXPECT_EQ(reply.banners[1].i, "");
  EXPECT_EQ(reply.banners[2].u, "");

  ASSERT_EQ(reply.tasks.size(), 3u);
  const auto& walk = reply.tasks[0];
  // The id arrives as the text "3000" and still equals kTaskIdWalkSteps, so text ids are read as
  // numbers.
  EXPECT_EQ(walk.task_id, kTaskIdWalkSteps);
  EXPECT_EQ(walk.target_id, 12);
  EXPECT_EQ(walk.target_type_id, 1001);
  EXPECT_EQ(walk.target_desc, "每天10000步");
  EXPECT_EQ(walk.template_id, 7);
  // Kinds cross both ways in this record. target_value 10000, uid 42 and period_id 3 are numbers
  // stored as texts, while coin "120" and remind_status "1" are texts read as numbers.
  EXPECT_EQ(walk.target_value, "10000");
  EXPECT_EQ(walk.target_unit, "步");
  EXPECT_EQ(walk.coin, 120);
  EXPECT_EQ(walk.last_days, 6);
  EXPECT_EQ(walk.uid, "42");
  EXPECT_EQ(walk.target_days, 4);
  EXPECT_EQ(walk.task_name, "走路");
  EXPECT_EQ(walk.task_icon, "/icon/walk.png");
  EXPECT_EQ(walk.remind_msg, "该走路了");
  EXPECT_EQ(walk.remind_status, 1);
  EXPECT_EQ(walk.circle_id, 5);
  EXPECT_EQ(walk.target_group_id, 2);
  EXPECT_EQ(walk.time, "2100");
  EXPECT_EQ(walk.days, "1111111");
  EXPECT_EQ(walk.limit, 1);
  EXPECT_EQ(walk.period_id, "3");
  // A text the reply carries under the derived name is never what the record says.
  EXPECT_EQ(walk.taskInfoStr(), "已执行6天，达成目标4次");

  // The second task carries only a few keys. Its id 3004 equals kTaskIdRiding, and last_days 6.9
  // lands in the integer field as 6.
  EXPECT_EQ(reply.tasks[1].task_id, kTaskIdRiding);
  EXPECT_EQ(reply.tasks[1].last_days, 6);  // decimals truncate

  // Arrays, objects and null in place of scalars read as 0 or an empty text, but a boolean is not
  // rejected: true gives target_id 1.
  const auto& wrong = reply.tasks[2];
  EXPECT_EQ(wrong.task_id, 0);
  EXPECT_EQ(wrong.coin, 0);
  EXPECT_EQ(wrong.task_name, "");
  EXPECT_EQ(wrong.days, "");
  EXPECT_EQ(wrong.target_id, 1);  // true reads as 1

  // "3000" and "6" become numbers and next_coin keeps its fraction, 2.5. invite_coin, sent inside
  // "sign", is read onto the reply itself as 20.
  EXPECT_DOUBLE_EQ(reply.sign.total_coin(), 3000);
  EXPECT_DOUBLE_EQ(reply.sign.signin_coin, 5);
  EXPECT_DOUBLE_EQ(reply.sign.next_coin, 2.5);
  EXPECT_EQ(reply.sign.signin_num, 6);
  EXPECT_EQ(reply.sign.is_signin, 0);
  EXPECT_EQ(reply.invite_coin, 20);
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("total_coin"), "3000");
}

// Six results that are not a usable task list: null, an array, a text, a number, an object whose
// members are of the wrong kind, and an object whose task entries are not objects.
TEST_F(TaskRecordsTest, ResultsOfTheWrongShapeGiveEmptyRecords) {
  const std::vector<Json> results = {
      Json(),
      Json::array({1, 2}),
      Json("text"),
      Json(3000),
      Json::object({{"banners", "x"}, {"tasks", Json::object()}, {"sign", Json::array()}}),
      Json::object({{"tasks", Json::array({Json(), 7, "t"})}, {"sign", {{"invite_coin", Json::array()}}}}),
  };
  for (const auto& result : results) {
    SCOPED_TRACE(result.dump());
    auto reply = UserTasksReply::fromResult(result);
    EXPECT_TRUE(reply.banners.empty());
    // The last case's three non-object entries may still come back as empty task records, so only
    // their ids are checked and not their count.
    for (const auto& task : reply.tasks) EXPECT_EQ(task.task_id, 0);
    EXPECT_EQ(reply.sign.is_signin, 0);
    EXPECT_EQ(reply.invite_coin, 0);
    // Object results are skipped here because TaskDataReply keeps every member whose value is an
    // object as a day record, and the last case's "sign" is such an object.
    if (!result.is_object()) {
      EXPECT_TRUE(TaskDataReply::fromResult(result).days.empty());
    }
  }
  // Nothing carried a coin total, so none was stored.
  EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey("total_coin"));
}

// Stored texts: 0, 3000 and the text "3000" all store plain digits, 12.5 keeps its fraction,
// 3000.0 drops the ".0", and true stores "1".
TEST_F(TaskRecordsTest, CoinTotalIsStoredAsItsDecimalText) {
  struct Case {
    Json total;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {0, "0"}, {3000, "3000"}, {"3000", "3000"}, {12.5, "12.5"}, {3000.0, "3000"}, {true, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total.dump());
    // Seeding "before" makes a case that writes nothing fail, instead of passing on a value left
    // by the previous case.
    fnd::UserDefaults::standard().setString("total_coin", "before");
    auto sign = fnd::map<QVTaskSign>({{"total_coin", c.total}});
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("total_coin"), c.stored);
    // The record's own total, turned back into text with textValue, matches the stored text.
    EXPECT_EQ(fnd::textValue(Json(sign.total_coin())), c.stored);
  }
  // A sign state without a total, or with one of an unusable kind, leaves the last total stored.
  for (const Json& sign : {Json::object({{"is_signin", 1}}), Json::object({{"total_coin", Json::array()}}),
                           Json::object({{"total_coin", nullptr}})}) {
    SCOPED_TRACE(sign.dump());
    fnd::UserDefaults::standard().setString("total_coin", "before");
    fnd::map<QVTaskSign>(sign);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("total_coin"), "before");
  }
}

// The texts are built from the counts. Task 3004 counts weeks (周) and every other id, 0 included,
// counts days (天). The extreme rows show the numbers printed unchanged: INT_MAX coins and negative
// values are not clamped.
TEST_F(TaskRecordsTest, InfoTextsCountDaysOrRidingWeeks) {
  struct Case {
    int task_id, last_days, target_days, coin;
    const char* info;
    const char* top;
  };
  const std::vector<Case> cases = {
      {3004, 6, 4, 120, "已执行6周，达成目标4次", "已执行6周，累计奖励120金币"},
      {3000, 6, 4, 120, "已执行6天，达成目标4次", "已执行6天，累计奖励120金币"},
      {3001, 0, 0, 0, "已执行0天，达成目标0次", "已执行0天，累计奖励0金币"},
      {1008, 365, 300, 2147483647, "已执行365天，达成目标300次", "已执行365天，累计奖励2147483647金币"},
      {0, -1, 2, -3, "已执行-1天，达成目标2次", "已执行-1天，累计奖励-3金币"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task_id);
    QVTaskUserModel task;
    task.task_id = c.task_id;
    task.last_days = c.last_days;
    task.target_days = c.target_days;
    task.coin = c.coin;
    EXPECT_EQ(task.taskInfoStr(), c.info);
    EXPECT_EQ(task.taskTopInfoStr(), c.top);
  }
  // The texts follow the counts as they change.
  auto task = fnd::map<QVTaskUserModel>({{"task_id", 3000}, {"last_days", 1}, {"target_days", 1}});
  // Changing last_days after mapping changes the next text, so taskInfoStr is computed on each
  // call from the current fields.
  task.last_days = 2;
  EXPECT_EQ(task.taskInfoStr(), "已执行2天，达成目标1次");
}

TEST_F(TaskRecordsTest, DayRecordsAreKeyedByDate) {
  // Day records are keyed by the result's member names. Members whose value is a text or null are
  // left out, so four members give two records.
  auto reply = TaskDataReply::fromResult(Json::parse(R"({
    "20260107": {"a": "1", "c": "123.456", "cg": 1, "cn": "10", "d": 3.25, "dv": "8000",
                 "rd": 5, "t": 12, "tid": 3000, "tv": 9},
    "20260106": {"a": 1, "cg": "0", "dv": [1], "t": {"x": 1}},
    "20260105": "no record",
    "20260104": null
  })"));
  EXPECT_EQ(reply.days.size(), 2u);

  const QVQueryTaskData* today = reply.day("20260107");
  ASSERT_TRUE(today);
  EXPECT_EQ(today->a, "1");
  // Texts holding numbers are parsed into the double fields, so "123.456" becomes 123.456. Only
  // "a" stays text, and it reads "1" both from the text and from the number 1.
  EXPECT_DOUBLE_EQ(today->c, 123.456);
  EXPECT_DOUBLE_EQ(today->cg, 1);
  EXPECT_DOUBLE_EQ(today->cn, 10);
  EXPECT_DOUBLE_EQ(today->d, 3.25);
  EXPECT_DOUBLE_EQ(today->dv, 8000);
  EXPECT_DOUBLE_EQ(today->rd, 5);
  EXPECT_DOUBLE_EQ(today->t, 12);
  EXPECT_DOUBLE_EQ(today->tid, 3000);
  EXPECT_DOUBLE_EQ(today->tv, 9);

  const QVQueryTaskData* yesterday = reply.day("20260106");
  ASSERT_TRUE(yesterday);
  EXPECT_EQ(yesterday->a, "1");
  // "0" reads as 0, while the array under "dv" and the object under "t" both fall back to 0.
  EXPECT_DOUBLE_EQ(yesterday->cg, 0);
  EXPECT_DOUBLE_EQ(yesterday->dv, 0);
  EXPECT_DOUBLE_EQ(yesterday->t, 0);

  EXPECT_EQ(reply.day("20260105"), nullptr);
  EXPECT_EQ(reply.day("20260104"), nullptr);
  // day() gives nullptr both for a member that was dropped and for a key the result never had.
  EXPECT_EQ(reply.day("20260101"), nullptr);
}

TEST_F(TaskRecordsTest, SmallRecordsMapTheirKeys) {
  auto signed_ = fnd::map<QVTaskSignModel>({{"signin_num", "7"}, {"coin", 15}, {"signin_day", 20260107}});
  EXPECT_EQ(signed_.signin_num, 7);
  EXPECT_EQ(signed_.coin, 15);
  EXPECT_EQ(signed_.signin_day, 20260107);

  // mapArray keeps one record per entry, so the bare 3 becomes an empty source with did 0. "77"
  // reads as 77, the name 5 as the text "5", and tid "3000" equals kTaskIdWalkSteps.
  auto sources = fnd::mapArray<QVDataSourceModel>(Json::parse(
      R"([{"did": 1000000, "name": "手机", "tid": "3000"}, {"did": "77", "name": 5}, 3])"));
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].did, kDataSourcePhone);
  EXPECT_EQ(sources[0].name, "手机");
  EXPECT_EQ(sources[0].tid, kTaskIdWalkSteps);
  EXPECT_EQ(sources[1].did, 77);
  EXPECT_EQ(sources[1].name, "5");
  EXPECT_EQ(sources[2].did, 0);

  // Integer fields take "1" as 1 and 2.0 as 2.
  auto status = fnd::map<QVUserStatusModel>({{"activity", "1"}, {"info", 1}, {"coin", 30}, {"aio", 2.0}});
  EXPECT_EQ(status.activity, 1);
  EXPECT_EQ(status.info, 1);
  EXPECT_EQ(status.coin, 30);
  EXPECT_EQ(status.aio, 2);

  // tid and tgid are doubles read from a text and from a number, while tgd keeps 10000 as the text
  // "10000".
  auto info = fnd::map<QVMineTaskInfo>({{"tid", "3000"}, {"tgid", 12}, {"tn", "走路"}, {"tgd", 10000}});
  EXPECT_DOUBLE_EQ(info.tid, 3000);
  EXPECT_DOUBLE_EQ(info.tgid, 12);
  EXPECT_EQ(info.tn, "走路");
  EXPECT_EQ(info.tgd, "10000");
}

}  // namespace
