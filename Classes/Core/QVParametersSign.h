#pragma once
// NSDictionary(QVParametersSign): the request signature and the parameter text of URLs, as free
// functions on a parameter dictionary (a JSON object whose values are texts or numbers).
#include "foundation/Json.h"
#include "net/QueryParameters.h"

#include <string>
#include <string_view>

namespace QVParametersSign {

// The key the app shares with the server.
inline constexpr std::string_view kSignKey = "b03fa9d61e28c74a";

// MD5 (32 lower-case hex digits) of the escaped text: method, URL, then every parameter as
// key "=" value with nothing between pairs, keys in byte order, then the key. Spaces sign as "+".
std::string signedStringWithMethod(const fnd::Json& params, std::string_view method,
                                   std::string_view urlString, std::string_view key);
std::string signedStringWithMethod(const net::QueryParameters& params, std::string_view method,
                                   std::string_view urlString, std::string_view key);

// The parameters plus "sign" holding the signature (an existing "sign" is replaced). The result is
// const: a caller that needs to change it works on its own copy.
const fnd::Json dictionaryWithMethod(const fnd::Json& params, std::string_view method,
                                     std::string_view urlString, std::string_view key);

// "k1=v1&k2=v2…" in key order, nothing escaped (the caller escapes the whole URL).
std::string queryString(const fnd::Json& params);

}  // namespace QVParametersSign
