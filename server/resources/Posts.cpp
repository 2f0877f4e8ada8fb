/*
 * Helpers shared by the health-circle resources: they parse id and cursor parameters, check that
 * circles, users and posts exist, and turn rows of circles, messages, comments and praises into
 * the short-keyed JSON records the app reads, with times as China-time minute digits. feedPage
 * lists a page of ids, then builds each through postRecord; addNotice and noticeText store and
 * word the notices.
 */
#include "Posts.h"

#include "Accounts.h"
#include "Text.h"

namespace bexo::server::posts {

std::optional<std::int64_t> idParam(const Call& call, const std::string& key) {
  const std::string& text = call.param(key);
  // Eighteen digits keep stoll from overflowing: the largest, 999999999999999999, is below the
  // int64 maximum of about 9.22e18.
  if (text.empty() || text.size() > 18 || !isDigits(text)) return std::nullopt;
  return std::stoll(text);
}

std::variant<Refusal, std::int64_t> namedPost(Db& db, const Call& call) {
  auto circleId = idParam(call, "circle_id");
  // The circle is checked first, so a request with both ids wrong is refused as an unknown circle.
  if (!circleId || !circleExists(db, *circleId)) return kUnknownCircle;
  auto messageId = idParam(call, "message_id");
  if (!messageId ||
      !db.scalar(0, "SELECT COUNT(*) FROM messages WHERE id = ? AND circle_id = ?", *messageId, *circleId)) {
    return kUnknownPost;
  }
  return *messageId;
}

// Keeps the first twelve digits of chinaTimeDigits, the moment to the minute.
std::string minuteDigits(std::int64_t epochSeconds) { return chinaTimeDigits(epochSeconds).substr(0, 12); }

bool circleExists(Db& db, std::int64_t circleId) {
  return db.scalar(0, "SELECT COUNT(*) FROM circles WHERE id = ?", circleId) != 0;
}

bool userExists(Db& db, std::int64_t userId) {
  return db.scalar(0, "SELECT COUNT(*) FROM users WHERE id = ?", userId) != 0;
}

nlohmann::json circleRecord(Db& db, std::int64_t circleId) {
  auto circle = db.query("SELECT name, icon, initial FROM circles WHERE id = ?", circleId);
  // An unknown circle gives a null JSON value, not an object.
  if (!circle.step()) return nlohmann::json();
  nlohmann::json taskInfo = nlohmann::json::array();
  std::string tids;
  // The LEFT JOIN keeps a task whose default target has no row, its tgd then empty; tasks come by
  // position, then id.
  auto st = db.query(
      "SELECT t.id, t.name, t.default_target, COALESCE(g.description, '') FROM tasks t "
      "LEFT JOIN targets g ON g.id = t.default_target WHERE t.circle_id = ? ORDER BY t.position, t.id",
      circleId);
  while (st.step()) {
    // tids joins the task ids with commas, e.g. tasks 3, 7 and 12 give "3,7,12".
    if (!tids.empty()) tids += ',';
    tids += std::to_string(st.i64(0));
    taskInfo.push_back({{"tid", st.i64(0)}, {"tn", st.text(1)}, {"tgid", st.i64(2)}, {"tgd", st.text(3)}});
  }
  return {{"cn", circle.text(0)},       {"tids", tids},    {"image", circle.text(1)},
          {"cinitial", circle.text(2)}, {"cid", circleId}, {"ti", taskInfo}};
}

std::optional<nlohmann::json> postRecord(Db& db, std::int64_t id, std::int64_t viewer) {
  auto post = db.query(
      "SELECT m.id, m.circle_id, m.user_id, m.content, m.images, m.task_info, m.time, u.user_name, u.portrait, "
      "u.sex, (SELECT COUNT(*) FROM comments c WHERE c.message_id = m.id), "
      "(SELECT COUNT(*) FROM praises p WHERE p.message_id = m.id), "
      "EXISTS (SELECT 1 FROM praises p WHERE p.message_id = m.id AND p.user_id = ?) "
      "FROM messages m JOIN users u ON u.id = m.user_id WHERE m.id = ?",
      viewer, id);
  // The JOIN on users also leaves out a message whose author has no row.
  if (!post.step()) return std::nullopt;
  // Parsed without exceptions: text that is not JSON becomes a discarded value, not an array, so
  // ti falls back to an empty array.
  nlohmann::json taskInfo = nlohmann::json::parse(post.text(5), nullptr, false);
  return nlohmann::json{
      {"pp", post.text(8)},
      {"pn", post.text(7)},
      {"pt", minuteDigits(post.i64(6))},
      {"pid", post.i64(2)},
      {"m", post.text(3)},
      {"cid", post.i64(1)},
      {"psex", std::atoi(post.text(9).c_str())},
      {"cc", post.i64(10)},
      {"mseq", post.i64(6)},  // the feed's order is the posting time, ties broken by id
      {"hp", post.i64(12)},
      {"de", post.i64(2) == viewer ? 1 : 0},  // the viewer may delete it
      {"pc", post.i64(11)},
      {"i", post.text(4)},
      {"mid", post.i64(0)},
      {"ti", taskInfo.is_array() ? taskInfo : nlohmann::json::array()},
  };
}

nlohmann::json feedPage(Db& db, std::int64_t circleId, std::int64_t userId, const std::optional<Cursor>& after,
                        std::int64_t viewer) {
  // ?3 is whether a cursor was given, and ?2 = 0 lets every author through. With cursor (1000,
  // 42), a post at time 1000 shows only when its id is below 42, and every earlier post shows.
  auto st = db.query(
      "SELECT id FROM messages WHERE circle_id = ?1 AND (?2 = 0 OR user_id = ?2) "
      "AND (?3 = 0 OR time < ?4 OR (time = ?4 AND id < ?5)) ORDER BY time DESC, id DESC LIMIT ?6",
      circleId, userId, after.has_value(), after ? after->sequence : 0, after ? after->messageId : 0,
      static_cast<std::int64_t>(kPageSize));
  std::vector<std::int64_t> ids;
  while (st.step()) ids.push_back(st.i64(0));
  nlohmann::json page = nlohmann::json::array();
  // A post postRecord cannot build is skipped, so a page may hold fewer than kPageSize records.
  for (std::int64_t id : ids) {
    if (auto post = postRecord(db, id, viewer)) page.push_back(std::move(*post));
  }
  return page;
}

std::variant<Refusal, std::optional<Cursor>> cursorOf(const Call& call) {
  bool hasSequence = !call.param("message_sequence").empty(), hasId = !call.param("message_id").empty();
  if (!hasSequence && !hasId) return std::optional<Cursor>();
  auto sequence = idParam(call, "message_sequence");
  auto id = idParam(call, "message_id");
  // A half given alone fails here, since idParam refuses the empty one.
  if (!sequence || !id) return kBadPage;
  return std::optional<Cursor>(Cursor{*sequence, *id});
}

nlohmann::json comments(Db& db, std::int64_t messageId, std::int64_t offset, std::int64_t count) {
  nlohmann::json list = nlohmann::json::array();
  auto st = db.query(
      "SELECT c.id, c.user_id, c.content, c.time, u.user_name, u.portrait, u.sex, c.reply_to, "
      "COALESCE(r.user_name, '') FROM comments c JOIN users u ON u.id = c.user_id "
      "LEFT JOIN users r ON r.id = c.reply_to WHERE c.message_id = ? ORDER BY c.time, c.id LIMIT ? OFFSET ?",
      messageId, count, offset);
  while (st.step()) {
    // rid -1 gives an empty rn; otherwise rn is the target's name, empty through the COALESCE when
    // that user has no row.
    list.push_back({{"cid", st.i64(0)},
                    {"com", st.text(2)},
                    {"cerid", st.i64(1)},
                    {"cersex", std::atoi(st.text(6).c_str())},
                    {"cern", st.text(4)},
                    {"cerp", st.text(5)},
                    {"rid", st.i64(7)},
                    {"rn", st.i64(7) == -1 ? std::string() : st.text(8)},
                    {"ct", minuteDigits(st.i64(3))}});
  }
  return list;
}

nlohmann::json praisers(Db& db, std::int64_t messageId, std::int64_t offset, std::int64_t count) {
  nlohmann::json list = nlohmann::json::array();
  // Ties in time go by rowid, newest first; SQLite takes a negative LIMIT as no limit.
  auto st = db.query(
      "SELECT p.user_id, p.time, u.user_name, u.portrait, u.sex FROM praises p JOIN users u ON u.id = p.user_id "
      "WHERE p.message_id = ? ORDER BY p.time DESC, p.rowid DESC LIMIT ? OFFSET ?",
      messageId, count, offset);
  while (st.step()) {
    list.push_back({{"pern", st.text(2)},
                    {"perp", st.text(3)},
                    {"perid", st.i64(0)},
                    {"persex", std::atoi(st.text(4).c_str())},
                    {"pt", minuteDigits(st.i64(1))}});
  }
  return list;
}

void addNotice(Db& db, std::int64_t owner, std::int64_t messageId, std::int64_t actor, NoticeKind kind,
               std::int64_t commentId, std::int64_t now) {
  if (owner == actor) return;
  // The kind is stored as its enum number, 1 to 3.
  db.query(
        "INSERT INTO circle_notices (user_id, message_id, actor_id, kind, comment_id, time) VALUES (?, ?, ?, ?, ?, ?)",
        owner, messageId, actor, static_cast<std::int64_t>(kind), commentId, now)
      .run();
}

std::string_view noticeText(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::Praise:
      return "赞了你的动态";
    case NoticeKind::Comment:
      return "评论了你的动态";
    case NoticeKind::Reply:
      return "回复了你的评论";
  }
  // Reached only by a value outside the three kinds.
  return "";
}

}  // namespace bexo::server::posts
