// Typed reading of what a client sends: the fields of a JSON text (an upload's policy, a post's task
// records, a questionnaire answer, step counts) and of a multipart form. Each field is read as the
// type it must have, within its bound; a field of another type, missing where it is needed, or
// longer than its bound gives a reason naming it, for a 400 refusal, never an exception.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace bexo::server {

enum class Need { Required, Optional };

// JSON text parsed without throwing; nothing for text that is not JSON or nests deeper than
// `maxDepth` (no field the server reads nests deeply, and a deep text costs its reader's stack).
std::optional<nlohmann::json> parseJson(std::string_view text, int maxDepth = 4);

// The fields of one JSON object. The first fault is kept ("policy field \"bucket\" is not a text");
// a field that is absent (when optional) or at fault reads as nothing.
class JsonFields {
 public:
  // `value` not an object is a fault ("<what> is not an object").
  JsonFields(const nlohmann::json& value, std::string_view what);

  // A string of valid UTF-8 of at most `maxChars` characters.
  std::optional<std::string> text(const char* key, std::size_t maxChars, Need need = Need::Required);
  // A JSON integer within [low, high]; with `digitsToo` also a string of decimal digits within it.
  std::optional<std::int64_t> integer(const char* key, std::int64_t low, std::int64_t high,
                                      Need need = Need::Required, bool digitsToo = false);
  // Every key of the object is one of `known`.
  bool onlyKnown(std::initializer_list<std::string_view> known);

  bool ok() const { return fault_.empty(); }
  const std::string& fault() const { return fault_; }

 private:
  const nlohmann::json* find(const char* key, Need need);
  void fail(const char* key, std::string_view why);

  const nlohmann::json& value_;
  std::string what_;
  std::string fault_;
};

// The fields of a multipart/form-data request, as the upload form has them.
class FormFields {
 public:
  explicit FormFields(const httplib::Request& request) : request_(request) {}

  // A plain field (no file name), given once, of at most `maxBytes` bytes.
  std::optional<std::string> text(const char* name, std::size_t maxBytes, Need need = Need::Required);
  // A file part, given once, of at most `maxBytes` bytes; the bytes stay in the request.
  const std::string* file(const char* name, std::size_t maxBytes);

  bool ok() const { return fault_.empty(); }
  const std::string& fault() const { return fault_; }

 private:
  const std::string* part(const char* name, bool asFile, std::size_t maxBytes, Need need);

  const httplib::Request& request_;
  std::string fault_;
};

}  // namespace bexo::server
