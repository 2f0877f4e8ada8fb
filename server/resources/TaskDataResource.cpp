// A joined task's page: its summary, day records, coins, quitting and the phone's steps.
//  - GET /rest/3.0/task/single/ {task_id}: {"task_name","html","is_doing"};
//  - GET /rest/3.0/task/data/ {task_id, target_id, days}: the day records of the last "days" China-time
//    days, today included ({} for 0); riding one record per week, keyed by its Monday. A task whose
//    source is a partner device shows that device's values, any other its own records;
//  - GET /rest/3.0/task/coin/ {task_id, target_id}: takes the coins of yesterday's met record (riding:
//    last week's), once; "target_id" is not checked (meals records carry the dinner flag there);
//  - PUT /rest/3.0/task/user/ {task_id, target_id}: quits the task with its reminders and source;
//    its records and claims stay, so rejoining cannot take a day's coins twice;
//  - POST /rest/3.0/task/step/data/ {task_id, target_id, is_full "1", steps}: walking only; each entry
//    is the phone's whole count of its day and replaces what that day held; a day after the server's
//    China-time today or a count above 300,000 refuses the whole upload;
//  - GET /rest/3.0/task/remote/data/ {task_id}: the last seven days of the task's partner device.
// Refusals (see Status.h): 450201 task, 450202 target id, 450204 not joined, 450206 coins taken,
// 450207 target not met, 450208 days, 450209 steps, 450210 a task without phone steps.
#include "Accounts.h"
#include "Fields.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace bexo::server {

namespace {


// A stride of 70 cm and 0.04 kcal a step, for every user.
constexpr double kKilometresPerStep = 0.0007;
constexpr double kKilocaloriesPerStep = 0.04;
constexpr std::size_t kMaxStepEntries = 62;
// Three steps a second for all of a day's 86,400 seconds, about the cadence of a runner, rounded
// up: more than the longest 24-hour runs take, so no walker's phone counts more.
constexpr std::int64_t kMaxDaySteps = 300000;
constexpr std::int64_t kRemoteDays = 7;
// The phone sends today's count or yesterday's; a week back leaves room for a phone whose clock or
// zone is off, and no phone ever sends older days.
constexpr std::int64_t kStepDaysBack = 7;

std::optional<Refusal> checkTargetParam(const Call& call) {
  if (tasks::parseId(call.param("target_id")) == 0) return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
  return std::nullopt;
}

// Where the task page's records come from: a partner device in use, else the task's own.
std::int64_t recordDevice(Db& db, std::int64_t userId, std::int64_t taskId) {
  std::int64_t source = tasks::sourceOf(db, userId, taskId);
  return source == tasks::kPhoneDevice ? 0 : source;
}

// The keys of the last `days` days, today first; riding the Mondays of their weeks.
std::vector<std::string> dayKeys(std::int64_t taskId, std::int64_t days, std::int64_t now) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (std::int64_t i = 0; i < days; ++i) {
    std::int64_t at = now - i * 86400;
    if (taskId != tasks::kRidingTask) {
      keys.push_back(tasks::chinaDay(at));
    } else if (seen.insert(tasks::chinaMonday(at)).second) {
      keys.push_back(tasks::chinaMonday(at));
    }
  }
  return keys;
}

Reply single(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto st = db.query("SELECT name FROM tasks WHERE id = ?", taskId);
    if (taskId == 0 || !st.step()) return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
    return nlohmann::json{{"task_name", st.text(0)},
                          {"html", call.origin + "/rest/3.0/task/intro/" + std::to_string(taskId) + "/"},
                          {"is_doing", tasks::joined(db, call.userId, taskId) ? 1 : 0}};
  }));
}

Reply data(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  const std::string& daysText = call.param("days");
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    if (auto refusal = checkTargetParam(call)) return *refusal;
    if (daysText.empty() || daysText.size() > 5 || !isDigits(daysText)) {
      return Refusal{status::kBadDayCount, "天数错误"};
    }
    return tasks::dayRecords(db, call.userId, taskId, recordDevice(db, call.userId, taskId),
                             dayKeys(taskId, std::stoll(daysText), now));
  }));
}

