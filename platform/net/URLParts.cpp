/*
 * Splits an absolute URL into scheme, host, port, path and query with libcurl's URL API. It
 * lower-cases the scheme and host and strips the brackets from an IPv6 host. It tells address
 * literals from host names with inet_pton.
 */
#include "net/URLParts.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "foundation/Text.h"

namespace net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Gives an empty string when libcurl reports an error or no text for the part, so a missing part
// and a failed read look the same to callers. Otherwise it copies libcurl's text and frees it.
std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, flags) != CURLUE_OK || !text) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

std::optional<URLParts> parseURL(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  // CURLU_NON_SUPPORT_SCHEME lets a URL whose scheme libcurl cannot fetch still be split.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  URLParts p;
  p.scheme = fnd::asciiLower(part(u.get(), CURLUPART_SCHEME));
  p.host = fnd::asciiLower(part(u.get(), CURLUPART_HOST));
  if (p.host.size() > 2 && p.host.front() == '[' && p.host.back() == ']')
    p.host = p.host.substr(1, p.host.size() - 2);
  std::string port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  p.port = port.empty() ? 0 : std::atoi(port.c_str());
  p.path = part(u.get(), CURLUPART_PATH);
  if (p.path.empty()) p.path.assign(1, '/');
  p.query = part(u.get(), CURLUPART_QUERY);
  // A URL that parses but names no host yields no result.
  if (p.host.empty()) return std::nullopt;
  return p;
}

bool isIPAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace net
