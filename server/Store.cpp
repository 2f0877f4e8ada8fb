#include "Store.h"

namespace bexo::server {

Store::Store(const std::string& path) : path_(path), db_(path) {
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

Store::~Store() = default;

int Store::schemaVersion() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(db_.scalar(0, "PRAGMA user_version"));
}

Store::Reader::Reader(Store& store) : store_(store) {
  {
    std::lock_guard<std::mutex> lock(store_.poolMutex_);
    if (!store_.idleReaders_.empty()) {
      db_ = std::move(store_.idleReaders_.back());
      store_.idleReaders_.pop_back();
    }
  }
  if (!db_) db_ = std::make_unique<Db>(store_.path_, Db::Mode::ReadOnly);
  db_->exec("BEGIN");
}

Store::Reader::~Reader() {
  try {
    db_->exec("COMMIT");
  } catch (...) {
    return;  // a connection that cannot end its transaction is not reused
  }
  std::lock_guard<std::mutex> lock(store_.poolMutex_);
  store_.idleReaders_.push_back(std::move(db_));
}

}  // namespace bexo::server
