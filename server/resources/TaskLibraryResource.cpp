// The task library and joining:
//  - GET /rest/3.0/task/all/: {"groups": [{"gid","gname"}], "types": {gid: [{"tid","tname"}]},
//    "tasks": {tid: [{"task_id","task_name","icon","is_doing","is_new","html","remind_msg",
//    "remind_status","limit","default"}]}};
//  - GET /rest/3.0/task/target/ {task_id[, target_group_id]}: {"groups": [{"gid","gname"}],
//    "targets": {gid: [{"task_id","target_id","target_desc","coin","time","days"}]}}; a named
//    "target_group_id" must be the task's and comes first;
//  - POST /rest/3.0/task/user/ {task_id, target_id}: joins the task with that target, in force today;
//  - PUT /rest/3.0/task/target/ {task_id, new_target}: the new target is in force from tomorrow;
//  - GET /rest/3.0/task/intro/<id>/: a task's intro page (HTML, unsigned).
// Refusals (see Status.h): 450201 task, 450202 target or group, 450203 joined twice, 450204 not joined.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace bexo::server {

namespace {


// Id 0 is what parseId gives for a missing or malformed id, so it fails here without a query.
bool taskExists(Db& db, std::int64_t taskId) {
  return taskId != 0 && db.scalar(0, "SELECT COUNT(*) FROM tasks WHERE id = ?", taskId) != 0;
}

// True only when the target exists and belongs to this task, so a real target of another task is
// refused like an unknown one; id 0 fails at once.
bool targetOf(Db& db, std::int64_t targetId, std::int64_t taskId) {
  return targetId != 0 && db.scalar(0, "SELECT COUNT(*) FROM targets WHERE id = ? AND task_id = ?", targetId, taskId);
}

// Builds the whole library in one transaction from three separate queries; each level is keyed by
// its parent's id as a string, so the client joins groups, types and tasks by those keys.
Reply library(Call& call, Context& ctx) {
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    nlohmann::json groups = nlohmann::json::array();
    nlohmann::json types = nlohmann::json::object();
    nlohmann::json entries = nlohmann::json::object();
    auto g = db.query("SELECT id, name FROM task_groups ORDER BY position, id");
    while (g.step()) groups.push_back({{"gid", g.i64(0)}, {"gname", g.text(1)}});
    auto t = db.query("SELECT group_id, id, name FROM task_types ORDER BY position, id");
    while (t.step()) types[std::to_string(t.i64(0))].push_back({{"tid", t.i64(1)}, {"tname", t.text(2)}});
    auto k = db.query(
        "SELECT t.type_id, t.id, t.name, t.icon, t.is_new, t.remind_msg, t.default_target, "
        "EXISTS (SELECT 1 FROM user_tasks u WHERE u.user_id = ? AND u.task_id = t.id), "
        "EXISTS (SELECT 1 FROM reminders r WHERE r.user_id = ? AND r.task_id = t.id AND r.status = '1') "
        "FROM tasks t ORDER BY t.position, t.id",
        call.userId, call.userId);
    // is_doing and remind_status come from the two EXISTS columns, 1 or 0 for this user; limit is
    // always 0.
    while (k.step()) {
      entries[std::to_string(k.i64(0))].push_back({
          {"task_id", k.i64(1)},
          {"task_name", k.text(2)},
          {"icon", k.text(3)},
          {"is_doing", k.i64(7)},
          {"is_new", k.i64(4)},
          {"html", call.origin + "/rest/3.0/task/intro/" + std::to_string(k.i64(1)) + "/"},
          {"remind_msg", k.text(5)},
          {"remind_status", k.i64(8)},
          {"limit", 0},
          {"default", k.i64(6)},
      });
    }
    return nlohmann::json{{"groups", groups}, {"types", types}, {"tasks", entries}};
  });
  return Reply::ok(result);
}

