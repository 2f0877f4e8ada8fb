/*
 * Untemplated helpers for reading fields from JSON and building JSON from fields. The readers
 * accept only numbers, texts and booleans, converting leniently through Json.h, and return false
 * for null, arrays and objects so that the caller can leave its field as it was. The writers
 * overwrite a slot, and memberSlot and appendElement make containers on demand for output.
 */
#include "foundation/Mapper.h"

#include <nlohmann/json.hpp>

namespace fnd::mapping_detail {

namespace {
bool isScalar(const Json& v) { return v.is_number() || v.is_string() || v.is_boolean(); }
}  // namespace

bool readText(const Json& v, std::string& out) {
  if (v.is_string()) {
    // Texts are copied directly; other scalars go through textValue, so 3000 becomes "3000".
    out = v.get_ref<const std::string&>();
    return true;
  }
  if (!isScalar(v)) return false;
  out = textValue(v);
  return true;
}

bool readInteger(const Json& v, int64_t& out) {
  if (!isScalar(v)) return false;
  out = intValue(v);
  return true;
}

bool readUnsigned(const Json& v, uint64_t& out) {
  if (!isScalar(v)) return false;
  // Unsigned JSON numbers are read whole, so values above INT64_MAX survive; other values go
  // through intValue, with negatives clamped to 0 ("-5" gives 0, 3.9 gives 3).
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
  } else {
    int64_t i = intValue(v);
    out = i < 0 ? 0 : static_cast<uint64_t>(i);
  }
  return true;
}

bool readDouble(const Json& v, double& out) {
  if (!isScalar(v)) return false;
  out = doubleValue(v);
  return true;
}

bool readBool(const Json& v, bool& out) {
  if (!isScalar(v)) return false;
  out = boolValue(v);
  return true;
}

void copyJson(const Json& v, Json& out) { out = v; }

bool isObject(const Json& v) { return v.is_object(); }
bool isArray(const Json& v) { return v.is_array(); }
size_t arraySize(const Json& v) { return v.is_array() ? v.size() : 0; }
// `v` must be an array and `i` below arraySize(v): neither is checked here.
const Json& arrayElement(const Json& v, size_t i) { return v.get_ref<const Json::array_t&>()[i]; }

void forEachMember(const Json& v, void (*fn)(void*, const std::string&, const Json&), void* context) {
  if (!v.is_object()) return;
  for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) fn(context, key, value);
}

void assignText(Json& slot, std::string_view v) { slot = std::string(v); }
void assignInteger(Json& slot, int64_t v) { slot = v; }
void assignUnsigned(Json& slot, uint64_t v) { slot = v; }
void assignDouble(Json& slot, double v) { slot = v; }
void assignBool(Json& slot, bool v) { slot = v; }
void assignJson(Json& slot, const Json& v) { slot = v; }

void makeObject(Json& slot) {
  // An existing object keeps its members, whereas makeArray always starts empty.
  if (!slot.is_object()) slot = Json::object();
}

void makeArray(Json& slot) { slot = Json::array(); }

Json& memberSlot(Json& obj, std::string_view key) {
  // A slot that is not an object is replaced by an empty one first, dropping its old value; a
  // missing key is added as null.
  makeObject(obj);
  auto& o = obj.get_ref<Json::object_t&>();
  auto it = o.find(key);
  if (it != o.end()) return it->second;
  return o.emplace(std::string(key), nullptr).first->second;
}

Json& appendElement(Json& array) {
  // A non-array is replaced by an empty array; the returned reference stays valid only until the
  // next element is appended.
  if (!array.is_array()) array = Json::array();
  auto& a = array.get_ref<Json::array_t&>();
  a.emplace_back();
  return a.back();
}

}  // namespace fnd::mapping_detail
