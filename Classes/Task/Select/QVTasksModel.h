#pragma once
// A task the server suggests for the chosen habit labels (GET "/rest/3.0/task/label/tasks/").
// Choosing the row joins `task_id` with `target_id`.
#include <string>

#include "foundation/Mapper.h"

class QVTasksModel {
 public:
  int task_id = 0;
  int target_id = 0;
  int target_type_id = 0;
  std::string target_desc;

  static const fnd::Fields<QVTasksModel>& mapping();
};
