#pragma once
// The "result" of GET "/rest/3.0/task/user/": banners, the joined tasks in the order the home lists
// them, and the sign-in state. Mapping it stores the coin total (see QVTaskSign).
#include "Core/QVTopScrollView.h"
#include "Task/Home/QVTaskSign.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Mapper.h"

#include <vector>

class UserTasksReply {
 public:
  std::vector<QVTopScrollView> banners;
  std::vector<QVTaskUserModel> tasks;
  QVTaskSign sign;
  // "sign"."invite_coin": coins a friend's invitation earns; not part of the sign-in state.
  int invite_coin = 0;

  // Never fails: what the result lacks, or brings in an unusable kind, keeps its default.
  static UserTasksReply fromResult(const fnd::Json& result);

  static const fnd::Fields<UserTasksReply>& mapping();
};
