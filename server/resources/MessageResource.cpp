// Health-circle posts. This round serves one post with its comments, the page a circle-comment
// push opens (praise records do not exist yet, so "praisers" is empty), and publishing:
//  - POST /rest/3.0/message/ {circle_id, message, task_info, images[, from]}: stores the post;
//    {"mid","coin"} (coin 0: no publishing reward). With "from" "1" the post is the photo check-in
//    of each joined task in "task_info": fruit one more on today's "dv", meals the meal whose window
//    holds the server's time ([6:00, 9:00) "f", [11:00, 13:00) "s", [17:00, 20:00) the dinner flag).
// Refusals, nothing stored: 400002 circle id not digits, "task_info" not a JSON array of objects, or
// neither text nor images.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

namespace bexo::server {

namespace {

Reply detail(Call& call, Context& ctx) {
  const std::int64_t messageId = std::atoll(call.param("message_id").c_str());
  const std::int64_t circleId = std::atoll(call.param("circle_id").c_str());
  auto result = ctx.store.transact([&](Db& db) -> std::optional<nlohmann::json> {
    auto post = db.query(
        "SELECT m.id, m.circle_id, m.user_id, m.content, m.images, m.task_info, m.time, u.user_name, u.portrait, "
        "u.sex, (SELECT COUNT(*) FROM comments c WHERE c.message_id = m.id) "
        "FROM messages m JOIN users u ON u.id = m.user_id WHERE m.id = ? AND m.circle_id = ?",
        messageId, circleId);
    if (!post.step()) return std::nullopt;
    nlohmann::json taskInfo = nlohmann::json::parse(post.text(5), nullptr, false);
    nlohmann::json message = {
        {"mid", post.i64(0)},      {"cid", post.i64(1)},
        {"pid", post.i64(2)},      {"m", post.text(3)},
        {"i", post.text(4)},       {"ti", taskInfo.is_array() ? taskInfo : nlohmann::json::array()},
        {"pt", chinaTimeDigits(post.i64(6))},
        {"pn", post.text(7)},      {"pp", post.text(8)},
        {"psex", std::atoi(post.text(9).c_str())},
        {"cc", post.i64(10)},      {"pc", 0},
        {"hp", 0},                 {"mseq", post.i64(0)},
        {"de", 0},
    };
    nlohmann::json comments = nlohmann::json::array();
    auto rows = db.query(
        "SELECT c.id, c.user_id, c.content, c.time, u.user_name, u.portrait, u.sex FROM comments c "
        "JOIN users u ON u.id = c.user_id WHERE c.message_id = ? ORDER BY c.id",
        messageId);
    while (rows.step()) {
      comments.push_back({{"cid", rows.i64(0)},
                          {"cerid", rows.i64(1)},
                          {"com", rows.text(2)},
                          {"ct", chinaTimeDigits(rows.i64(3))},
                          {"cern", rows.text(4)},
                          {"cerp", rows.text(5)},
                          {"cersex", std::atoi(rows.text(6).c_str())},
                          {"rid", -1},
                          {"rn", ""}});
    }
    return nlohmann::json{{"message", message}, {"comments", comments}, {"praisers", nlohmann::json::array()}};
  });
  if (!result) return Reply::envelope(status::kBadParameter, "该动态不存在");
  return Reply::ok(*result);
}

// The meal whose window holds the China-time moment: its column in task_days, or none.
std::string_view mealAt(std::int64_t secondOfDay) {
  const struct {
    std::int64_t from, to;
    std::string_view column;
  } windows[] = {{6 * 3600, 9 * 3600, "f"}, {11 * 3600, 13 * 3600, "s"}, {17 * 3600, 20 * 3600, "dinner"}};
  for (const auto& w : windows) {
    if (secondOfDay >= w.from && secondOfDay < w.to) return w.column;
  }
  return {};
}

// A task id of a task-info record, sent as a number or as digits.
std::int64_t taskIdOf(const nlohmann::json& record) {
  auto tid = record.find("tid");
  if (tid == record.end()) return 0;
  if (tid->is_number_unsigned()) return tid->get<std::uint64_t>() < 1000000000u ? tid->get<std::int64_t>() : 0;
  if (tid->is_string()) return tasks::parseId(tid->get<std::string>());
  return 0;
}

// Counts the post as the photo check-in of the joined tasks it is tagged with.
void countPhotoCheckIns(Db& db, std::int64_t userId, const nlohmann::json& taskInfo, std::int64_t now) {
  std::string today = tasks::chinaDay(now);
  std::set<std::int64_t> seen;
  for (const auto& record : taskInfo) {
    std::int64_t taskId = taskIdOf(record);
    if (taskId == 0 || !seen.insert(taskId).second || !tasks::joined(db, userId, taskId)) continue;
    auto target = tasks::targetInfo(db, tasks::currentTarget(db, userId, taskId, today));
    if (!target) continue;
    if (target->type == tasks::kFruitTargetType) {
      tasks::recordCheckIn(db, userId, taskId, today, 1);
    } else if (target->type == tasks::kMealsTargetType) {
      std::string_view meal = mealAt(tasks::chinaSecondOfDay(now));
      if (!meal.empty()) tasks::recordCheckIn(db, userId, taskId, today, 0, meal);
    }
  }
}

Reply publish(Call& call, Context& ctx) {
  const std::string& circleText = call.param("circle_id");
  const std::string& content = call.param("message");
  const std::string& images = call.param("images");
  const std::string& taskInfoText = call.param("task_info");
  bool checkIn = call.param("from") == "1";
  if (circleText.empty() || circleText.size() > 9 || !isDigits(circleText)) {
    return Reply::envelope(status::kBadParameter, "圈子不存在");
  }
  nlohmann::json taskInfo = taskInfoText.empty() ? nlohmann::json::array()
                                                 : nlohmann::json::parse(taskInfoText, nullptr, false);
  bool recordsOnly = taskInfo.is_array();
  if (recordsOnly) {
    for (const auto& record : taskInfo) recordsOnly = recordsOnly && record.is_object();
  }
  if (!recordsOnly) return Reply::envelope(status::kBadParameter, "任务信息格式错误");
  if (content.empty() && images.empty()) return Reply::envelope(status::kBadParameter, "发布内容不能为空");
  std::int64_t now = ctx.now();
  std::int64_t messageId = ctx.store.transact([&](Db& db) {
    db.query(
          "INSERT INTO messages (circle_id, user_id, content, images, task_info, time, from_check_in) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          std::stoll(circleText), call.userId, content, images, taskInfo.dump(), now, checkIn)
        .run();
    std::int64_t id = db.lastInsertId();
    if (checkIn) countPhotoCheckIns(db, call.userId, taskInfo, now);
    return id;
  });
  return Reply::ok({{"mid", messageId}, {"coin", 0}}, "发布成功");
}

}  // namespace

void addMessageResource(Router& router) {
  router.api("GET", "/rest/3.0/message/detail/", Auth::User, detail);
  router.api("POST", "/rest/3.0/message/", Auth::User, publish);
}

}  // namespace bexo::server
