// Health-circle posts:
//  - GET /rest/3.0/message/detail/ {circle_id, message_id} → {"message": the post, "comments": the first
//    ten, oldest first, "praisers": every praiser, newest first};
//  - GET /rest/3.0/message/detail/less/ {circle_id, message_id} → {"comments", "praisers"} as above;
//  - POST /rest/3.0/message/ {circle_id, message, task_info, images[, from]} → {"mid","coin"}: coin 5 for
//    the user's first post through this route on a China-time day (added to the user's coins), else 0.
//    With "from" "1" the post is the photo check-in of each joined task in "task_info": fruit one more
//    on today's "dv", meals the meal whose window holds the server's time ([6:00, 9:00) "f",
//    [11:00, 13:00) "s", [17:00, 20:00) the dinner flag);
//  - DELETE /rest/3.0/message/ {circle_id, publisher_id, message_sequence, message_id}: the author only,
//    whatever "publisher_id" claims; its comments, praises and notices go with it.
// Refusals, nothing changed: 470101 unknown circle, 470102 unknown post or one of another circle,
// 470105 another user's post, 470110 a text over 2,000 characters, 470111 more than nine photos,
// 470112 a photo the image host does not hold, 400002 "task_info" not a JSON array of at most 20
// task records (a "tid" number or digits and a "tn" text of at most 32 characters, optionally a
// "tgid" and a "tgd" text of at most 64) or neither text nor photos. Invalid UTF-8 in the text is stored as U+FFFD.
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Accounts.h"
#include "Fields.h"
#include "Posts.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"
#include "Text.h"

namespace bexo::server {

namespace {


Reply detail(Call& call, Context& ctx, bool withPost) {
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto named = posts::namedPost(db, call);
    if (const auto* refusal = std::get_if<Refusal>(&named)) return *refusal;
    std::int64_t id = std::get<std::int64_t>(named);
    nlohmann::json result = {{"comments", posts::comments(db, id, 0, posts::kPageSize)},
                             {"praisers", posts::praisers(db, id, 0, -1)}};
    if (withPost) result["message"] = *posts::postRecord(db, id, call.userId);
    return result;
  }));
}

Reply removeMessage(Call& call, Context& ctx) {
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto named = posts::namedPost(db, call);
    if (const auto* refusal = std::get_if<Refusal>(&named)) return *refusal;
    std::int64_t id = std::get<std::int64_t>(named);
    if (db.scalar(0, "SELECT user_id FROM messages WHERE id = ?", id) != call.userId) {
      return Refusal{status::kOthersPost, "只能删除自己的动态"};
    }
    for (const char* sql : {"DELETE FROM comments WHERE message_id = ?", "DELETE FROM praises WHERE message_id = ?",
                            "DELETE FROM circle_notices WHERE message_id = ?", "DELETE FROM messages WHERE id = ?"}) {
      db.query(sql, id).run();
    }
    return nlohmann::json::object();
  }),
                       "删除成功");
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

// The post's task records as stored: each {"tid", "tn", "tgid", "tgd"} read with its types (ids as
// numbers or digits), other keys dropped; nothing when the text is not such a list.
std::optional<nlohmann::json> taskRecords(const std::string& text) {
  if (text.empty()) return nlohmann::json::array();
  auto list = parseJson(text);
  if (!list || !list->is_array() || list->size() > posts::kMaxTaskRecords) return std::nullopt;
  nlohmann::json records = nlohmann::json::array();
  for (const auto& record : *list) {
    JsonFields fields(record, "a task record");
    auto tid = fields.integer("tid", 1, posts::kMaxRecordId, Need::Required, true);
    auto tn = fields.text("tn", posts::kMaxTaskNameLength);
    auto tgid = fields.integer("tgid", 0, posts::kMaxRecordId, Need::Optional, true);
    auto tgd = fields.text("tgd", posts::kMaxTargetTextLength, Need::Optional);
    if (!fields.ok()) return std::nullopt;
    nlohmann::json kept = {{"tid", *tid}, {"tn", *tn}};
    if (tgid) kept["tgid"] = *tgid;
    if (tgd) kept["tgd"] = *tgd;
    records.push_back(std::move(kept));
  }
  return records;
}

