// Health-circle posts. This round serves one post with its comments, the page a circle-comment
// push opens; praise records do not exist yet, so "praisers" is empty.
#include "Accounts.h"
#include "Resources.h"
#include "Status.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>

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

}  // namespace

void addMessageResource(Router& router) { router.api("GET", "/rest/3.0/message/detail/", Auth::User, detail); }

}  // namespace bexo::server
