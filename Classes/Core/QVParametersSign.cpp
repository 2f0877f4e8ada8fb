#include "Core/QVParametersSign.h"

#include "Core/QVCategory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace QVParametersSign {

namespace {

using Pair = std::pair<std::string_view, std::string>;

// Keys compared byte by byte (digits < capitals < "_" < small letters), whatever order the
// dictionary itself keeps. A non-object has no parameters.
std::vector<Pair> sortedPairs(const fnd::Json& params) {
  std::vector<Pair> pairs;
  if (!params.is_object()) return pairs;
  pairs.reserve(params.size());
  for (auto it = params.begin(); it != params.end(); ++it) {
    pairs.emplace_back(it.key(), fnd::textValue(it.value()));
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
  return pairs;
}

}  // namespace

std::string signedStringWithMethod(const fnd::Json& params, std::string_view method,
                                   std::string_view urlString, std::string_view key) {
  std::string text;
  text.append(method).append(urlString);
  for (const auto& [k, v] : sortedPairs(params)) text.append(k).append("=").append(v);
  text.append(key);

  const std::string escaped = QVCategory::encodeString(text);
  std::string signedText;
  signedText.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size();) {
    if (escaped.compare(i, 3, "%20") == 0) {
      signedText += '+';
      i += 3;
    } else {
      signedText += escaped[i++];
    }
  }
  return QVCategory::md5(signedText);
}

const fnd::Json dictionaryWithMethod(const fnd::Json& params, std::string_view method,
                                     std::string_view urlString, std::string_view key) {
  fnd::Json out = params.is_object() ? params : fnd::Json::object();
  out["sign"] = signedStringWithMethod(params, method, urlString, key);
  return out;
}

std::string queryString(const fnd::Json& params) {
  std::string text;
  for (const auto& [k, v] : sortedPairs(params)) text.append("&").append(k).append("=").append(v);
  if (!text.empty()) text.erase(0, 1);
  return text;
}

}  // namespace QVParametersSign
