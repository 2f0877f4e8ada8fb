/*
 * Keeps one-time form tokens in the form_tokens table: issuing first deletes lapsed rows, then
 * inserts a fresh random token; using one tries to flip its used flag, and failing that looks up
 * the answer keepFormAnswer stored, so a repeat replays it.
 */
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

FormTokenUse useFormToken(Db& db, std::string_view token, std::int64_t userId, std::string_view purpose,
                          std::int64_t now) {
  if (token.empty()) return {};
  // Only a row still unused matches, so of two copies only one sees a change of 1.
  db.query("UPDATE form_tokens SET used = 1 WHERE token = ? AND user_id = ? AND purpose = ? AND created >= ? AND used = 0",
           token, userId, purpose, now - kFormTokenLifetime)
      .run();
  if (db.changes() == 1) return {FormTokenUse::Kind::First, {}};
  auto st = db.query(
      "SELECT answer FROM form_tokens WHERE token = ? AND user_id = ? AND purpose = ? AND created >= ? AND used = 1 "
      "AND answer IS NOT NULL",
      token, userId, purpose, now - kFormTokenLifetime);
  // A used token with no answer kept yet, or no matching row, reads as Refused.
  if (!st.step()) return {};
  return {FormTokenUse::Kind::Repeat, st.text(0)};
}

void keepFormAnswer(Db& db, std::string_view token, const std::string& answer) {
  db.query("UPDATE form_tokens SET answer = ? WHERE token = ?", answer, token).run();
}

}  // namespace bexo::server