// Counts the post as the photo check-in of the joined tasks it is tagged with.
void countPhotoCheckIns(Db& db, std::int64_t userId, const nlohmann::json& taskInfo, std::int64_t now) {
  std::string today = tasks::chinaDay(now);
  std::set<std::int64_t> seen;
  for (const auto& record : taskInfo) {
    std::int64_t taskId = record["tid"].get<std::int64_t>();
    if (!seen.insert(taskId).second || !tasks::joined(db, userId, taskId)) continue;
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

std::vector<std::string> splitPaths(const std::string& joined) {
  std::vector<std::string> paths;
  if (joined.empty()) return paths;
  std::size_t from = 0;
  while (true) {
    std::size_t comma = joined.find(',', from);
    paths.push_back(joined.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return paths;
    from = comma + 1;
  }
}

Reply publish(Call& call, Context& ctx) {
  const std::string content = validUtf8(call.param("message"));
  const std::string& images = call.param("images");
  const std::string& taskInfoText = call.param("task_info");
  auto circleId = posts::idParam(call, "circle_id");
  bool checkIn = call.param("from") == "1";
  const std::optional<nlohmann::json> records = taskRecords(taskInfoText);
  const nlohmann::json taskInfo = records.value_or(nlohmann::json::array());
  std::vector<std::string> photos = splitPaths(images);
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (!circleId || !posts::circleExists(db, *circleId)) return posts::kUnknownCircle;
    if (!records) return Refusal{status::kBadParameter, "任务信息格式错误"};
    if (utf8Length(content) > posts::kMaxPostLength) return Refusal{status::kPostTooLong, "动态内容不能超过2000字"};
    if (hasControlCharacters(content, true)) return Refusal{status::kBadParameter, "动态内容不能包含控制字符"};
    if (photos.size() > posts::kMaxPhotos) return Refusal{status::kTooManyPhotos, "最多只能上传9张图片"};
    for (const std::string& path : photos) {
      if (!db.scalar(0, "SELECT COUNT(*) FROM images WHERE path = ?", path)) {
        return Refusal{status::kUnknownPhoto, "图片不存在"};
      }
    }
    if (content.empty() && photos.empty()) return Refusal{status::kBadParameter, "发布内容不能为空"};
    db.query(
          "INSERT INTO messages (circle_id, user_id, content, images, task_info, time, from_check_in) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          *circleId, call.userId, content, images,
          taskInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), now, checkIn)
        .run();
    std::int64_t id = db.lastInsertId();
    if (checkIn) countPhotoCheckIns(db, call.userId, taskInfo, now);
    db.query("INSERT OR IGNORE INTO post_rewards (user_id, day, message_id) VALUES (?, ?, ?)", call.userId,
             tasks::chinaDay(now), id)
        .run();
    std::int64_t coin = 0;
    if (db.changes() == 1) {
      coin = posts::kDailyPostCoin;
      addCoins(db, call.userId, coin, "每日首次发布动态", now);
    }
    return nlohmann::json{{"mid", id}, {"coin", coin}};
  }),
                       "发布成功");
}

}  // namespace

void addMessageResource(Router& router) {
  router.api("GET", "/rest/3.0/message/detail/", Auth::User,
             [](Call& call, Context& ctx) { return detail(call, ctx, true); });
  router.api("GET", "/rest/3.0/message/detail/less/", Auth::User,
             [](Call& call, Context& ctx) { return detail(call, ctx, false); });
  router.api("POST", "/rest/3.0/message/", Auth::User, publish);
  router.api("DELETE", "/rest/3.0/message/", Auth::User, removeMessage);
}

}  // namespace bexo::server
