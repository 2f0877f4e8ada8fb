#include "Task/Home/QVRemindModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using fnd::Json;

namespace {

TEST(QVRemindModel, TimeDisplaysHourColonMinute) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"930", "9:30"}, {"0930", "09:30"}, {"2100", "21:00"}, {"000", "0:00"}, {"0000", "00:00"},
      // Shorter texts are minutes of hour 0, the way scheduling reads them.
      {"5", "0:05"}, {"05", "0:05"}, {"30", "0:30"}, {"", "0:00"},
      // Longer ones keep the rule: first two characters, a colon, the rest.
      {"21000", "21:000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    QVRemindModel remind;
    remind.setTime(c.stored);
    EXPECT_EQ(remind.time(), c.shown);
    EXPECT_EQ(remind.storedTime(), c.stored);
  }
}

TEST(QVRemindModel, DaysShowChosenWeekdaysEachFollowedByABlank) {
  struct Case {
    const char* mask;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"1111111", "周一 周二 周三 周四 周五 周六 周日 "},
      {"1010000", "周一 周三 "},
      {"0000011", "周六 周日 "},
      {"0000000", ""},
      {"", ""},
      {"001", "周三 "},            // a short mask names what it has
      {"000000111", "周日 "},      // past the seventh position nothing counts
      {"2a10000", "周三 "},        // only "1" is a chosen day here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    QVRemindModel remind;
    remind.days = c.mask;
    EXPECT_EQ(remind.daysChinese(), c.shown);
  }
}

TEST(QVRemindModel, MapsAServerReminderLeniently) {
  auto reminds = fnd::mapArray<QVRemindModel>(Json::parse(R"([
    {"task_id": "3000", "target_id": 12, "voice_id": -1, "days": "1111111", "path": "",
     "ct": 1736215200123, "msg": "该走路了", "time": 930, "status": 1, "daysChinese": "forged"},
    {"task_id": [1], "days": null, "time": {"h": 9}, "ct": "k2", "status": "0"},
    "not a reminder"
  ])"));
  ASSERT_EQ(reminds.size(), 3u);
  EXPECT_EQ(reminds[0].task_id, 3000);
  EXPECT_EQ(reminds[0].target_id, 12);
  EXPECT_EQ(reminds[0].voice_id, -1);
  EXPECT_EQ(reminds[0].ct, "1736215200123");
  EXPECT_EQ(reminds[0].msg, "该走路了");
  EXPECT_EQ(reminds[0].storedTime(), "930");
  EXPECT_EQ(reminds[0].time(), "9:30");
  EXPECT_EQ(reminds[0].status, "1");
  EXPECT_EQ(reminds[0].daysChinese(), "周一 周二 周三 周四 周五 周六 周日 ");
  EXPECT_EQ(reminds[1].task_id, 0);
  EXPECT_EQ(reminds[1].days, "");
  EXPECT_EQ(reminds[1].storedTime(), "");
  EXPECT_EQ(reminds[1].ct, "k2");
  EXPECT_EQ(reminds[2].ct, "");

  // Written back, the stored digits go out under "time".
  Json out;
  fnd::toJson(reminds[0], out);
  EXPECT_EQ(out["time"], "930");
}

}  // namespace
