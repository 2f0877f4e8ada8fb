// A user's weekly reminders, per joined task, under "/rest/3.0/task/user/remind/":
//  - GET    {task_id}: the task's reminders, oldest first, [{"task_id","target_id","voice_id","days",
//           "path","ct","msg","time","status"}]; "status" is "1" (on) or "0";
//  - POST   {task_id, target_id, voice_id, days, remind_time}: a new reminder, switched on, its "msg"
//           the task's reminder text; result the record with its new key "ct";
//  - PUT    the same and "ct": changes target, voice, days and time;
//  - PUT    "status/" {task_id, ct, status "0"/"1"}: switches it;
//  - DELETE {task_id, target_id, ct}.
// Refusals (see Status.h): 450201 task, 450202 target, 450204 task not joined, 450301 a sixth
// reminder, 450302 unknown key, 450303 another user's key, 450304 days, 450305 time, 450306 status.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace bexo::server {

namespace {


// A day pattern is exactly seven characters of '0' and '1' with at least one '1': "0000000" and
// "100000" are refused, "1000001" passes.
bool validDays(std::string_view days) {
  return days.size() == 7 && days.find_first_not_of("01") == std::string_view::npos &&
         days.find('1') != std::string_view::npos;
}

// Three or four digits: the hour (0-23) then a two-digit minute (00-59).
bool validTime(std::string_view time) {
  if ((time.size() != 3 && time.size() != 4) || !isDigits(time)) return false;
  // The last two digits are the minute and the rest is the hour, so "930" gives 9:30 and "1205"
  // gives 12:05. The isDigits check above means stoi always gets digits.
  int hour = std::stoi(std::string(time.substr(0, time.size() - 2)));
  int minute = std::stoi(std::string(time.substr(time.size() - 2)));
  return hour <= 23 && minute <= 59;
}

// Reads the columns in the order kRecordColumns selects them, so the two must change together.
// "path" is always empty. The statement must already be stepped onto a row.
nlohmann::json record(Stmt& st) {
  return {{"task_id", st.i64(0)}, {"target_id", st.i64(1)}, {"voice_id", st.i64(2)}, {"days", st.text(3)},
          {"path", ""},           {"ct", st.text(4)},       {"msg", st.text(5)},     {"time", st.text(6)},
          {"status", st.text(7)}};
}

constexpr std::string_view kRecordColumns = "SELECT task_id, target_id, voice_id, days, ct, msg, time, status";

// The step result is not checked. Callers pass only a ct that was just inserted or just passed
// checkKey in the same transaction.
nlohmann::json recordOf(Db& db, const std::string& ct) {
  auto st = db.query(std::string(kRecordColumns) + " FROM reminders WHERE ct = ?", ct);
  st.step();
  return record(st);
}

std::optional<Refusal> checkTask(Db& db, std::int64_t taskId) {
  // A task id of 0 is refused without querying the table.
  if (taskId == 0 || !db.scalar(0, "SELECT COUNT(*) FROM tasks WHERE id = ?", taskId)) {
    return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
  }
  return std::nullopt;
}

// The reminder named by "ct" must be the user's and belong to the task.
std::optional<Refusal> checkKey(Db& db, const Call& call, std::int64_t taskId) {
  const std::string& ct = call.param("ct");
  auto st = db.query("SELECT user_id, task_id FROM reminders WHERE ct = ?", ct);
  // An empty ct is refused even though the query is prepared first. A key that is missing or empty
  // gives kUnknownReminder.
  if (ct.empty() || !st.step()) return Refusal{status::kUnknownReminder, "提醒不存在"};
  // Ownership is checked before the task match. Another user's key gives kOthersReminder, while
  // the user's own key under a different task reads as unknown.
  if (st.i64(0) != call.userId) return Refusal{status::kOthersReminder, "不能修改他人的提醒"};
  if (st.i64(1) != taskId) return Refusal{status::kUnknownReminder, "提醒不存在"};
  return std::nullopt;
}

// What a create and a change both check: the task joined, the target its own, days and time.
std::optional<Refusal> checkSettings(Db& db, const Call& call, std::int64_t taskId) {
  // The order of the checks decides which refusal wins when several apply: task, joined, target,
  // days, then time.
  if (auto refusal = checkTask(db, taskId)) return refusal;
  if (!db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ? AND task_id = ?", call.userId, taskId)) {
    return Refusal{status::kNotJoined, status::kNotJoinedMsg};
  }
  std::int64_t targetId = tasks::parseId(call.param("target_id"));
  if (targetId == 0 || !db.scalar(0, "SELECT COUNT(*) FROM targets WHERE id = ? AND task_id = ?", targetId, taskId)) {
    return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
  }
  if (!validDays(call.param("days"))) return Refusal{status::kBadDays, "请设置正确的提醒日期"};
  if (!validTime(call.param("remind_time"))) return Refusal{status::kBadTime, "请设置正确的提醒时间"};
  return std::nullopt;
}

std::int64_t voiceOf(const Call& call) {
  const std::string& voice = call.param("voice_id");
  // A '-' followed by one to eight digits is read as a negative number, so "-5" gives -5.
  if (voice.size() > 1 && voice.size() < 10 && voice[0] == '-' && isDigits(voice.substr(1))) return std::stoll(voice);
  // Plain digits of up to nine characters are read as they are. An empty, longer or non-digit
  // value becomes -1, so "abc" and "1234567890" both give -1. The length limits keep stoll within
  // range.
  return voice.empty() || voice.size() > 9 || !isDigits(voice) ? -1 : std::stoll(voice);
}

Reply list(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    // Listing checks only that the task exists, not that the user joined it. A task with no
    // reminders gives an empty array.
    if (auto refusal = checkTask(db, taskId)) return *refusal;
    nlohmann::json rows = nlohmann::json::array();
    auto st = db.query(
        std::string(kRecordColumns) + " FROM reminders WHERE user_id = ? AND task_id = ? ORDER BY created, rowid",
        call.userId, taskId);
    while (st.step()) rows.push_back(record(st));
    return rows;
  }),
                "");
}

