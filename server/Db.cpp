/*
 * Wraps one SQLite connection. Db::prepare keeps one prepared statement per SQL text and lends it
 * out as a Stmt, marking its cache slot in use. The Stmt's destructor resets the statement, clears
 * its bindings and frees the slot, so the next prepare of that text reuses it. While a lent
 * statement is alive, a second prepare of the same text gets a fresh statement that its own Stmt
 * finalizes. Every SQLite failure becomes a DbError that carries SQLite's message.
 */
#include "Db.h"

#include <sqlite3.h>

namespace bexo::server {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

Stmt::Stmt(sqlite3_stmt* stmt, bool* inUse, bool owned) : stmt_(stmt), inUse_(inUse), owned_(owned) {}

// Empties the source so that its destructor neither finalizes the statement nor frees the shared
// slot.
Stmt::Stmt(Stmt&& other) noexcept : stmt_(other.stmt_), inUse_(other.inUse_), owned_(other.owned_) {
  other.stmt_ = nullptr;
  other.inUse_ = nullptr;
  other.owned_ = false;
}

Stmt::~Stmt() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Resetting and clearing the bindings leave the cached statement ready for a fresh query with no
  // leftover values.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (inUse_) *inUse_ = false;
}

bool Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other result code throws, so a caller never reads rows after a failed step.
  fail(sqlite3_db_handle(stmt_), "step");
}

void Stmt::run() {
  while (step()) {
  }
}

std::int64_t Stmt::i64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Stmt::f64(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Stmt::text(int col) const {
  const auto* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  // A NULL column reads as an empty string; isNull tells the two apart.
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::string Stmt::blob(int col) const {
  const void* p = sqlite3_column_blob(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

bool Stmt::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

void Stmt::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
}

void Stmt::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
}

void Stmt::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string may end before the
  // statement runs.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    fail(sqlite3_db_handle(stmt_), "bind");
  }
}

void Stmt::bind(int index, Blob value) {
  // A zero-length blob still binds as a BLOB, not NULL.
  static const char kEmpty = 0;
  const void* p = value.bytes.empty() ? &kEmpty : value.bytes.data();
  if (sqlite3_bind_blob64(stmt_, index, p, value.bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(sqlite3_db_handle(stmt_), "bind");
  }
}

void Stmt::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(sqlite3_db_handle(stmt_), "bind");
}

Db::Db(const std::string& path, Mode mode) {
  const int access = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // NOMUTEX drops SQLite's own locking on this connection, so only one thread may use it at a
  // time.
  int rc = sqlite3_open_v2(path.c_str(), &db_, access | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("cannot open " + path + ": " + msg);
  }
  // A statement that meets another connection's lock retries for up to 5000 ms before it fails as
  // busy.
  sqlite3_busy_timeout(db_, 5000);
}

Db::~Db() {
  // Only cached statements are finalized here; each owned one is finalized by its Stmt.
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

void Db::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DbError("exec: " + msg);
  }
}

Stmt Db::prepare(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it != cache_.end() && !it->second.inUse) {
    it->second.inUse = true;
    return Stmt(it->second.stmt, &it->second.inUse, false);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    fail(db_, "prepare '" + std::string(sql) + "'");
  }
  if (it != cache_.end()) return Stmt(stmt, nullptr, true);  // the cached one is busy (nested use)
  // The slot is made only on the first prepare of a text, so each text keeps at most one cached
  // statement.
  auto& slot = cache_[std::string(sql)];
  slot.stmt = stmt;
  slot.inUse = true;
  return Stmt(stmt, &slot.inUse, false);
}

std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }

}  // namespace bexo::server
