// The PK arena of a joined task: three PKs a day per user and task (China-time days), opponents
// taken from the task's other users, the client's verdict recorded.
//  - GET /rest/3.0/task/pk/num/ {task_id}: {"limit","left"};
//  - GET /rest/3.0/task/pk/user/ {task_id[, task_data]}: kMaxOpponents of the task's other users
//    (all when fewer), drawn at random anew for each list, as {"uid","name","portrait","data"}; "data"
//    is decimal text: the met days of a check-in panel's task, today's value (riding: this week's) of
//    any other. Each one offered is remembered for the day; "task_data" does not change the choice;
//  - POST /rest/3.0/task/pk/ {task_id, pk_user, is_win}: records one PK; {"limit","left"} after it.
// Refusals (see Status.h), nothing changed: 450201 task, 450204 not joined, 500103 is_win not "0"/"1",
// 500102 pk_user not offered today, 500101 none left today.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <vector>

namespace bexo::server {

namespace {


constexpr std::int64_t kDailyLimit = 3;
constexpr std::size_t kMaxOpponents = 8;

nlohmann::json quota(Db& db, std::int64_t userId, std::int64_t taskId, const std::string& today) {
  std::int64_t used = db.scalar(0, "SELECT COUNT(*) FROM pk_results WHERE user_id = ? AND task_id = ? AND day = ?",
                                userId, taskId, today);
  return {{"limit", kDailyLimit}, {"left", std::max<std::int64_t>(0, kDailyLimit - used)}};
}

// What a user puts into a PK of the task.
std::int64_t pkValue(Db& db, std::int64_t userId, std::int64_t taskId, std::int64_t now) {
  std::string today = tasks::chinaDay(now);
  auto target = tasks::targetInfo(db, tasks::currentTarget(db, userId, taskId, today));
  if (target && tasks::isPanelType(target->type)) {
    return db.scalar(0, "SELECT target_days FROM user_tasks WHERE user_id = ? AND task_id = ?", userId, taskId);
  }
  std::string key = taskId == tasks::kRidingTask ? tasks::chinaMonday(now) : today;
  std::int64_t source = tasks::sourceOf(db, userId, taskId);
  auto records = tasks::dayRecords(db, userId, taskId, source == tasks::kPhoneDevice ? 0 : source, {key});
  return records.contains(key) ? records[key]["dv"].get<std::int64_t>() : 0;
}

Reply pkQuota(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::string today = tasks::chinaDay(ctx.now());
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    return quota(db, call.userId, taskId, today);
  }));
}

Reply pkOpponents(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t now = ctx.now();
  std::string today = tasks::chinaDay(now);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    struct Opponent {
      std::int64_t id;
      std::string name, portrait;
    };
    std::vector<Opponent> others;
    auto st = db.query(
        "SELECT u.id, u.user_name, u.portrait FROM user_tasks ut JOIN users u ON u.id = ut.user_id "
        "WHERE ut.task_id = ? AND ut.user_id <> ? ORDER BY u.id",
        taskId, call.userId);
    while (st.step()) others.push_back({st.i64(0), st.text(1), st.text(2)});
    // A blind pick: the first kMaxOpponents places of a random order (the app shows the first four).
    const std::size_t picked = std::min<std::size_t>(others.size(), kMaxOpponents);
    for (std::size_t i = 0; i < picked; ++i) std::swap(others[i], others[i + ctx.randomBelow(others.size() - i)]);
    others.resize(picked);
    nlohmann::json list = nlohmann::json::array();
    for (const Opponent& o : others) {
      db.query("INSERT OR IGNORE INTO pk_offers (user_id, task_id, day, opponent_id) VALUES (?, ?, ?, ?)", call.userId,
               taskId, today, o.id)
          .run();
      list.push_back({{"uid", o.id},
                      {"name", o.name},
                      {"portrait", o.portrait},
                      {"data", std::to_string(pkValue(db, o.id, taskId, now))}});
    }
    return list;
  }));
}

Reply pkResult(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t opponent = tasks::parseId(call.param("pk_user"));
  const std::string& isWin = call.param("is_win");
  std::int64_t now = ctx.now();
  std::string today = tasks::chinaDay(now);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    if (isWin != "0" && isWin != "1") return Refusal{status::kPkBadResult, "PK结果错误"};
    if (!db.scalar(0,
                   "SELECT COUNT(*) FROM pk_offers WHERE user_id = ? AND task_id = ? AND day = ? AND opponent_id = ?",
                   call.userId, taskId, today, opponent)) {
      return Refusal{status::kPkUnknownOpponent, "对手不存在"};
    }
    if (quota(db, call.userId, taskId, today)["left"] == 0) {
      return Refusal{status::kPkNoneLeft, "今日PK次数已用完，明天再来吧"};
    }
    db.query("INSERT INTO pk_results (user_id, task_id, day, opponent_id, is_win, time) VALUES (?, ?, ?, ?, ?, ?)",
             call.userId, taskId, today, opponent, isWin == "1" ? 1 : 0, now)
        .run();
    return quota(db, call.userId, taskId, today);
  }));
}

}  // namespace

void addPkResource(Router& router) {
  router.api("GET", "/rest/3.0/task/pk/num/", Auth::User, pkQuota);
  router.api("GET", "/rest/3.0/task/pk/user/", Auth::User, Access::Write, pkOpponents);  // keeps the offers
  router.api("POST", "/rest/3.0/task/pk/", Auth::User, pkResult);
}

}  // namespace bexo::server
