/*
 * Maps a target record from JSON by key through mapping(), where "target_reward" goes through its
 * setter. target_reward() builds its text from coin alone, so a coin of 10 gives "完成目标+10".
 */
#include "Task/Library/QVTaskTargetModel.h"

#include <nlohmann/json.hpp>

std::string QVTaskTargetModel::target_reward() const {
  // A number's own text: 5 reads "5", 2.5 reads "2.5".
  return "完成目标+" + fnd::textValue(fnd::Json(coin));
}

const fnd::Fields<QVTaskTargetModel>& QVTaskTargetModel::mapping() {
  using M = QVTaskTargetModel;
  static const fnd::Fields<M> fields{
      {"task_id", &M::task_id},
      {"coin", &M::coin},
      {"target_type_id", &M::target_type_id},
      {"target_id", &M::target_id},
      {"target_desc", &M::target_desc},
      {"target_unit", &M::target_unit},
      {"target_value", &M::target_value},
      {"target_reward", &M::setTarget_reward},
  };
  return fields;
}
