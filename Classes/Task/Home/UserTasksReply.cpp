/*
 * Maps the task-home result field by field, then reads "sign"."invite_coin" into its own field
 * next to the sign-in state.
 */
#include "Task/Home/UserTasksReply.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

UserTasksReply UserTasksReply::fromResult(const fnd::Json& result) {
  auto reply = fnd::map<UserTasksReply>(result);
  if (const fnd::Json* sign = fnd::member(result, "sign")) {
    if (const fnd::Json* invite = fnd::member(*sign, "invite_coin")) {
      // Only a non-null primitive is read, and it is clamped into int range: for example,
      // 5000000000 becomes INT32_MAX rather than wrapping.
      if (invite->is_primitive() && !invite->is_null())
        reply.invite_coin = static_cast<int>(std::clamp<int64_t>(fnd::intValue(*invite), INT32_MIN, INT32_MAX));
    }
  }
  return reply;
}

const fnd::Fields<UserTasksReply>& UserTasksReply::mapping() {
  using M = UserTasksReply;
  static const fnd::Fields<M> fields{
      {"banners", &M::banners},
      {"tasks", &M::tasks},
      {"sign", &M::sign},
  };
  return fields;
}
