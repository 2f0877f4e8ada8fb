#include "FormTokens.h"

#include "Text.h"

namespace bexo::server {

std::string issueFormToken(Db& db, std::int64_t userId, std::string_view purpose, std::int64_t now) {
  db.query("DELETE FROM form_tokens WHERE created < ?", now - kFormTokenLifetime).run();
  std::string token = randomHex(16);
  db.query("INSERT INTO form_tokens (token, user_id, purpose, created) VALUES (?, ?, ?, ?)", token, userId, purpose,
           now)
      .run();
  return token;
}

bool consumeFormToken(Db& db, std::string_view token, std::int64_t userId, std::string_view purpose, std::int64_t now) {
  if (token.empty()) return false;
  db.query("DELETE FROM form_tokens WHERE token = ? AND user_id = ? AND purpose = ? AND created >= ?", token, userId,
           purpose, now - kFormTokenLifetime)
      .run();
  return db.changes() == 1;
}

}  // namespace bexo::server
