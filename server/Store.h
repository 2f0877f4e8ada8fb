// The server's state: one SQLite file in WAL mode. Writes go through transact(): one writing
// connection behind the store's lock, each call one IMMEDIATE transaction, so writers never
// interleave. Reads may go through read(): a connection of a pool, each call one deferred
// transaction (one snapshot of the last commit), run beside the writer and each other. The log
// is copied back into the file by a thread of the store's own, never inside a commit.
// A transact() or read() inside another on the same thread joins it, so a caller can make a
// handler's work and its own record one commit (or one snapshot).
#pragma once

#include "Db.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace bexo::server {

// Schema steps, applied in order; PRAGMA user_version counts those already applied.
// A later resource appends its step to the list in Schema.cpp, never edits an old one.
const std::vector<std::string>& schemaMigrations();

class Store {
 public:
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Inside another transact() on the same thread: a savepoint of it. Inside a read() on the same
  // thread: the read's snapshot, where a write fails ("readonly database").
  template <class F>
  auto transact(F&& work) -> std::invoke_result_t<F, Db&> {
    if (const Open* open = opened(); open && open->reading) return std::forward<F>(work)(*open->db);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool outer = depth_ == 0;
    db_.query(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT inner").run();
    struct Within {
      int& depth;
      Opening opening;
      Within(int& d, Store& store, Db& db, bool outer) : depth(d), opening(store, db, false, outer) { ++depth; }
      ~Within() { --depth; }
    };
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F, Db&>>) {
        {
          Within within(depth_, *this, db_, outer);
          std::forward<F>(work)(db_);
        }
        db_.query(outer ? "COMMIT" : "RELEASE inner").run();
      } else {
        auto result = [&] {
          Within within(depth_, *this, db_, outer);
          return std::forward<F>(work)(db_);
        }();
        db_.query(outer ? "COMMIT" : "RELEASE inner").run();
        return result;
      }
    } catch (...) {
      try {
        db_.exec(outer ? "ROLLBACK" : "ROLLBACK TO inner; RELEASE inner");
      } catch (...) {
      }
      throw;
    }
  }

  // Work that only reads, on a pooled connection that waits for no writer. Inside a transact()
  // or read() on the same thread it joins that one.
  template <class F>
  auto read(F&& work) -> std::invoke_result_t<F, Db&> {
    if (const Open* open = opened()) return std::forward<F>(work)(*open->db);
    Reader reader(*this);
    Opening opening(*this, reader.db(), true, true);
    return std::forward<F>(work)(reader.db());
  }

  int schemaVersion();

 private:
  // What this thread has open on a store: the writer (within transact) or a reader (within read).
  struct Open {
    const Store* store;
    Db* db;
    bool reading;
    const Open* outer;  // what the thread had open before, on another store
  };
  // Marks `db` open on this thread for as long as it lives (only for the outermost call).
  class Opening {
   public:
    Opening(const Store& store, Db& db, bool reading, bool mark)
        : open_{&store, &db, reading, current_}, mark_(mark) {
      if (mark_) current_ = &open_;
    }
    ~Opening() {
      if (mark_) current_ = open_.outer;
    }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

   private:
    Open open_;
    bool mark_;
  };
  // A pooled reading connection with a deferred transaction open, handed back when it goes.
  class Reader {
   public:
    explicit Reader(Store& store);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Db& db() { return *db_; }

   private:
    Store& store_;
    std::unique_ptr<Db> db_;
  };

  const Open* opened() const {
    for (const Open* open = current_; open; open = open->outer)
      if (open->store == this) return open;
    return nullptr;
  }

  static inline thread_local const Open* current_ = nullptr;

  // Copies the log back into the database file on a connection of its own, so a commit never
  // waits for a checkpoint's copy and sync while holding the write lock.
  static int onCommit(void* store, sqlite3* db, const char* name, int frames);
  void checkpointWhenAsked();

  std::string path_;
  std::recursive_mutex mutex_;
  int depth_ = 0;  // transactions open on the thread holding mutex_
  Db db_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Db>> idleReaders_;  // closed before the writer, which checkpoints last
  std::unique_ptr<Db> checkpointDb_;  // closed before the writer too
  std::mutex checkpointMutex_;
  std::mutex checkpointRunning_;  // one checkpoint at a time, the writer's or the thread's
  std::condition_variable checkpointWanted_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace bexo::server
