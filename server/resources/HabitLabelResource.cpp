// Habit labels of the first-run picker and the tasks they suggest:
//  - GET  /rest/3.0/task/label/: [{"lid","lcolor","lname"}];
//  - GET  /rest/3.0/task/label/tasks/ {labels "1,2"}: the labels' suggestions, each task once, in
//         label order: [{"task_id","target_id","target_type_id","target_desc"}];
//  - POST /rest/3.0/task/label/ {labels, target_ids}: keeps the labels and joins each target's task
//         with that target; a task already joined (or named twice) keeps its first target.
// Refusals (see Status.h): 450401 a label list empty, malformed or with an unknown label; 450202 a target list
// empty, malformed or with an unknown target. Nothing is joined then.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

namespace bexo::server {

namespace {


// Comma-separated ids; nullopt when empty or any part is not an id.
std::optional<std::vector<std::int64_t>> idList(std::string_view text) {
  std::vector<std::int64_t> ids;
  while (true) {
    std::size_t comma = text.find(',');
    std::int64_t id = tasks::parseId(text.substr(0, comma));
    if (id == 0) return std::nullopt;
    ids.push_back(id);
    if (comma == std::string_view::npos) return ids;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::vector<std::int64_t>> knownLabels(Db& db, const Call& call) {
  auto ids = idList(call.param("labels"));
  if (!ids) return std::nullopt;
  for (std::int64_t id : *ids) {
    if (!db.scalar(0, "SELECT COUNT(*) FROM habit_labels WHERE id = ?", id)) return std::nullopt;
  }
  return ids;
}

Reply labels(Call&, Context& ctx) {
  nlohmann::json result = ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    auto st = db.query("SELECT id, colour, name FROM habit_labels ORDER BY position, id");
    while (st.step()) list.push_back({{"lid", st.i64(0)}, {"lcolor", st.text(1)}, {"lname", st.text(2)}});
    return list;
  });
  return Reply::ok(result);
}

Reply suggestions(Call& call, Context& ctx) {
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto ids = knownLabels(db, call);
    if (!ids) return Refusal{status::kUnknownLabel, "标签不存在"};
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> seen;
    for (std::int64_t label : *ids) {
      auto st = db.query(
          "SELECT g.task_id, g.id, g.type_id, g.description FROM label_targets l JOIN targets g ON g.id = l.target_id "
          "WHERE l.label_id = ? ORDER BY l.position",
          label);
      while (st.step()) {
        if (std::find(seen.begin(), seen.end(), st.i64(0)) != seen.end()) continue;
        seen.push_back(st.i64(0));
        list.push_back({{"task_id", st.i64(0)},
                        {"target_id", st.i64(1)},
                        {"target_type_id", st.i64(2)},
                        {"target_desc", st.text(3)}});
      }
    }
    return list;
  }),
                "");
}

Reply getTasks(Call& call, Context& ctx) {
  std::string today = tasks::chinaDay(ctx.now());
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto labelIds = knownLabels(db, call);
    if (!labelIds) return Refusal{status::kUnknownLabel, "标签不存在"};
    auto targetIds = idList(call.param("target_ids"));
    if (!targetIds) return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
    for (std::int64_t id : *targetIds) {
      if (!db.scalar(0, "SELECT COUNT(*) FROM targets WHERE id = ?", id)) {
        return Refusal{status::kUnknownTarget, status::kUnknownTargetMsg};
      }
    }
    for (std::int64_t id : *labelIds) {
      db.query("INSERT OR IGNORE INTO user_labels (user_id, label_id) VALUES (?, ?)", call.userId, id).run();
    }
    for (std::int64_t id : *targetIds) {
      db.query(
            "INSERT OR IGNORE INTO user_tasks (user_id, task_id, target_id, joined_day, position) "
            "SELECT ?, task_id, id, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM user_tasks WHERE user_id = ?) "
            "FROM targets WHERE id = ?",
            call.userId, today, call.userId, id)
          .run();
      tasks::startWithPhoneSteps(db, call.userId, db.scalar(0, "SELECT task_id FROM targets WHERE id = ?", id));
    }
    return nlohmann::json::object();
  }),
                "领取成功");
}

}  // namespace

void addHabitLabelResource(Router& router) {
  router.api("GET", "/rest/3.0/task/label/", Auth::User, labels);
  router.api("GET", "/rest/3.0/task/label/tasks/", Auth::User, suggestions);
  router.api("POST", "/rest/3.0/task/label/", Auth::User, getTasks);
}

}  // namespace bexo::server
