#pragma once
// Records from JSON dictionaries. A record is a plain struct that lists its fields once:
//
//   struct QVTaskSignModel {
//     int signin_num = 0;
//     int coin = 0;
//     static const fnd::Fields<QVTaskSignModel>& mapping() {
//       static const fnd::Fields<QVTaskSignModel> fields{
//           {"signin_num", &QVTaskSignModel::signin_num},
//           {"coin", &QVTaskSignModel::coin},
//       };
//       return fields;
//     }
//   };
//
// An entry is (name, member), or (name, JSON key, member) when the server's key differs from the
// field's name. A member may also be a setter `void set_x(V)`, called only when the key brings a
// value. The element record of an array is the vector's element type.
//
// Conversion is lenient and never throws: "3000" and 3000 fill an int alike (3000.7 truncates,
// out-of-range numbers clamp), 3000 fills a text as "3000", true fills a text as "1". A missing key,
// null, or a value of an unusable kind (an array where a text, number or record is expected, a text
// where an array is expected) leaves the member as it was. An array element that is not an object
// becomes a default record, so positions are kept.
//
// Members may be std::string, bool, integers, floating point, fnd::Json (taken as is, null
// included), other records, std::vector of any of these and std::map<std::string, any of these>
// (dictionaries keyed by, say, dates). This header needs only the forward declaration of Json.
#include "foundation/Json.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fnd {

template <class T>
class Field;

template <class T>
using Fields = std::vector<Field<T>>;

template <class T>
concept Mappable = requires {
  { T::mapping() } -> std::same_as<const Fields<T>&>;
};

// Which name of a field is its key: the JSON key (replies) or the field's own name (archives).
enum class KeyBy { json, name };

template <Mappable T>
void mapInto(T& record, const Json& dict, KeyBy by = KeyBy::json);
template <Mappable T>
void toJson(const T& record, Json& out, KeyBy by = KeyBy::json);

namespace mapping_detail {

// Out of line so that records never need the full JSON header. Each reader returns false and
// leaves `out` alone when `v` has nothing usable.
bool readText(const Json& v, std::string& out);
bool readInteger(const Json& v, int64_t& out);
bool readUnsigned(const Json& v, uint64_t& out);
bool readDouble(const Json& v, double& out);
bool readBool(const Json& v, bool& out);
void copyJson(const Json& v, Json& out);
bool isObject(const Json& v);
bool isArray(const Json& v);
size_t arraySize(const Json& v);
const Json& arrayElement(const Json& v, size_t i);
void forEachMember(const Json& v, void (*fn)(void* context, const std::string& key, const Json& value),
                   void* context);

void assignText(Json& slot, std::string_view v);
void assignInteger(Json& slot, int64_t v);
void assignUnsigned(Json& slot, uint64_t v);
void assignDouble(Json& slot, double v);
void assignBool(Json& slot, bool v);
void assignJson(Json& slot, const Json& v);
void makeObject(Json& slot);
void makeArray(Json& slot);
Json& memberSlot(Json& obj, std::string_view key);  // makes obj an object first
Json& appendElement(Json& array);                    // makes array an array first

template <class>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

template <class I>
I clampInteger(int64_t v) {
  using L = std::numeric_limits<I>;
  if constexpr (std::is_signed_v<I>) {
    if (v < static_cast<int64_t>(L::min())) return L::min();
    if (v > static_cast<int64_t>(L::max())) return L::max();
    return static_cast<I>(v);
  } else {
    if (v < 0) return I(0);
    if (static_cast<uint64_t>(v) > static_cast<uint64_t>(L::max())) return L::max();
    return static_cast<I>(v);
  }
}

template <class M>
bool readValue(const Json& v, M& out, KeyBy by) {
  if constexpr (std::is_same_v<M, std::string>) {
    return readText(v, out);
  } else if constexpr (std::is_same_v<M, bool>) {
    return readBool(v, out);
  } else if constexpr (std::is_integral_v<M> && std::is_unsigned_v<M> && sizeof(M) == 8) {
    uint64_t u;
    if (!readUnsigned(v, u)) return false;
    out = static_cast<M>(u);
    return true;
  } else if constexpr (std::is_integral_v<M>) {
    int64_t i;
    if (!readInteger(v, i)) return false;
    out = clampInteger<M>(i);
    return true;
  } else if constexpr (std::is_floating_point_v<M>) {
    double d;
    if (!readDouble(v, d)) return false;
    out = static_cast<M>(d);
    return true;
  } else if constexpr (std::is_same_v<M, Json>) {
    copyJson(v, out);
    return true;
  } else if constexpr (Mappable<M>) {
    if (!isObject(v)) return false;
    mapInto(out, v, by);
    return true;
  } else if constexpr (IsVector<M>::value) {
    if (!isArray(v)) return false;
    size_t n = arraySize(v);
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      out.emplace_back();
      readValue(arrayElement(v, i), out.back(), by);
    }
    return true;
  } else if constexpr (IsStringMap<M>::value) {
    if (!isObject(v)) return false;
    out.clear();
    struct Context {
      M* out;
      KeyBy by;
    } context{&out, by};
    forEachMember(
        v,
        [](void* c, const std::string& key, const Json& value) {
          auto* ctx = static_cast<Context*>(c);
          readValue(value, (*ctx->out)[key], ctx->by);
        },
        &context);
    return true;
  } else {
    static_assert(kUnsupported<M>, "fnd::Field: unsupported member type");
    return false;
  }
}

