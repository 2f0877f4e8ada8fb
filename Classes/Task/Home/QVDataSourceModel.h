#pragma once
// One data source the user has bound to a task.
#include "foundation/Mapper.h"

#include <string>

inline constexpr int kDataSourcePhone = 1000000;  // the phone itself

class QVDataSourceModel {
 public:
  int did = 0;
  std::string name;
  int tid = 0;  // the task it serves

  static const fnd::Fields<QVDataSourceModel>& mapping();
};
