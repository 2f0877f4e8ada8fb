// The request signature the app puts in its "sign" header: the lowercase hex MD5 of
// the percent-escaped text of method word + request URL (no query) + the parameters
// as key=value in byte order of the keys with nothing between them + the shared key,
// where every "%20" of the escaped text is then read as "+".
#pragma once

#include "Text.h"

#include <string>
#include <string_view>

namespace bexo::server {

inline constexpr std::string_view kSigningKey = "b03fa9d61e28c74a";

// The text before the digest, exposed so tests can check each step.
std::string signedText(std::string_view method, std::string_view url, const Params& params,
                       std::string_view key = kSigningKey);

std::string signature(std::string_view method, std::string_view url, const Params& params,
                      std::string_view key = kSigningKey);

// Compares without regard to the case of the hex digits.
bool signatureMatches(std::string_view given, std::string_view method, std::string_view url, const Params& params);

}  // namespace bexo::server
