#include "Store.h"

#include <sqlite3.h>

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
  checkpointDb_ = std::make_unique<Db>(path_);
  checkpointDb_->exec("PRAGMA journal_mode=WAL");  // a connection that has read nothing sees no log to copy
  sqlite3_wal_hook(db_.handle(), &Store::onCommit, this);
  checkpointer_ = std::thread([this] { checkpointWhenAsked(); });
}

Store::~Store() {
  {
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWanted_.notify_one();
  if (checkpointer_.joinable()) checkpointer_.join();
}

// The log's length at which a checkpoint is asked for (SQLite's own default), and the length at
// which the writer copies it back itself: under steady writes the store's thread rarely finishes
// between two commits, and the log only starts again from its beginning after one that did.
constexpr int kCheckpointFrames = 1000;
constexpr int kWriterCheckpointFrames = 4 * kCheckpointFrames;

int Store::onCommit(void* self, sqlite3* db, const char* name, int frames) {
  if (frames < kCheckpointFrames) return SQLITE_OK;
  auto& store = *static_cast<Store*>(self);
  if (frames >= kWriterCheckpointFrames) {
    // After the store's thread, if it is copying now: a checkpoint beside another does nothing.
    std::lock_guard<std::mutex> copying(store.checkpointRunning_);
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  {
    std::lock_guard<std::mutex> lock(store.checkpointMutex_);
    store.checkpointDue_ = true;
  }
  store.checkpointWanted_.notify_one();
  return SQLITE_OK;
}

void Store::checkpointWhenAsked() {
  std::unique_lock<std::mutex> lock(checkpointMutex_);
  for (;;) {
    checkpointWanted_.wait(lock, [this] { return checkpointDue_ || stopping_; });
    if (stopping_) return;
    checkpointDue_ = false;
    lock.unlock();
    {
      // Passive: takes what no reader still needs and waits for no one; the rest goes next time.
      std::lock_guard<std::mutex> copying(checkpointRunning_);
      sqlite3_wal_checkpoint_v2(checkpointDb_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    lock.lock();
  }
}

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
  db_->query("BEGIN").run();
}

Store::Reader::~Reader() {
  try {
    db_->query("COMMIT").run();
  } catch (...) {
    return;  // a connection that cannot end its transaction is not reused
  }
  std::lock_guard<std::mutex> lock(store_.poolMutex_);
  store_.idleReaders_.push_back(std::move(db_));
}

}  // namespace bexo::server
