#pragma once
// The user defaults: small named values that survive a restart (flags, counters, the last coin
// total). Values are texts, numbers (integers and decimals), booleans, and arrays and dictionaries
// of those. They live in one JSON file, <home>/defaults.json, rewritten atomically.
//
// Changes are batched: a change marks the store dirty and it is written about a second later on the
// main run loop, by synchronize(), or at the latest when the process exits normally. Thread-safe:
// worker threads may read and write.
//
// A missing file is an empty store; an unreadable one (torn, emptied, not JSON, not an object, a
// folder in its place) is an empty store too, reported in one log line, and is rebuilt by the next
// synchronize, whether or not anything changed.
#include "foundation/Json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class UserDefaults {
 public:
  // The application's store, bound to Paths::home() when first used.
  static UserDefaults& standard();
  // Tests that switch homes: writes what is pending to the current file, then binds the standard
  // store to <Paths::home()>/defaults.json and loads it.
  static void resetStandard();

  // A store kept in `file` (its folder must exist by the time it is written).
  explicit UserDefaults(std::filesystem::path file);
  // Writes what is pending.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The stored value; none when absent.
  std::optional<Json> objectForKey(std::string_view key) const;
  // Stores a copy; null removes the key.
  void setObject(std::string_view key, const Json& value);
  void removeObjectForKey(std::string_view key);

  // A text as stored, a number as its text ("3000", "62.5"), a boolean as "1"/"0"; none when the
  // key is absent or holds an array or a dictionary.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // A number, or the leading number of a text ("12" → 12); 0 when absent or not numeric.
  int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  // true for true, a non-zero number, and texts like "YES", "true" or "1"; false when absent.
  bool boolForKey(std::string_view key) const;

  void setString(std::string_view key, std::string_view value);
  void setInteger(std::string_view key, int64_t value);
  void setDouble(std::string_view key, double value);
  void setBool(std::string_view key, bool value);

  // Writes pending changes now; false when the file could not be written (the changes stay
  // pending and are tried again later).
  bool synchronize();
  // Drops pending changes and re-reads the file.
  void reload();

  std::filesystem::path file() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace fnd
