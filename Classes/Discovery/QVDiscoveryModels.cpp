/*
 * Decodes the discovery reply's records from JSON and derives the date a health-assistant item
 * shows. Each record type hands its key-to-member table to the shared circle-record readers, which
 * build one object or a list of them. Two keys go through setters instead: "u" also sets hasU, and
 * "ss" is itself decoded as a list of services. tDigits reduces the loosely typed "t" to a digit
 * string, and dateText formats those digits.
 */
#include "Discovery/QVDiscoveryModels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Core/QVCircleRecord.h"

std::string QVDisInfosModel::tDigits() const {
  if (t.is_number_integer() || t.is_number_unsigned()) return t.dump();
  if (t.is_number_float()) {
    const double v = t.get<double>();
    // NaN, infinities and magnitudes from 1e18 up read as no date; the bound keeps the truncated
    // value within long long before the cast.
    if (!std::isfinite(v) || std::fabs(v) >= 1e18) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::trunc(v)));
    return buf;
  }
  if (!t.is_string()) return "";
  // A text counts only by the digits it begins with, so nothing but ASCII is ever cut.
  const auto& s = t.get_ref<const std::string&>();
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return s.substr(0, n);
}

std::string QVDisInfosModel::dateText() const {
  const std::string d = tDigits();
  // A negative number keeps its leading '-' in tDigits and is no date. Examples: 20160512 gives
  // "2016-05-12", "201605" gives "2016-05", -5 gives "", and digits past the eighth are dropped,
  // so 20160512093000 also gives "2016-05-12".
  if (d.empty() || d[0] == '-') return "";
  std::string out = d.substr(0, 4);
  if (d.size() > 4) out += "-" + d.substr(4, 2);
  if (d.size() > 6) out += "-" + d.substr(6, 2);
  return out;
}

std::shared_ptr<QVDisInfosModel> QVDisInfosModel::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVDisInfosModel>(dict);
}

std::vector<std::shared_ptr<QVDisInfosModel>> QVDisInfosModel::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVDisInfosModel>(array);
}

const fnd::Fields<QVDisInfosModel>& QVDisInfosModel::mapping() {
  using M = QVDisInfosModel;
  static const fnd::Fields<M> fields{
      {"i", &M::i}, {"u", &M::u}, {"c", &M::c}, {"coin", &M::coin}, {"t", &M::t},
  };
  return fields;
}

void QVDisType::setU(std::string value) {
  u = std::move(value);
  hasU = true;
}

std::shared_ptr<QVDisType> QVDisType::fromJson(const fnd::Json& dict) { return circleRecordFromJson<QVDisType>(dict); }

std::vector<std::shared_ptr<QVDisType>> QVDisType::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVDisType>(array);
}

const fnd::Fields<QVDisType>& QVDisType::mapping() {
  using M = QVDisType;
  static const fnd::Fields<M> fields{
      {"ot", &M::ot}, {"sid", &M::sid}, {"i", &M::i}, {"n", &M::n},
      {"u", &M::setU}, {"mp", &M::mp}, {"d", &M::d},
  };
  return fields;
}

// Rebuilds ss from the raw value on each call, replacing any earlier list.
void QVDisTypeGroup::setSs(fnd::Json value) { ss = QVDisType::arrayFromJson(value); }

std::shared_ptr<QVDisTypeGroup> QVDisTypeGroup::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVDisTypeGroup>(dict);
}

std::vector<std::shared_ptr<QVDisTypeGroup>> QVDisTypeGroup::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVDisTypeGroup>(array);
}

const fnd::Fields<QVDisTypeGroup>& QVDisTypeGroup::mapping() {
  using M = QVDisTypeGroup;
  static const fnd::Fields<M> fields{
      {"tid", &M::tid}, {"tn", &M::tn}, {"ss", &M::setSs}, {"open", &M::open},
  };
  return fields;
}
