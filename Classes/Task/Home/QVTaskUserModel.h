#pragma once
// One task the user has joined, as the task list reply gives it. Every field takes the reply key of
// its own name; the two info texts are derived from the counts on every read.
#include "foundation/Mapper.h"

#include <string>

inline constexpr int kTaskIdWalkSteps = 3000;
inline constexpr int kTaskIdRunning = 3001;
inline constexpr int kTaskIdRiding = 3004;  // counted by weeks

class QVTaskUserModel {
 public:
  int task_id = 0;
  int target_id = 0;
  int target_type_id = 0;  // 1003 to 1009 choose a check-in panel
  std::string target_desc;
  int template_id = 0;
  std::string target_value;
  std::string target_unit;
  int coin = 0;
  int last_days = 0;  // weeks for riding
  std::string uid;
  int target_days = 0;  // weeks for riding
  std::string task_name;
  std::string task_icon;  // below the image host
  std::string remind_msg;
  int remind_status = 0;
  int circle_id = 0;
  int target_group_id = 0;
  std::string time;  // default reminder time, hours and minutes
  std::string days;  // default reminder weekdays, Monday first
  int limit = 0;
  std::string period_id;

  // "已执行%d天，达成目标%d次" (riding: "周").
  std::string taskInfoStr() const;
  // "已执行%d天，累计奖励%d金币" (riding: "周").
  std::string taskTopInfoStr() const;

  static const fnd::Fields<QVTaskUserModel>& mapping();
};