Reply claimCoins(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    std::string day = taskId == tasks::kRidingTask ? tasks::chinaMonday(now - 7 * 86400) : tasks::chinaDay(now - 86400);
    auto records = tasks::dayRecords(db, call.userId, taskId, recordDevice(db, call.userId, taskId), {day});
    if (!records.contains(day) || records[day]["a"] != "1") {
      return Refusal{status::kTargetNotMet, "未达标，不能领取奖励"};
    }
    if (records[day]["cg"] == 1) return Refusal{status::kCoinTaken, "奖励已经领取过了"};
    std::int64_t coin = records[day]["cn"];
    db.query("INSERT INTO coin_claims (user_id, task_id, day, coin, time) VALUES (?, ?, ?, ?, ?)", call.userId, taskId,
             day, coin, now)
        .run();
    db.query("UPDATE user_tasks SET coin = coin + ? WHERE user_id = ? AND task_id = ?", coin, call.userId, taskId)
        .run();
    // Named after the task, as the coins page lists it: "健走任务奖励".
    std::string reason = "任务奖励";
    if (auto name = db.query("SELECT name FROM tasks WHERE id = ?", taskId); name.step()) reason = name.text(0) + reason;
    addCoins(db, call.userId, coin, reason, now);
    return nlohmann::json{{"cn", coin}, {"total_coin", coinsOf(db, call.userId)}};
  }),
                "领取成功");
}

Reply quit(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    if (auto refusal = checkTargetParam(call)) return *refusal;
    for (const char* table : {"user_tasks", "task_sources", "reminders"}) {
      db.query(std::string("DELETE FROM ") + table + " WHERE user_id = ? AND task_id = ?", call.userId, taskId).run();
    }
    return nlohmann::json::object();
  }),
                "任务已终止");
}

struct StepEntry {
  std::string day;
  std::int64_t steps;
};

// A JSON array of one or more {"dt": a "yyyyMMdd" date, "steps": digits, "et": fourteen digits}.
std::optional<std::vector<StepEntry>> parseSteps(const std::string& text) {
  auto list = parseJson(text);
  if (!list || !list->is_array() || list->empty() || list->size() > kMaxStepEntries) return std::nullopt;
  std::vector<StepEntry> entries;
  for (const auto& e : *list) {
    JsonFields fields(e, "a step entry");
    auto dt = fields.text("dt", 8);
    auto steps = fields.integer("steps", 0, 999'999'999, Need::Required, true);
    auto et = fields.text("et", 14);
    if (!fields.ok() || !tasks::chinaNoon(*dt) || et->size() != 14 || !isDigits(*et)) return std::nullopt;
    entries.push_back({*dt, *steps});
  }
  return entries;
}

Reply uploadSteps(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  auto entries = call.param("is_full") == "1" ? parseSteps(call.param("steps")) : std::nullopt;
  const std::string today = tasks::chinaDay(ctx.now());
  const std::string oldest = tasks::chinaDay(ctx.now() - kStepDaysBack * 86400);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    if (auto refusal = checkTargetParam(call)) return *refusal;
    if (taskId != tasks::kWalkingTask) return Refusal{status::kNoPhoneSteps, "该任务不能上传手机步数"};
    if (!entries) return Refusal{status::kBadSteps, "步数数据格式错误"};
    for (const StepEntry& e : *entries) {
      if (e.day > today) return Refusal{status::kBadSteps, "不能上传未来日期的步数"};
      if (e.day < oldest) return Refusal{status::kBadSteps, "只能上传最近七天的步数"};
      if (e.steps > kMaxDaySteps) return Refusal{status::kBadSteps, "步数超出合理范围"};
    }
    for (const StepEntry& e : *entries) {
      db.query(
            "INSERT INTO task_days (user_id, task_id, day, target_id, dv, d, c) VALUES (?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (user_id, task_id, day) DO UPDATE SET dv = excluded.dv, d = excluded.d, c = excluded.c",
            call.userId, taskId, e.day, tasks::currentTarget(db, call.userId, taskId, e.day), e.steps,
            static_cast<double>(e.steps) * kKilometresPerStep, static_cast<double>(e.steps) * kKilocaloriesPerStep)
          .run();
    }
    return nlohmann::json::object();
  }),
                "上传成功");
}

Reply remoteData(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    std::int64_t device = recordDevice(db, call.userId, taskId);
    if (device == 0) return nlohmann::json::object();
    std::vector<std::string> days;
    for (std::int64_t i = 0; i < kRemoteDays; ++i) days.push_back(tasks::chinaDay(now - i * 86400));
    return tasks::dayRecords(db, call.userId, taskId, device, days);
  }));
}

}  // namespace

void addTaskDataResource(Router& router) {
  router.api("GET", "/rest/3.0/task/single/", Auth::User, single);
  router.api("GET", "/rest/3.0/task/data/", Auth::User, data);
  router.api("GET", "/rest/3.0/task/coin/", Auth::User, Access::Write, claimCoins);
  router.api("PUT", "/rest/3.0/task/user/", Auth::User, quit);
  router.api("POST", "/rest/3.0/task/step/data/", Auth::User, uploadSteps);
  router.api("GET", "/rest/3.0/task/remote/data/", Auth::User, remoteData);
}

}  // namespace bexo::server
