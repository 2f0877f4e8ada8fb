/*
 * Writes and reads keyed archives. KeyedArchiver gathers fields into one JSON object; data()
 * serialises it compactly behind a header line holding the magic word, version, payload length and
 * CRC-32, and archiveToFile hands those bytes to writeFileAtomically. KeyedUnarchiver reverses
 * this: fromFile and fromData pass the bytes to decode, which checks the header through payloadOf,
 * then parses the payload and requires an object. Both classes keep their fields behind a
 * unique_ptr that a move leaves null, and each side's fields() stands in an empty object for it.
 */
#include "foundation/KeyedArchive.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>

namespace fnd {

namespace {

constexpr std::string_view kMagic = "bexo-archive";
constexpr std::string_view kVersion = "1";

// Table-driven CRC-32, with the table built once on the first call; the running value starts
// inverted and is inverted again at the end, so the empty payload's checksum is 0.
uint32_t crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Splits off the next space-separated word of the header.
std::string_view nextWord(std::string_view& s) {
  size_t space = s.find(' ');
  std::string_view word = s.substr(0, space);
  // With no space left, the whole rest is the word and `s` becomes empty, so a header with too few
  // words yields empty words, which parseWhole refuses.
  s = space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
  return word;
}

// The longest header, with a 20-digit length, stays well inside 64 bytes, so `n` is the full
// length written.
std::string headerFor(size_t length, uint32_t checksum) {
  char header[64];
  int n = std::snprintf(header, sizeof header, "%.*s %.*s %zu %08x", static_cast<int>(kMagic.size()),
                        kMagic.data(), static_cast<int>(kVersion.size()), kVersion.data(), length,
                        static_cast<unsigned>(checksum));
  return std::string(header, static_cast<size_t>(n));
}

template <class N>
bool parseWhole(std::string_view s, N& out, int base) {
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  // The whole word must be a number in `base`: "12x" stops early at the "x" and fails, and a value
  // too large for N fails with an out-of-range error.
  return ec == std::errc() && ptr == s.data() + s.size();
}

// The payload of a well-formed archive, or none with the reason in `why`.
std::optional<std::string_view> payloadOf(std::string_view bytes, std::string& why) {
  auto fail = [&](const char* reason) {
    why = reason;
    return std::nullopt;
  };
  size_t newline = bytes.find('\n');
  if (newline == std::string_view::npos) return fail("no header");
  const std::string_view header = bytes.substr(0, newline);
  std::string_view payload = bytes.substr(newline + 1);
  std::string_view rest = header;
  if (nextWord(rest) != kMagic) return fail("not an archive");
  if (nextWord(rest) != kVersion) return fail("unknown version");
  size_t length = 0;
  uint32_t checksum = 0;
  // Rebuilding the header from the parsed values refuses any form other than the one data()
  // writes: a length written "007" parses as 7 but rebuilds as "7", and an extra fifth word or
  // uppercase hex also differs.
  if (!parseWhole(nextWord(rest), length, 10) || !parseWhole(nextWord(rest), checksum, 16) ||
      header != headerFor(length, checksum))
    return fail("bad header");
  // Any other size fails here, including a payload longer than the header states.
  if (payload.size() != length) return fail("truncated");
  if (crc32(payload) != checksum) return fail("checksum mismatch");
  return payload;
}

}  // namespace

// Starts as an empty object, so data() of a fresh archiver carries the payload "{}".
KeyedArchiver::KeyedArchiver() : fields_(std::make_unique<Json>(Json::object())) {}
KeyedArchiver::~KeyedArchiver() = default;
KeyedArchiver::KeyedArchiver(KeyedArchiver&&) noexcept = default;
KeyedArchiver& KeyedArchiver::operator=(KeyedArchiver&&) noexcept = default;

Json& KeyedArchiver::fields() {
  // A moved-from archiver gets a new empty object, so encoding into it still works.
  if (!fields_) fields_ = std::make_unique<Json>(Json::object());  // after a move
  return *fields_;
}

void KeyedArchiver::encode(std::string_view key, std::string_view text) {
  fields()[std::string(key)] = std::string(text);
}

void KeyedArchiver::encode(std::string_view key, double number) { fields()[std::string(key)] = number; }

void KeyedArchiver::encodeInteger(std::string_view key, int64_t number) {
  fields()[std::string(key)] = number;
}

void KeyedArchiver::encodeValue(std::string_view key, const Json& value) {
  fields()[std::string(key)] = value;
}

std::string KeyedArchiver::data() const {
  // A moved-from archiver serialises as an empty object without allocating one; the length in the
  // header counts payload bytes only.
  std::string payload = compactJson(fields_ ? *fields_ : Json::object());
  return headerFor(payload.size(), crc32(payload)) + "\n" + payload;
}

bool KeyedArchiver::archiveToFile(const std::filesystem::path& path) const {
  return writeFileAtomically(path, data());
}

KeyedUnarchiver::KeyedUnarchiver(std::unique_ptr<Json> fields) : fields_(std::move(fields)) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;
KeyedUnarchiver::KeyedUnarchiver(KeyedUnarchiver&&) noexcept = default;
KeyedUnarchiver& KeyedUnarchiver::operator=(KeyedUnarchiver&&) noexcept = default;

std::optional<KeyedUnarchiver> KeyedUnarchiver::decode(std::string_view bytes, std::string& why) {
  auto payload = payloadOf(bytes, why);
  if (!payload) return std::nullopt;
  auto fields = parseJson(*payload);
  // Valid JSON that is not an object, such as an array, is refused, since every reader looks
  // fields up by key.
  if (!fields || !fields->is_object()) {
    why = "unreadable fields";
    return std::nullopt;
  }
  return KeyedUnarchiver(std::make_unique<Json>(std::move(*fields)));
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromData(std::string_view bytes) {
  std::string why;
  auto result = decode(bytes, why);
  // Every damaged input is logged here; fromFile logs only a file it could read.
  if (!result) logf("KeyedArchive: ignoring a damaged archive (%s)", why.c_str());
  return result;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;  // missing: nothing archived, nothing to report
  std::string why;
  auto result = decode(*bytes, why);
  if (!result) logf("KeyedArchive: ignoring damaged %s (%s)", path.c_str(), why.c_str());
  return result;
}

const Json& KeyedUnarchiver::fields() const {
  // A moved-from unarchiver reads as having no fields, so the decoders give "" or 0 instead of
  // dereferencing null.
  static const Json empty = Json::object();
  return fields_ ? *fields_ : empty;
}

bool KeyedUnarchiver::contains(std::string_view key) const { return member(fields(), key) != nullptr; }

std::string KeyedUnarchiver::decodeString(std::string_view key) const { return textValue(fields(), key); }

double KeyedUnarchiver::decodeNumber(std::string_view key) const { return doubleValue(fields(), key); }

int64_t KeyedUnarchiver::decodeInteger(std::string_view key) const { return intValue(fields(), key); }

const Json* KeyedUnarchiver::decodeValue(std::string_view key) const { return member(fields(), key); }

}  // namespace fnd