template <class M>
void writeValue(Json& slot, const M& value, KeyBy by) {
  if constexpr (std::is_same_v<M, std::string>) {
    assignText(slot, value);
  } else if constexpr (std::is_same_v<M, bool>) {
    assignBool(slot, value);
  } else if constexpr (std::is_integral_v<M> && std::is_unsigned_v<M>) {
    assignUnsigned(slot, value);
  } else if constexpr (std::is_integral_v<M>) {
    assignInteger(slot, value);
  } else if constexpr (std::is_floating_point_v<M>) {
    assignDouble(slot, static_cast<double>(value));
  } else if constexpr (std::is_same_v<M, Json>) {
    assignJson(slot, value);
  } else if constexpr (Mappable<M>) {
    toJson(value, slot, by);
  } else if constexpr (IsVector<M>::value) {
    makeArray(slot);
    for (const auto& e : value) writeValue(appendElement(slot), e, by);
  } else if constexpr (IsStringMap<M>::value) {
    makeObject(slot);
    for (const auto& [k, e] : value) writeValue(memberSlot(slot, k), e, by);
  } else {
    static_assert(kUnsupported<M>, "fnd::Field: unsupported member type");
  }
}

}  // namespace mapping_detail

template <class T>
class Field {
 public:
  // (name, member): the JSON key is the name.
  template <class M, class B>
    requires(std::is_base_of_v<B, T> && !std::is_function_v<M>)
  Field(const char* name, M B::*member) : Field(name, name, member) {}

  // (name, JSON key, member).
  template <class M, class B>
    requires(std::is_base_of_v<B, T> && !std::is_function_v<M>)
  Field(const char* name, const char* key, M B::*member) : name_(name), key_(key) {
    store(static_cast<M T::*>(member));
    read_ = [](T& record, const Field& f, const Json& v, KeyBy by) {
      mapping_detail::readValue(v, record.*(f.template load<M T::*>()), by);
    };
    write_ = [](const T& record, const Field& f, Json& obj, KeyBy by) {
      mapping_detail::writeValue(mapping_detail::memberSlot(obj, f.keyFor(by)),
                                 record.*(f.template load<M T::*>()), by);
    };
  }

  // (name, setter) and (name, JSON key, setter): the setter runs only when the key brings a
  // usable value. Write-only: records are not written back through a setter.
  template <class A, class B>
    requires std::is_base_of_v<B, T>
  Field(const char* name, void (B::*setter)(A)) : Field(name, name, setter) {}

  template <class A, class B>
    requires std::is_base_of_v<B, T>
  Field(const char* name, const char* key, void (B::*setter)(A)) : name_(name), key_(key) {
    using Setter = void (T::*)(A);
    store(static_cast<Setter>(setter));
    read_ = [](T& record, const Field& f, const Json& v, KeyBy by) {
      std::remove_cvref_t<A> value{};
      if (mapping_detail::readValue(v, value, by)) (record.*(f.template load<Setter>()))(std::move(value));
    };
  }

  std::string_view name() const { return name_; }
  std::string_view key() const { return key_; }
  std::string_view keyFor(KeyBy by) const { return by == KeyBy::json ? key_ : name_; }

  void read(T& record, const Json& value, KeyBy by = KeyBy::json) const { read_(record, *this, value, by); }
  // Sets this field's entry of object `obj`; nothing for a setter field.
  void write(const T& record, Json& obj, KeyBy by = KeyBy::json) const {
    if (write_) write_(record, *this, obj, by);
  }

 private:
  template <class P>
  void store(P p) {
    static_assert(sizeof(P) <= sizeof(pointer_) && std::is_trivially_copyable_v<P>);
    std::memcpy(pointer_, &p, sizeof(P));
  }
  template <class P>
  P load() const {
    P p;
    std::memcpy(&p, pointer_, sizeof(P));
    return p;
  }

  std::string_view name_;
  std::string_view key_;
  void (*read_)(T&, const Field&, const Json&, KeyBy) = nullptr;
  void (*write_)(const T&, const Field&, Json&, KeyBy) = nullptr;
  // A member or member-function pointer, whichever this field holds.
  alignas(std::max_align_t) unsigned char pointer_[2 * sizeof(void*)] = {};
};

// Fills the fields of `record` whose keys `dict` has; other fields keep their values. A non-object
// `dict` changes nothing.
template <Mappable T>
void mapInto(T& record, const Json& dict, KeyBy by) {
  if (!mapping_detail::isObject(dict)) return;
  for (const Field<T>& f : T::mapping()) {
    if (const Json* v = member(dict, f.keyFor(by))) f.read(record, *v, by);
  }
}

// One record from one dictionary; a non-object gives the default record.
template <Mappable T>
T map(const Json& dict) {
  T record{};
  mapInto(record, dict);
  return record;
}

// Records from an array of dictionaries, in order; a non-array gives none.
template <Mappable T>
std::vector<T> mapArray(const Json& array) {
  std::vector<T> out;
  mapping_detail::readValue(array, out, KeyBy::json);
  return out;
}

// The record as a dictionary (every field but setters), keyed the way `by` says; `out` becomes an
// object if it is not one.
template <Mappable T>
void toJson(const T& record, Json& out, KeyBy by) {
  mapping_detail::makeObject(out);
  for (const Field<T>& f : T::mapping()) f.write(record, out, by);
}

}  // namespace fnd
