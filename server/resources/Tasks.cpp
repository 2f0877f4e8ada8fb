#include "Tasks.h"

#include "Accounts.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace bexo::server::tasks {

std::string chinaDay(std::int64_t epochSeconds) { return chinaTimeDigits(epochSeconds).substr(0, 8); }

std::int64_t parseId(std::string_view text) {
  if (text.empty() || text.size() > 9 || !isDigits(text)) return 0;
  return std::stoll(std::string(text));
}

Reply answer(const Outcome& outcome, std::string_view okMsg) {
  if (const auto* refusal = std::get_if<Refusal>(&outcome)) return Reply::envelope(refusal->status, refusal->msg);
  return Reply::ok(std::get<nlohmann::json>(outcome), okMsg);
}

std::int64_t signInCoin(std::int64_t run) {
  if (run < 1) run = 1;
  return run >= 7 ? 20 : 5 * ((run + 1) / 2);
}

namespace {

constexpr std::string_view kTargetInForce =
    "CASE WHEN next_target_id IS NOT NULL AND next_from <= ? THEN next_target_id ELSE target_id END";

}  // namespace

std::int64_t currentTarget(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view today) {
  return db.scalar(0, "SELECT " + std::string(kTargetInForce) + " FROM user_tasks WHERE user_id = ? AND task_id = ?",
                   today, userId, taskId);
}

nlohmann::json joinedTasks(Db& db, std::int64_t userId, std::string_view today) {
  nlohmann::json list = nlohmann::json::array();
  auto st = db.query("SELECT ut.task_id, " + std::string(kTargetInForce) +
                         ", ut.last_days, ut.target_days, ut.coin, t.name, t.icon, t.remind_msg, t.circle_id, "
                         "g.type_id, g.description, g.value, g.unit, g.group_id, g.remind_time, g.days, "
                         "EXISTS (SELECT 1 FROM reminders r WHERE r.user_id = ut.user_id AND r.task_id = ut.task_id "
                         "AND r.status = '1') "
                         "FROM user_tasks ut JOIN tasks t ON t.id = ut.task_id "
                         "JOIN targets g ON g.id = (" +
                         std::string(kTargetInForce) +
                         ") "
                         "WHERE ut.user_id = ? ORDER BY ut.position, ut.task_id",
                     today, today, userId);
  while (st.step()) {
    list.push_back({
        {"task_id", st.i64(0)},
        {"target_id", st.i64(1)},
        {"target_type_id", st.i64(9)},
        {"target_desc", st.text(10)},
        {"template_id", 0},
        {"target_value", st.text(11)},
        {"target_unit", st.text(12)},
        {"coin", st.i64(4)},
        {"last_days", st.i64(2)},
        {"uid", std::to_string(userId)},
        {"target_days", st.i64(3)},
        {"task_name", st.text(5)},
        {"task_icon", st.text(6)},
        {"remind_msg", st.text(7)},
        {"remind_status", st.i64(16)},
        {"circle_id", st.i64(8)},
        {"target_group_id", st.i64(13)},
        {"time", st.text(14)},
        {"days", st.text(15)},
        {"limit", 0},
        {"period_id", ""},
    });
  }
  return list;
}

nlohmann::json signState(Db& db, std::int64_t userId, std::int64_t now) {
  std::string today = chinaDay(now);
  std::int64_t yesterdayRun =
      db.scalar(0, "SELECT run FROM sign_ins WHERE user_id = ? AND day = ?", userId, chinaDay(now - 86400));
  auto st = db.query("SELECT run, coin FROM sign_ins WHERE user_id = ? AND day = ?", userId, today);
  bool signedIn = st.step();
  std::int64_t run = signedIn ? st.i64(0) : yesterdayRun;
  std::int64_t todayCoin = signedIn ? st.i64(1) : signInCoin(yesterdayRun + 1);
  std::int64_t nextCoin = signInCoin(signedIn ? run + 1 : yesterdayRun + 2);
  return {
      {"total_coin", coinsOf(db, userId)}, {"signin_coin", todayCoin},   {"next_coin", nextCoin}, {"signin_num", run},
      {"is_signin", signedIn ? 1 : 0},     {"invite_coin", kInviteCoin},
  };
}

}  // namespace bexo::server::tasks
