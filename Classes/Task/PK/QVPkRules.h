#pragma once
// What a host hands the PK arena (QVPkHost) each time it is asked: the task, the join rule, the
// arena's title, my value and the texts of both value labels with the place of their number
// characters. The seven check-in panels share one rule set (days on which the target was met);
// the sport page compares today's result of walking, running or riding.
//
//   QVPkRules rules = QVPkRules::panel(eyeExerciseModel, QVPkRules::kTitleOffice,
//                                      QVPkRules::todayValue(timeArray, taskDict));
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Json.h"

// A value label's text and its number characters (UTF-16 units, as attributed ranges count).
struct QVPkValueText {
  std::string text;
  std::size_t start = 0, length = 0;
  bool operator==(const QVPkValueText&) const = default;
};

struct QVPkRules {
  int taskId = 0;
  std::optional<std::string> title;  // none: the card's own title stays
  std::string refusal;               // not empty: the join rule failed; shown, nothing opens
  int64_t myValue = 0;               // compared with the opponent's `data`
  QVPkValueText myText;
  std::optional<fnd::Json> taskData;  // the opponent list's "task_data"; none leaves it out
  // The opponent's text from its `data` as received.
  std::function<QVPkValueText(const std::string& data)> otherText;

  static constexpr const char* kTitleDiet = "饮食健康竞技场";    // meals, fruit, snacks
  static constexpr const char* kTitleOffice = "办公运动竞技场";  // eye, spine
  static constexpr const char* kTitleSleep = "睡眠竞技场";       // stay-up, sleep on time
  static constexpr const char* kPanelRefusal = "至少达标三次才可以参加哦～";

  // A check-in panel: joins with `target_days` above 2 and compares it.
  static QVPkRules panel(const QVTaskUserModel& model, std::string title, std::optional<fnd::Json> taskData);
  // A panel's task data: today's day value (the entry of `taskDict` under the first history date),
  // none without one. The meals panel sends `target_days` instead.
  static std::optional<fnd::Json> todayValue(const std::vector<std::string>& timeArray,
                                             const std::map<std::string, int64_t>& taskDict);
  // The sport page of task 3000, 3001 or 3004: `stepsTaskDict` maps "yyyyMMdd" to a day record
  // holding "dv"; `today` keys the record of the user's value: the device's date "yyyyMMdd", for
  // riding (one record a week) this week's Monday; `mondayArray` newest first.
  static QVPkRules sport(int taskId, const fnd::Json& stepsTaskDict, const std::vector<std::string>& mondayArray,
                         const std::string& today);
};
