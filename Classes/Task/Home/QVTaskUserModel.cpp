/*
 * Formats the two info lines of a joined task and maps every reply key to its field.
 */
#include "Task/Home/QVTaskUserModel.h"

#include <cstdio>

namespace {

// Writes into a 128-byte buffer; snprintf cuts longer text and always ends it with a terminator.
std::string format(const char* pattern, int a, int b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

}  // namespace

std::string QVTaskUserModel::taskInfoStr() const {
  // Riding (3004) counts in weeks, so last_days 4 and target_days 3 give "已执行4周，达成目标3次"; every
  // other task says 天.
  return format(task_id == kTaskIdRiding ? "已执行%d周，达成目标%d次" : "已执行%d天，达成目标%d次", last_days,
                target_days);
}

std::string QVTaskUserModel::taskTopInfoStr() const {
  return format(task_id == kTaskIdRiding ? "已执行%d周，累计奖励%d金币" : "已执行%d天，累计奖励%d金币", last_days,
                coin);
}

const fnd::Fields<QVTaskUserModel>& QVTaskUserModel::mapping() {
  using M = QVTaskUserModel;
  // The table is built once, on first use, and every call returns that same table.
  static const fnd::Fields<M> fields{
      {"task_id", &M::task_id},
      {"target_id", &M::target_id},
      {"target_type_id", &M::target_type_id},
      {"target_desc", &M::target_desc},
      {"template_id", &M::template_id},
      {"target_value", &M::target_value},
      {"target_unit", &M::target_unit},
      {"coin", &M::coin},
      {"last_days", &M::last_days},
      {"uid", &M::uid},
      {"target_days", &M::target_days},
      {"task_name", &M::task_name},
      {"task_icon", &M::task_icon},
      {"remind_msg", &M::remind_msg},
      {"remind_status", &M::remind_status},
      {"circle_id", &M::circle_id},
      {"target_group_id", &M::target_group_id},
      {"time", &M::time},
      {"days", &M::days},
      {"limit", &M::limit},
      {"period_id", &M::period_id},
  };
  return fields;
}
