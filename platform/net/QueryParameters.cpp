/*
 * Builds the sorted key/value list of a request and prints it: of() turns each member of a JSON
 * object into a text pair and sorts by key, while encoded() and unescaped() join the stored pairs
 * in that order.
 */
#include "net/QueryParameters.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace net {

QueryParameters QueryParameters::of(const fnd::Json& parameters) {
  QueryParameters query;
  // A null, an array or a scalar yields no pairs, which print as an empty string.
  if (!parameters.is_object()) return query;
  auto& pairs = query.pairs_;
  pairs.reserve(parameters.size());
  for (auto it = parameters.begin(); it != parameters.end(); ++it) pairs.emplace_back(it.key(), fnd::textValue(it.value()));
  // std::string compares as unsigned bytes: digits < capitals < "_" < small letters.
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
  return query;
}

std::string QueryParameters::encoded(fnd::UrlAllowed allowed) const {
  std::string out;
  for (const auto& [key, value] : pairs_) {
    // The separator goes before every pair but the first, so a single pair prints as "k=v".
    if (!out.empty()) out += '&';
    out += fnd::percentEncode(key, allowed);
    out += '=';
    out += fnd::percentEncode(value, allowed);
  }
  return out;
}

std::string QueryParameters::unescaped() const {
  std::string out;
  for (const auto& [key, value] : pairs_) {
    if (!out.empty()) out += '&';
    out.append(key).append("=").append(value);
  }
  return out;
}

}  // namespace net
