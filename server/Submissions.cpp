#include "Submissions.h"

namespace bexo::server {

bool isRequestId(std::string_view id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

std::optional<Reply> recallSubmission(Db& db, std::int64_t userId, std::string_view requestId,
                                      std::string_view method, std::string_view path, std::int64_t now) {
  Stmt row = db.query(
      "SELECT http, content_type, body FROM submissions "
      "WHERE user_id = ? AND request_id = ? AND method = ? AND path = ? AND created >= ?",
      userId, requestId, method, path, now - kSubmissionLifetime);
  if (!row.step()) return std::nullopt;
  Reply reply;
  reply.http = static_cast<int>(row.i64(0));
  reply.contentType = row.text(1);
  reply.body = row.text(2);
  return reply;
}

void rememberSubmission(Db& db, std::int64_t userId, std::string_view requestId, std::string_view method,
                        std::string_view path, const Reply& reply, std::int64_t now) {
  db.query("DELETE FROM submissions WHERE created < ?", now - kSubmissionLifetime).run();
  db.query(
        "INSERT OR REPLACE INTO submissions (user_id, request_id, method, path, http, content_type, body, created) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        userId, requestId, method, path, static_cast<std::int64_t>(reply.http), reply.contentType, reply.body, now)
      .run();
}

}  // namespace bexo::server
