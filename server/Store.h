// The server's state: one SQLite file in WAL mode behind one connection. Every use
// goes through transact(), which holds the store's lock and wraps the work in a
// transaction, so handlers on httplib's worker threads never interleave.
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

  template <class F>
  auto transact(F&& work) -> std::invoke_result_t<F, Db&> {
    std::lock_guard<std::mutex> lock(mutex_);
    db_.exec("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F, Db&>>) {
        std::forward<F>(work)(db_);
        db_.exec("COMMIT");
      } else {
        auto result = std::forward<F>(work)(db_);
        db_.exec("COMMIT");
        return result;
      }
    } catch (...) {
      try {
        db_.exec("ROLLBACK");
      } catch (...) {
      }
      throw;
    }
  }

  int schemaVersion();

 private:
  std::mutex mutex_;
  Db db_;
};

}  // namespace bexo::server
