#include "Store.h"

namespace bexo::server {

Store::Store(const std::string& path) : db_(path) {
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=NORMAL");
  db_.exec("PRAGMA foreign_keys=ON");
  const auto& steps = schemaMigrations();
  auto version = static_cast<std::size_t>(db_.scalar(0, "PRAGMA user_version"));
  for (std::size_t i = version; i < steps.size(); ++i) {
    db_.exec("BEGIN IMMEDIATE");
    try {
      db_.exec(steps[i]);
      db_.exec("PRAGMA user_version=" + std::to_string(i + 1));
      db_.exec("COMMIT");
    } catch (...) {
      db_.exec("ROLLBACK");
      throw;
    }
  }
}

int Store::schemaVersion() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(db_.scalar(0, "PRAGMA user_version"));
}

}  // namespace bexo::server
