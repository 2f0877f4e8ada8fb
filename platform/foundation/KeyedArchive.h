#pragma once
// Keyed archives: the named text and number fields of one record in one file, replaced whole and
// atomically on every write. A missing, truncated or otherwise damaged file reads as none.
//
// A record with a field table (foundation/Mapper.h) is archived field by field under the fields'
// own names:
//   fnd::KeyedArchiver archiver;
//   archiver.encodeRecord(account);
//   archiver.archiveToFile(Paths::documents() / "account.data");
//   ...
//   if (auto u = fnd::KeyedUnarchiver::fromFile(path)) account = u->decodeRecord<QVAccount>();
//
// File format: one header line "bexo-archive 1 <payload bytes> <CRC-32 of payload, 8 hex digits>"
// followed by the payload, a compact JSON object of the fields.
#include "foundation/Json.h"
#include "foundation/Mapper.h"

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class KeyedArchiver {
 public:
  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(KeyedArchiver&&) noexcept;
  KeyedArchiver& operator=(KeyedArchiver&&) noexcept;

  // A later value for the same key replaces the earlier one.
  void encode(std::string_view key, std::string_view text);
  void encode(std::string_view key, const char* text) { encode(key, std::string_view(text ? text : "")); }
  void encode(std::string_view key, double number);
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  void encode(std::string_view key, I number) {
    encodeInteger(key, static_cast<int64_t>(number));
  }
  // A value as it came (a text or a number); other kinds are stored as well, but records keep to
  // texts and numbers.
  void encodeValue(std::string_view key, const Json& value);
  // Every field of a record with a field table, under the fields' names.
  template <Mappable T>
  void encodeRecord(const T& record) {
    toJson(record, fields(), KeyBy::name);
  }

  // The archive's bytes, and the same written atomically to `path` (false when it could not be).
  std::string data() const;
  bool archiveToFile(const std::filesystem::path& path) const;

 private:
  void encodeInteger(std::string_view key, int64_t number);
  Json& fields();
  std::unique_ptr<Json> fields_;
};

class KeyedUnarchiver {
 public:
  // None for a missing, truncated or damaged archive (a damaged one is also logged).
  static std::optional<KeyedUnarchiver> fromFile(const std::filesystem::path& path);
  static std::optional<KeyedUnarchiver> fromData(std::string_view bytes);

  ~KeyedUnarchiver();
  KeyedUnarchiver(KeyedUnarchiver&&) noexcept;
  KeyedUnarchiver& operator=(KeyedUnarchiver&&) noexcept;

  bool contains(std::string_view key) const;
  // Lenient, like the readers of Json.h: a number decodes as its text, a numeric text as its
  // number; an absent key gives "" or 0.
  std::string decodeString(std::string_view key) const;
  double decodeNumber(std::string_view key) const;
  int64_t decodeInteger(std::string_view key) const;
  // The stored value itself, or nullptr when absent (valid while the unarchiver lives).
  const Json* decodeValue(std::string_view key) const;
  // A record with a field table; fields without an entry keep their defaults.
  template <Mappable T>
  T decodeRecord() const {
    T record{};
    mapInto(record, fields(), KeyBy::name);
    return record;
  }

 private:
  explicit KeyedUnarchiver(std::unique_ptr<Json> fields);
  static std::optional<KeyedUnarchiver> decode(std::string_view bytes, std::string& why);
  const Json& fields() const;
  std::unique_ptr<Json> fields_;
};

}  // namespace fnd
