/*
 * Keeps user accounts in the database: sign-in tokens, new users with invite codes, the sign-in
 * reply record, coin balances with a ledger, nickname checks and China-time timestamps. issueToken
 * marks the user's earlier tokens superseded before inserting the new one, and lookupToken then
 * answers Superseded for those rows rather than Unknown. The coin and token functions each write
 * several rows in turn and share no state beyond the Db they are given.
 */
#include "Accounts.h"

#include "Text.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace bexo::server {

namespace {
// Thirty-two characters, without I, O, 0 or 1.
constexpr std::string_view kInviteAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
}

// userId is written only on Valid; for Unknown or Superseded the caller's variable keeps its old
// value. An empty token returns without a query.
TokenState lookupToken(Db& db, std::string_view token, std::int64_t& userId) {
  if (token.empty()) return TokenState::Unknown;
  auto st = db.query("SELECT user_id, superseded FROM tokens WHERE token = ?", token);
  if (!st.step()) return TokenState::Unknown;
  // Any nonzero superseded flag counts as superseded.
  if (st.i64(1) != 0) return TokenState::Superseded;
  userId = st.i64(0);
  return TokenState::Valid;
}

std::string issueToken(Db& db, std::int64_t userId, std::int64_t now) {
  // Superseding runs before the insert, so the new token is not caught by this update.
  db.query("UPDATE tokens SET superseded = 1 WHERE user_id = ? AND superseded = 0", userId).run();
  std::string token = randomHex(16);
  // With kSupersededTokensKept at 4, the following delete finds the fifth-newest superseded rowid
  // through OFFSET 4 and deletes it and every older one, so four remain. With four or fewer there
  // is no such row, the comparison with NULL matches nothing, and nothing is deleted.
  db.query("INSERT INTO tokens (token, user_id, created) VALUES (?, ?, ?)", token, userId, now).run();
  // Row ids grow with each insert: the user's superseded tokens by row id, oldest first.
  db.query(
        "DELETE FROM tokens WHERE user_id = ?1 AND superseded = 1 AND rowid <= "
        "(SELECT rowid FROM tokens WHERE user_id = ?1 AND superseded = 1 ORDER BY rowid DESC LIMIT 1 OFFSET ?2)",
        userId, kSupersededTokensKept)
      .run();
  return token;
}

std::int64_t insertUser(Db& db, std::int64_t now) {
  for (int attempt = 0;; ++attempt) {
    std::string code = randomText(6, kInviteAlphabet);
    // A taken code is retried only while attempt is below 20. On attempt 20 the insert goes ahead
    // even if the code is already in use.
    if (db.scalar(0, "SELECT COUNT(*) FROM users WHERE invite_code = ?", code) != 0 && attempt < 20) continue;
    // Only register_time and invite_code are given; the other columns take the table's defaults.
    db.query("INSERT INTO users (register_time, invite_code) VALUES (?, ?)", chinaTimeDigits(now), code).run();
    return db.lastInsertId();
  }
}

nlohmann::json accountRecord(Db& db, std::int64_t userId, std::string_view token, bool isNew) {
  auto st = db.query(
      "SELECT phone, sex, user_name, portrait, birthday, height, weight, coin, register_time, third_type, "
      "third_open_id, third_name, third_sex, third_portrait FROM users WHERE id = ?",
      userId);
  // An unknown id throws instead of returning an empty record.
  if (!st.step()) throw DbError("no user " + std::to_string(userId));
  nlohmann::json user = {
      {"token", std::string(token)},
      {"user_id", userId},
      {"is_new", isNew ? 1 : 0},
      {"coin", st.i64(7)},
      {"sex", st.text(1)},
      {"third_sex", st.text(12)},
      {"third_type", st.text(9)},
      {"phone", st.isNull(0) ? std::string("-1") : st.text(0)},
      {"third_name", st.text(11)},
      {"third_portrait", st.text(13)},
      {"weight", st.text(6)},
      {"register_time", st.text(8)},
      {"user_name", st.text(2)},
      {"portrait", st.text(3)},
      {"birthday", st.text(4)},
      {"height", st.text(5)},
      {"third_open_id", st.isNull(10) ? std::string() : st.text(10)},
  };
  return user;
}

void addCoins(Db& db, std::int64_t userId, std::int64_t coin, std::string_view reason, std::int64_t now) {
  // The balance update and the ledger row are two separate statements. The same signed amount goes
  // into both.
  db.query("UPDATE users SET coin = coin + ? WHERE id = ?", coin, userId).run();
  db.query("INSERT INTO coin_records (user_id, coin, reason, time) VALUES (?, ?, ?, ?)", userId, coin, reason, now)
      .run();
}

std::int64_t coinsOf(Db& db, std::int64_t userId) {
  return db.scalar(0, "SELECT coin FROM users WHERE id = ?", userId);
}

std::string_view nicknameRefusal(std::string_view name) {
  constexpr std::size_t kNicknameUnits = 16;
  // The checks run in this order, and the first one that fails gives the answer. An empty
  // string_view means the name is accepted.
  if (trimmed(name).empty()) return "请填写昵称";
  if (hasControlCharacters(name, false)) return "昵称不能包含控制字符";
  // The limit counts UTF-16 units, so a character outside the basic plane counts as two of the 16.
  if (utf16Length(name) > kNicknameUnits) return "昵称不能超过16个字";
  return {};
}

std::string chinaTimeDigits(std::int64_t epochSeconds) {
  // Adding eight hours and formatting as UTC gives UTC+8 whatever the server's zone. For example,
  // epoch 0 gives "19700101080000".
  std::time_t t = static_cast<std::time_t>(epochSeconds + 8 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

}  // namespace bexo::server
