/*
 * Parses Set-Cookie header values into Cookie records and keeps them in a map from domain to a
 * vector in arrival order, all behind one mutex. Every write, parsed or given directly, goes
 * through storeLocked, which replaces a cookie with the same name, domain and path, drops that
 * domain's expired cookies and enforces the per-domain and total limits. Reads copy matching
 * cookies under the lock, filtering by expiry, scheme, domain and path, then sort the copies
 * outside it. The store is never destroyed; a process-reset hook empties it.
 */
#include "net/CookieStorage.h"

#include "foundation/ProcessReset.h"
#include "foundation/Text.h"
#include "net/URLParts.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <tuple>

namespace net {

namespace {

// Seconds since 1970 as a double, the same scale as the time_t that curl_getdate returns for
// Expires.
double wallNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Leading spaces and tabs go; at the end CR and LF go as well.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// An exact match always counts; otherwise only a non-host-only cookie matches a named host on a
// label boundary: "a.example.com" matches domain "example.com", "badexample.com" does not.
bool domainMatches(const std::string& host, const Cookie& c) {
  if (host == c.domain) return true;
  if (c.hostOnly || isIPAddress(host)) return false;
  return host.size() > c.domain.size() && host.ends_with(c.domain) &&
         host[host.size() - c.domain.size() - 1] == '.';
}

// "/api" matches "/api/x" but not "/apix"; "/api/" matches "/api/x" through its own trailing
// slash.
bool pathMatches(const std::string& path, const std::string& cookiePath) {
  if (path == cookiePath) return true;
  if (!path.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

// "/a/b" gives "/a", "/a" gives "/", and an empty or relative path gives "/".
std::string defaultPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return "/";
  auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool sameCookie(const Cookie& a, const Cookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// A session cookie (no expiry) never expires here; an expiry equal to now already counts as
// expired.
bool expired(const Cookie& c, double now) { return c.expires && *c.expires <= now; }

}  // namespace

CookieStorage& CookieStorage::shared() {
  static CookieStorage* storage = new CookieStorage;  // used by the HTTP worker until exit
  return *storage;
}

void CookieStorage::setCookieFromHeader(const std::string& setCookie, const std::string& url) {
  // An oversized header is dropped whole, not truncated.
  if (setCookie.size() > kMaxCookieBytes) return;
  auto parts = parseURL(url);
  if (!parts) return;
  double now = wallNow();

  std::string_view rest = setCookie;
  auto semi = rest.find(';');
  std::string_view pair = trim(rest.substr(0, semi));
  rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  auto eq = pair.find('=');
  // A first segment without "=" drops the whole header.
  if (eq == std::string_view::npos) return;
  Cookie c;
  c.name = std::string(trim(pair.substr(0, eq)));
  c.value = std::string(trim(pair.substr(eq + 1)));
  if (c.name.empty()) return;
  // Only one pair of surrounding double quotes is removed.
  if (c.value.size() >= 2 && c.value.front() == '"' && c.value.back() == '"')
    c.value = c.value.substr(1, c.value.size() - 2);
  // Defaults: the request's own host, host-only, and the directory part of the request path.
  c.domain = parts->host;
  c.path = defaultPath(parts->path);

  // Both are collected, and Max-Age wins whatever their order in the header.
  std::optional<double> maxAge, expiresAt;
  while (!rest.empty()) {
    semi = rest.find(';');
    std::string_view attr = trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    auto aeq = attr.find('=');
    std::string key = fnd::asciiLower(trim(attr.substr(0, aeq)));
    std::string_view value = aeq == std::string_view::npos ? std::string_view() : trim(attr.substr(aeq + 1));
    if (key == "expires") {
      std::string text(value);
      time_t t = curl_getdate(text.c_str(), nullptr);
      // curl_getdate returns -1 for text it cannot read, and the attribute is then ignored.
      if (t != -1) expiresAt = static_cast<double>(t);
    } else if (key == "max-age") {
      std::string text(value);
      // "-1" or "0" gives an expiry at or before now, which deletes the stored cookie; text with
      // trailing characters is ignored.
      if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) continue;
      char* end = nullptr;
      long long secs = std::strtoll(text.c_str(), &end, 10);
      if (end && *end == '\0') maxAge = now + static_cast<double>(secs);
    } else if (key == "domain") {
      std::string d = fnd::asciiLower(value);
      while (!d.empty() && d.front() == '.') d.erase(d.begin());
      if (d.empty()) continue;
      // A Domain naming the request host itself is accepted even without a dot, but still clears
      // hostOnly so subdomains get the cookie too.
      if (d != parts->host) {
        Cookie probe;
        probe.domain = d;
        probe.hostOnly = false;
        // A server may set cookies for itself and its parent domains, never for a bare top-level name.
        if (!domainMatches(parts->host, probe) || d.find('.') == std::string::npos) return;
      }
      c.hostOnly = false;
      c.domain = d;
    } else if (key == "path") {
      // A Path not starting with "/" is ignored and the default kept.
      if (!value.empty() && value.front() == '/') c.path = std::string(value);
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    }
  }
  if (maxAge) c.expires = maxAge;
  else if (expiresAt) c.expires = expiresAt;

  // Parsing runs outside the lock; only storing holds it.
  std::lock_guard lock(mutex_);
  storeLocked(std::move(c), now);
}

void CookieStorage::setCookiesFromResponse(const HeaderList& headers, const std::string& url) {
  for (auto& [name, value] : headers)
    if (headerNameEquals(name, "Set-Cookie")) setCookieFromHeader(value, url);
}

void CookieStorage::setCookie(Cookie cookie) {
  // Normalized like a Domain attribute but not checked against any host; hostOnly stays as the
  // caller set it.
  cookie.domain = fnd::asciiLower(cookie.domain);
  while (!cookie.domain.empty() && cookie.domain.front() == '.') cookie.domain.erase(cookie.domain.begin());
  if (cookie.name.empty() || cookie.domain.empty()) return;
  if (cookie.path.empty() || cookie.path.front() != '/') cookie.path.assign(1, '/');
  std::lock_guard lock(mutex_);
  storeLocked(std::move(cookie), wallNow());
}

void CookieStorage::storeLocked(Cookie cookie, double now) {
  // operator[] may create an empty entry; the expired branch below removes it again.
  auto& list = byDomain_[cookie.domain];
  // A replaced cookie is removed first, so its successor gets a new arrival number and goes to the
  // back.
  std::erase_if(list, [&](const Cookie& old) { return sameCookie(old, cookie) || expired(old, now); });
  if (expired(cookie, now)) {  // an expiry in the past is how servers delete a cookie
    if (list.empty()) byDomain_.erase(cookie.domain);
    return;
  }
  std::size_t total = 0;
  for (auto& [_, l] : byDomain_) total += l.size();
  // At 50 cookies for a domain the front (earliest arrival) is dropped and the new one added,
  // keeping 50; otherwise, when 3000 are stored in all, the new cookie is discarded.
  if (list.size() >= kMaxCookiesPerDomain) list.erase(list.begin());  // drop the oldest
  else if (total >= kMaxCookies) return;
  // Arrival numbers only grow, so each stored cookie has a distinct one.
  cookie.arrival = ++arrivals_;
  list.push_back(std::move(cookie));
}

std::vector<Cookie> CookieStorage::cookies() const {
  double now = wallNow();
  std::vector<Cookie> out;
  {
    std::lock_guard lock(mutex_);
    for (auto& [_, list] : byDomain_)
      for (auto& c : list)
        if (!expired(c, now)) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
    return std::tie(a.domain, a.path, a.name) < std::tie(b.domain, b.path, b.name);
  });
  return out;
}

std::vector<Cookie> CookieStorage::cookiesForURL(const std::string& url) const {
  auto parts = parseURL(url);
  if (!parts) return {};
  double now = wallNow();
  bool secure = parts->scheme == "https";
  std::vector<Cookie> out;
  {
    std::lock_guard lock(mutex_);
    // Every domain's list is scanned, because a cookie set for a parent domain is filed under the
    // parent's key, not the request host.
    for (auto& [domain, list] : byDomain_) {
      for (auto& c : list) {
        if (expired(c, now) || (c.secure && !secure)) continue;
        if (!domainMatches(parts->host, c) || !pathMatches(parts->path, c.path)) continue;
        out.push_back(c);
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
    // Ties on path length go by arrival; arrivals are distinct, so the order is fully determined.
    if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
    return a.arrival < b.arrival;
  });
  return out;
}

std::string CookieStorage::cookieHeader(const std::string& url) const {
  std::string header;
  for (auto& c : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    // Name and value are joined as stored, with no quoting or escaping.
    header += c.name + "=" + c.value;
  }
  return header;
}

// Matches name and path within the normalized domain; value, hostOnly and the other flags play no
// part.
void CookieStorage::deleteCookie(const Cookie& cookie) {
  std::string domain = fnd::asciiLower(cookie.domain);
  while (!domain.empty() && domain.front() == '.') domain.erase(domain.begin());
  std::lock_guard lock(mutex_);
  auto it = byDomain_.find(domain);
  if (it == byDomain_.end()) return;
  std::erase_if(it->second, [&](const Cookie& c) { return c.name == cookie.name && c.path == cookie.path; });
  if (it->second.empty()) byDomain_.erase(it);
}

void CookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  byDomain_.clear();
}

}  // namespace net

namespace net {
namespace {
// Registered during static initialization, so the Net reset layer always empties the shared store.
const bool cookieStorageResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Net, [] {
  CookieStorage::shared().deleteAllCookies();
});
}  // namespace
}  // namespace net
