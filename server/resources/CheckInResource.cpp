// The tap check-in of the panels whose day is confirmed by one tap (sleep, staying up, snacks, eye
// and spine exercises).
//  - POST /rest/3.0/task/bool/data/ {task_id, target_id}: one more check-in on today's record (China
//    time) of a joined task, under the target in force; {"dv","a"} of the day after it. A day that
//    reaches its target adds one to the task's met days. A twice-a-day eye task takes one check-in
//    before 12:00 and one from 12:00 on.
// Refusals (see Status.h), nothing changed: 450201 task, 450202 target id missing or malformed,
// 450204 not joined, 450214 a target not in force, 450211 not a tap kind, 450213 a partner device
// is the source, 450301 the eye task's half day taken, 450212 the day's target already reached.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

namespace bexo::server {

namespace {


constexpr std::int64_t kNoon = 12 * 3600;

Reply checkIn(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t targetId = tasks::parseId(call.param("target_id"));
  std::int64_t now = ctx.now();
  std::string today = tasks::chinaDay(now);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (taskId == 0 || !db.scalar(0, "SELECT COUNT(*) FROM tasks WHERE id = ?", taskId)) {
      return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
    }
    if (!tasks::joined(db, call.userId, taskId)) return Refusal{status::kNotJoined, status::kNotJoinedMsg};
    if (targetId == 0) return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
    if (targetId != tasks::currentTarget(db, call.userId, taskId, today)) {
      return Refusal{status::kOtherTarget, "目标不符"};
    }
    auto target = tasks::targetInfo(db, targetId);
    if (!target || !tasks::isTapType(target->type)) return Refusal{status::kNoTapCheckIn, "该任务不能点击打卡"};
    std::int64_t source = tasks::sourceOf(db, call.userId, taskId);
    if (source != 0 && source != tasks::kPhoneDevice) return Refusal{status::kSourceIsDevice, "该任务的数据来自设备"};

    std::int64_t needed = tasks::checkInsNeeded(target->type, target->value);
    if (target->type == tasks::kEyeTargetType && needed == 2) {
      bool morning = tasks::chinaSecondOfDay(now) < kNoon;
      std::int64_t dayStart = now - tasks::chinaSecondOfDay(now);
      std::int64_t from = morning ? dayStart : dayStart + kNoon;
      std::int64_t to = morning ? dayStart + kNoon : dayStart + 86400;
      if (db.scalar(0, "SELECT COUNT(*) FROM check_ins WHERE user_id = ? AND task_id = ? AND time >= ? AND time < ?",
                    call.userId, taskId, from, to)) {
        return Refusal{status::kHalfDayDone, morning ? "上午已打卡，下午再来" : "下午已打卡，明天再来"};
      }
    }
    std::int64_t dv = db.scalar(0, "SELECT dv FROM task_days WHERE user_id = ? AND task_id = ? AND day = ?",
                                call.userId, taskId, today);
    if (dv >= needed) return Refusal{status::kCheckInsDone, "今日已完成打卡"};

    db.query("INSERT INTO check_ins (user_id, task_id, day, time) VALUES (?, ?, ?, ?)", call.userId, taskId, today, now)
        .run();
    tasks::recordCheckIn(db, call.userId, taskId, today, 1);
    return nlohmann::json{{"dv", dv + 1}, {"a", dv + 1 >= needed ? "1" : "0"}};
  }),
                "打卡成功");
}

}  // namespace

void addCheckInResource(Router& router) { router.api("POST", "/rest/3.0/task/bool/data/", Auth::User, checkIn); }

}  // namespace bexo::server
