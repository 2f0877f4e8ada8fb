/*
 * Builds QVPkRules for both kinds of host: panel from a task model's met-target days, sport from
 * per-day records holding "dv". todayValue supplies a panel's task data. around marks number
 * characters in UTF-16 units for the attributed ranges.
 */
#include "Task/PK/QVPkRules.h"

#include "foundation/Text.h"

namespace {

// "<prefix><number><suffix>" with the number's characters marked.
QVPkValueText around(const std::string& prefix, const std::string& number, const std::string& suffix) {
  // Example: around("", "800", "步") gives start 0 and length 3.
  return {prefix + number + suffix, fnd::utf16Length(prefix), fnd::utf16Length(number)};
}

// A sport day's record under `date`, null without one.
const fnd::Json* dayRecord(const fnd::Json& stepsTaskDict, const std::string& date) {
  const fnd::Json* record = fnd::member(stepsTaskDict, date);
  // A record that is not an object counts as absent.
  return record && record->is_object() ? record : nullptr;
}

}  // namespace

QVPkRules QVPkRules::panel(const QVTaskUserModel& model, std::string title, std::optional<fnd::Json> taskData) {
  QVPkRules rules;
  rules.taskId = model.task_id;
  rules.title = std::move(title);
  // target_days of 2 or less is refused; 3 joins.
  if (model.target_days <= 2) rules.refusal = kPanelRefusal;
  rules.myValue = model.target_days;
  rules.myText = around("累计达标", std::to_string(model.target_days), "次");
  rules.taskData = std::move(taskData);
  rules.otherText = [](const std::string& data) { return around("累计达标", data, "次"); };
  return rules;
}

std::optional<fnd::Json> QVPkRules::todayValue(const std::vector<std::string>& timeArray,
                                               const std::map<std::string, int64_t>& taskDict) {
  // Only the front date is looked up; an empty list or a date missing from the map gives none.
  if (timeArray.empty()) return std::nullopt;
  auto it = taskDict.find(timeArray.front());
  if (it == taskDict.end()) return std::nullopt;
  return fnd::Json(it->second);
}

QVPkRules QVPkRules::sport(int taskId, const fnd::Json& stepsTaskDict, const std::vector<std::string>& mondayArray,
                           const std::string& today) {
  auto dvOf = [&](const std::string& date) {
    const fnd::Json* record = dayRecord(stepsTaskDict, date);
    // A missing record or "dv" counts as 0 for comparisons and join rules.
    return record ? fnd::intValue(*record, "dv") : 0;
  };
  const fnd::Json* todayRecord = dayRecord(stepsTaskDict, today);
  const fnd::Json* todayDv = todayRecord ? fnd::member(*todayRecord, "dv") : nullptr;
  // Today's value as received: text for the labels, the same value for the list request.
  const std::string dvText = todayDv ? fnd::textValue(*todayDv) : "0";

  QVPkRules rules;
  rules.taskId = taskId;
  rules.myValue = dvOf(today);
  // task_data is sent only when today's record holds a "dv".
  if (todayDv) rules.taskData = *todayDv;
  const std::string unit = taskId == kTaskIdWalkSteps ? "步" : "分钟";
  rules.myText = around("", dvText, unit);
  rules.otherText = [unit](const std::string& data) { return around("", data, unit); };
  switch (taskId) {
    case kTaskIdWalkSteps:
      if (rules.myValue < 500) rules.refusal = "至少要500步才可以参加哦～";
      break;
    case kTaskIdRunning:
      rules.title = "跑步竞技场";
      if (rules.myValue < 5) rules.refusal = "至少要跑步5分钟才可以参加哦～";
      // Running with an empty or non-object dictionary sends "0" as task data.
      if (stepsTaskDict.empty() || !stepsTaskDict.is_object()) rules.taskData = fnd::Json("0");
      break;
    case kTaskIdRiding:
      rules.title = "骑行竞技场";
      // Checks only the front Monday's record; an empty mondayArray never refuses riding.
      if (!mondayArray.empty() && dvOf(mondayArray.front()) < 30) rules.refusal = "本周骑行至少30分钟才可以参加哦～";
      break;
    // Other task ids get no title and no join rule.
    default:
      break;
  }
  return rules;
}
