// A thin layer over one SQLite connection: cached prepared statements with typed
// binding. Not thread-safe by itself: Store gives each connection to one thread at a time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace bexo::server {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Marks a value to be bound as a BLOB rather than TEXT.
struct Blob {
  std::string_view bytes;
};

class Stmt {
 public:
  Stmt(sqlite3_stmt* stmt, bool* inUse, bool owned);
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&&) = delete;
  Stmt(const Stmt&) = delete;
  ~Stmt();

  // Advances to the next row; false when there is none.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::int64_t i64(int col) const;
  double f64(int col) const;
  std::string text(int col) const;
  std::string blob(int col) const;
  bool isNull(int col) const;

  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, std::string_view value);
  void bind(int index, Blob value);
  void bind(int index, std::nullptr_t);

 private:
  sqlite3_stmt* stmt_;
  bool* inUse_;
  bool owned_;
};

class Db {
 public:
  enum class Mode { ReadWrite, ReadOnly };
  // ReadOnly: an existing file, opened for reading only (a write fails with "readonly database").
  explicit Db(const std::string& path, Mode mode = Mode::ReadWrite);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs SQL text that may hold several statements and no parameters.
  void exec(const std::string& sql);

  template <class... Args>
  Stmt query(std::string_view sql, const Args&... args) {
    Stmt stmt = prepare(sql);
    int index = 1;
    (bindArg(stmt, index++, args), ...);
    return stmt;
  }

  // Shortcut: the first column of the first row as an integer, or `fallback`.
  template <class... Args>
  std::int64_t scalar(std::int64_t fallback, std::string_view sql, const Args&... args) {
    Stmt stmt = query(sql, args...);
    return stmt.step() && !stmt.isNull(0) ? stmt.i64(0) : fallback;
  }

  std::int64_t lastInsertId() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  Stmt prepare(std::string_view sql);

  template <class T>
  static void bindArg(Stmt& stmt, int index, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      stmt.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
    } else if constexpr (std::is_integral_v<T>) {
      stmt.bind(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
      stmt.bind(index, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Blob> || std::is_same_v<T, std::nullptr_t>) {
      stmt.bind(index, value);
    } else {
      stmt.bind(index, std::string_view(value));
    }
  }

  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Cached> cache_;
};

}  // namespace bexo::server
