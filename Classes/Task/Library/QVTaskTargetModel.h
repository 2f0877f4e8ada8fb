#pragma once
// A target as a record. No screen reads it; its reward text is always derived from the coins.
#include "foundation/Mapper.h"

#include <string>

class QVTaskTargetModel {
 public:
  double task_id = 0;
  double coin = 0;
  double target_type_id = 0;
  double target_id = 0;
  std::string target_desc;
  std::string target_unit;
  std::string target_value;

  // "完成目标+%@" filled with `coin`, whatever was stored.
  std::string target_reward() const;
  void setTarget_reward(std::string value) { storedReward_ = std::move(value); }

  static const fnd::Fields<QVTaskTargetModel>& mapping();

 private:
  std::string storedReward_;
};
