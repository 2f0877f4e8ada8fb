/*
 * Builds the app's request signature: signedText joins the method, URL, ordered parameters and
 * key, percent-escapes them and writes each "%20" as "+". signature hashes that text, and
 * signatureMatches compares a header value against it.
 */
#include "Signature.h"

#include "Md5.h"

namespace bexo::server {

std::string signedText(std::string_view method, std::string_view url, const Params& params, std::string_view key) {
  std::string text;
  text.append(method).append(url);
  // std::map orders keys by unsigned byte, which is the order the app sorts in.
  for (const auto& [k, v] : params) text.append(k).append("=").append(v);
  text.append(key);

  std::string escaped = percentEncode(text);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // For example, "a%20b" becomes "a+b"; the i += 2 and the loop step together pass over all
    // three characters.
    if (escaped.compare(i, 3, "%20") == 0) {
      out.push_back('+');
      i += 2;
    } else {
      out.push_back(escaped[i]);
    }
  }
  return out;
}

std::string signature(std::string_view method, std::string_view url, const Params& params, std::string_view key) {
  return md5Hex(signedText(method, url, params, key));
}

bool signatureMatches(std::string_view given, std::string_view method, std::string_view url, const Params& params) {
  // An MD5 hex digest is always 32 characters, so other lengths fail before any hashing.
  if (given.size() != 32) return false;
  return lowercase(given) == signature(method, url, params);
}

}  // namespace bexo::server
