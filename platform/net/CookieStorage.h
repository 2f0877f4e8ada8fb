#pragma once
// The shared cookie store of the HTTP client: cookies arrive with Set-Cookie response headers
// (redirect hops included), are kept per host in memory for the life of the process, and go back
// in the "Cookie" header of every request whose URL they match. Expiry is compared with the real
// wall clock, as servers write it. Thread-safe.
#include "net/HTTPTask.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, no leading "."
  std::string path = "/";
  bool hostOnly = true;  // no Domain attribute: only this exact host gets it back
  bool secure = false;
  bool httpOnly = false;
  std::optional<double> expires;  // seconds since 1970; none for a session cookie
  uint64_t arrival = 0;           // set by the store: earlier cookies go first among equal paths
};

class CookieStorage {
 public:
  static CookieStorage& shared();

  // One Set-Cookie header value received from `url`. Invalid, foreign-domain or already expired
  // cookies are ignored (an expired one deletes the stored cookie it names).
  void setCookieFromHeader(const std::string& setCookie, const std::string& url);
  // Every Set-Cookie header of a response received from `url`.
  void setCookiesFromResponse(const HeaderList& headers, const std::string& url);
  // Adds or replaces (same name, domain and path) a cookie.
  void setCookie(Cookie cookie);

  // Every unexpired cookie, by domain, then path, then name.
  std::vector<Cookie> cookies() const;
  // The cookies a request to `url` carries, longest path first.
  std::vector<Cookie> cookiesForURL(const std::string& url) const;
  // "name=value; name2=value2" for a request to `url`, or empty.
  std::string cookieHeader(const std::string& url) const;

  // Removes the stored cookie with the same name, domain and path.
  void deleteCookie(const Cookie& cookie);
  void deleteAllCookies();

  // Bounds that keep a hostile server from filling memory.
  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 3000;
  static constexpr std::size_t kMaxCookieBytes = 4096;

 private:
  CookieStorage() = default;
  void storeLocked(Cookie cookie, double now);
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Cookie>> byDomain_;
  uint64_t arrivals_ = 0;
};

}  // namespace net