Reply create(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  // The time is read once, outside the transaction, so the key's time digits and "created" agree.
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkSettings(db, call, taskId)) return *refusal;
    // The count is taken before the insert, so a user never holds more than kMaxRemindersPerTask
    // reminders for one task.
    if (db.scalar(0, "SELECT COUNT(*) FROM reminders WHERE user_id = ? AND task_id = ?", call.userId, taskId) >=
        tasks::kMaxRemindersPerTask) {
      return Refusal{status::kReminderLimit, "提醒个数超出限制"};
    }
    std::string ct;
    // The key is the time digits plus four random digits. The loop redraws until no reminder has
    // that key, which allows up to 10000 keys from one time value.
    do {
      ct = chinaTimeDigits(now) + randomText(4, "0123456789");
    } while (db.scalar(0, "SELECT COUNT(*) FROM reminders WHERE ct = ?", ct));
    auto msg = db.query("SELECT remind_msg FROM tasks WHERE id = ?", taskId);
    // The step result is not checked because checkSettings has already confirmed the task row
    // exists.
    msg.step();
    db.query(
          "INSERT INTO reminders (ct, user_id, task_id, target_id, voice_id, days, time, status, msg, created) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, '1', ?, ?)",
          ct, call.userId, taskId, tasks::parseId(call.param("target_id")), voiceOf(call), call.param("days"),
          call.param("remind_time"), msg.text(0), now)
        .run();
    // The record is read back so the reply shows exactly what was stored, including its msg and
    // status '1'.
    return recordOf(db, ct);
  }),
                "保存成功");
}

Reply change(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkTask(db, taskId)) return *refusal;
    // checkKey requires the key's task to equal task_id, so a change can never move a reminder to
    // another task.
    if (auto refusal = checkKey(db, call, taskId)) return *refusal;
    if (auto refusal = checkSettings(db, call, taskId)) return *refusal;
    // Only target, voice, days and time change; status, msg and created keep their stored values.
    db.query("UPDATE reminders SET target_id = ?, voice_id = ?, days = ?, time = ? WHERE ct = ?",
             tasks::parseId(call.param("target_id")), voiceOf(call), call.param("days"), call.param("remind_time"),
             call.param("ct"))
        .run();
    return recordOf(db, call.param("ct"));
  }),
                "修改成功");
}

Reply switchOnOff(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  const std::string& status = call.param("status");
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkTask(db, taskId)) return *refusal;
    if (auto refusal = checkKey(db, call, taskId)) return *refusal;
    // The status value is checked after the key, so an unknown key is reported before a bad
    // status.
    if (status != "0" && status != "1") return Refusal{status::kBadReminderStatus, "提醒状态错误"};
    db.query("UPDATE reminders SET status = ? WHERE ct = ?", status, call.param("ct")).run();
    return recordOf(db, call.param("ct"));
  }),
                "操作成功");
}

Reply remove(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkTask(db, taskId)) return *refusal;
    if (auto refusal = checkKey(db, call, taskId)) return *refusal;
    // The delete matches on ct alone. Only the task and the key were checked before it.
    db.query("DELETE FROM reminders WHERE ct = ?", call.param("ct")).run();
    return nlohmann::json::object();
  }),
                "删除成功");
}

}  // namespace

void addReminderResource(Router& router) {
  // The same path serves four methods. The on/off switch has its own "status/" path under it.
  router.api("GET", "/rest/3.0/task/user/remind/", Auth::User, list);
  router.api("POST", "/rest/3.0/task/user/remind/", Auth::User, create);
  router.api("PUT", "/rest/3.0/task/user/remind/", Auth::User, change);
  router.api("DELETE", "/rest/3.0/task/user/remind/", Auth::User, remove);
  router.api("PUT", "/rest/3.0/task/user/remind/status/", Auth::User, switchOnOff);
}

}  // namespace bexo::server
