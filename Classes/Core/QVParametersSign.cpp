/*
 * Builds the request signature and the parameter text from a parameter dictionary. The JSON
 * overload converts to QueryParameters and hands on to the second, which joins method, URL, each
 * key=value pair in the order pairs() yields, and the key. It escapes that whole text, turns each
 * "%20" into "+" and returns its md5.
 */
#include "Core/QVParametersSign.h"

#include "Core/QVCategory.h"

#include <nlohmann/json.hpp>

namespace QVParametersSign {

std::string signedStringWithMethod(const fnd::Json& params, std::string_view method,
                                   std::string_view urlString, std::string_view key) {
  return signedStringWithMethod(net::QueryParameters::of(params), method, urlString, key);
}

std::string signedStringWithMethod(const net::QueryParameters& params, std::string_view method,
                                   std::string_view urlString, std::string_view key) {
  std::string text;
  text.append(method).append(urlString);
  for (const auto& [k, v] : params.pairs()) text.append(k).append("=").append(v);
  text.append(key);

  const std::string escaped = QVCategory::encodeString(text);
  std::string signedText;
  signedText.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size();) {
    // Only a full "%20" match advances by three: "a%20b" becomes "a+b", and any other character is
    // copied alone.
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
  // A non-object params still gets a sign, computed from params as given, but the result starts as
  // an empty object.
  fnd::Json out = params.is_object() ? params : fnd::Json::object();
  out["sign"] = signedStringWithMethod(params, method, urlString, key);
  return out;
}

std::string queryString(const fnd::Json& params) { return net::QueryParameters::of(params).unescaped(); }

}  // namespace QVParametersSign