Reply targetGroups(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  // Presence, not validity, decides: a target_group_id that is present but malformed parses to 0
  // and must still match a group of the task, while an absent one skips the check.
  bool oneGroup = call.has("target_group_id");
  std::int64_t groupId = tasks::parseId(call.param("target_group_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!taskExists(db, taskId)) return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
    if (oneGroup && !db.scalar(0, "SELECT COUNT(*) FROM target_groups WHERE id = ? AND task_id = ?", groupId, taskId)) {
      return Refusal{status::kUnknownTarget, "目标组不存在"};
    }
    nlohmann::json groups = nlohmann::json::array();
    nlohmann::json targets = nlohmann::json::object();
    // A page changing its target names its current group: that group leads, the others follow so
    // the user can move to another.
    auto g = db.query("SELECT id, name FROM target_groups WHERE task_id = ? ORDER BY id != ?, position, id", taskId,
                      oneGroup ? groupId : 0);
    while (g.step()) {
      groups.push_back({{"gid", g.i64(0)}, {"gname", g.text(1)}});
      // Every group starts with an empty list, so a group without targets still appears, and these
      // keys mark the groups the next loop may fill.
      targets[std::to_string(g.i64(0))] = nlohmann::json::array();
    }
    auto t = db.query(
        "SELECT group_id, id, description, coin, remind_time, days FROM targets WHERE task_id = ? "
        "ORDER BY position, id",
        taskId);
    while (t.step()) {
      std::string key = std::to_string(t.i64(0));
      // A target whose group is not one of this task's listed groups is left out rather than given
      // a new key.
      if (!targets.contains(key)) continue;
      targets[key].push_back({{"task_id", taskId},
                              {"target_id", t.i64(1)},
                              {"target_desc", t.text(2)},
                              {"coin", t.i64(3)},
                              {"time", t.text(4)},
                              {"days", t.text(5)}});
    }
    return nlohmann::json{{"groups", groups}, {"targets", targets}};
  }),
                "");
}

// Checks run task, then target, then duplicate, so a bad task id answers 450201 even when the
// target is also bad.
Reply join(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t targetId = tasks::parseId(call.param("target_id"));
  std::string today = tasks::chinaDay(ctx.now());
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!taskExists(db, taskId)) return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
    if (!targetOf(db, targetId, taskId)) return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
    if (db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ? AND task_id = ?", call.userId, taskId)) {
      return Refusal{status::kAlreadyJoined, "您已领取过该任务"};
    }
    // position is one more than the user's highest, or 1 for a first task, so a newly joined task
    // goes to the end of the home list, which orders by it.
    db.query(
          "INSERT INTO user_tasks (user_id, task_id, target_id, joined_day, position) "
          "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM user_tasks WHERE user_id = ?))",
          call.userId, taskId, targetId, today, call.userId)
        .run();
    tasks::startWithPhoneSteps(db, call.userId, taskId);
    return nlohmann::json::object();
  }),
                "领取成功");
}

// current is read with today's date, so a change already due counts as current, and the update
// writes it into target_id before setting the new pending one. E.g. target 4 with 7 due today,
// choosing 9: target_id 7, then 9 from tomorrow.
Reply changeTarget(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t targetId = tasks::parseId(call.param("new_target"));
  std::int64_t now = ctx.now();
  std::string today = tasks::chinaDay(now);
  std::string tomorrow = tasks::chinaDay(now + 86400);
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!taskExists(db, taskId)) return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
    std::int64_t current = tasks::currentTarget(db, call.userId, taskId, today);
    // currentTarget answers 0 when the user has no row for the task, which stands for not joined.
    if (current == 0) return Refusal{status::kNotJoined, status::kNotJoinedMsg};
    if (!targetOf(db, targetId, taskId)) return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
    // Today keeps the target in force; the chosen one (the same one cancels a pending change) counts from tomorrow.
    db.query(
          "UPDATE user_tasks SET target_id = ?, next_target_id = CASE WHEN ? = ? THEN NULL ELSE ? END, next_from = ? "
          "WHERE user_id = ? AND task_id = ?",
          current, targetId, current, targetId, tomorrow, call.userId, taskId)
        .run();
    return nlohmann::json::object();
  }),
                "重设成功，明天开始生效");
}

// A task id with no row gives the missing page; otherwise the reminder message becomes the card's
// single paragraph under the task's name and icon.
Reply introPage(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT name, remind_msg, icon FROM tasks WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    return htmlCardsPage(st.text(0), st.text(2), htmlCard("<p>" + htmlEscape(st.text(1)) + "</p>"));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

// POST /task/user/ joins here, while the same path's PUT, which quits, is registered by the task
// data resource.
void addTaskLibraryResource(Router& router) {
  router.api("GET", "/rest/3.0/task/all/", Auth::User, library);
  router.api("GET", "/rest/3.0/task/target/", Auth::User, targetGroups);
  router.api("PUT", "/rest/3.0/task/target/", Auth::User, changeTarget);
  router.api("POST", "/rest/3.0/task/user/", Auth::User, join);
  router.page("/rest/3.0/task/intro/{id}/", introPage);
}

}  // namespace bexo::server
