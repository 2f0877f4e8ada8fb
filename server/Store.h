// The server's state: one SQLite file in WAL mode behind one connection. Every use
// goes through transact(), which holds the store's lock and wraps the work in a
// transaction, so handlers on httplib's worker threads never interleave. A transact() inside
// another on the same thread joins it (as a savepoint), so a caller can make a handler's work
// and its own record one commit.
#pragma once

#include "Db.h"

#include <mutex>
#include <string>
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

  // A transact() inside another on the same thread joins the outer transaction (a savepoint of
  // it), so a caller can make several handlers' work and its own record one commit.
  template <class F>
  auto transact(F&& work) -> std::invoke_result_t<F, Db&> {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool outer = depth_ == 0;
    db_.exec(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT inner");
    struct Within {
      int& depth;
      explicit Within(int& d) : depth(d) { ++depth; }
      ~Within() { --depth; }
    };
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F, Db&>>) {
        {
          Within within(depth_);
          std::forward<F>(work)(db_);
        }
        db_.exec(outer ? "COMMIT" : "RELEASE inner");
      } else {
        auto result = [&] {
          Within within(depth_);
          return std::forward<F>(work)(db_);
        }();
        db_.exec(outer ? "COMMIT" : "RELEASE inner");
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

  int schemaVersion();

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;  // transactions open on the thread holding mutex_
  Db db_;
};

}  // namespace bexo::server
