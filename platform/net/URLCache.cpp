/*
 * Keeps HTTP 200 responses in memory, keyed by address, until their freshness time runs out.
 * Entries sit in a list ordered from most to least recently used, with a map from address to list
 * position. The running usage_ total is kept within memoryCapacity_ by dropping entries from the
 * list's tail, and a hit moves to the front. One mutex guards all of this state.
 */
#include "net/URLCache.h"


#include "foundation/ProcessReset.h"
#include "foundation/Text.h"
#include <curl/curl.h>

#include <chrono>
#include <cctype>
#include <cstdlib>

namespace net {

namespace {

// Seconds since the Unix epoch, the same scale as the time_t returned by curl_getdate, so an
// Expires time can be compared with it.
double cacheWallNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Seconds the response stays fresh, or none when it must not be stored.
std::optional<double> freshnessLifetime(const Response& r, double now) {
  // A response that sets a cookie is never stored, whatever its cache headers say.
  if (findHeader(r.headers, "Set-Cookie")) return std::nullopt;
  std::optional<double> maxAge;
  if (auto cc = findHeader(r.headers, "Cache-Control")) {
    std::string text = fnd::asciiLower(*cc);
    std::size_t pos = 0;
    while (pos <= text.size()) {
      auto comma = text.find(',', pos);
      std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      // Past the last comma, pos becomes size()+1, which ends the loop; an empty header still
      // yields one empty item.
      pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
      while (!item.empty() && item.front() == ' ') item.erase(item.begin());
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (item == "no-store" || item == "no-cache" || item == "private") return std::nullopt;
      if (item.starts_with("max-age=")) {
        char* end = nullptr;
        double v = std::strtod(item.c_str() + 8, &end);
        // The number must run to the end of the item: "max-age=60" gives 60, while "max-age=60s"
        // is ignored.
        if (end && *end == '\0') maxAge = v;
      }
    }
  }
  // max-age wins over Expires; max-age=0 or a negative value means not stored, rather than falling
  // through to Expires.
  if (maxAge) return *maxAge > 0 ? maxAge : std::nullopt;
  if (auto expires = findHeader(r.headers, "Expires")) {
    time_t t = curl_getdate(expires->c_str(), nullptr);
    // An unparsable date or one already past stores nothing; an Expires time 300 s ahead gives a
    // lifetime of 300 s.
    if (t != -1 && static_cast<double>(t) > now) return static_cast<double>(t) - now;
  }
  return std::nullopt;
}

}  // namespace

URLCache& URLCache::shared() {
  static URLCache* cache = new URLCache;  // used by the HTTP worker until exit
  return *cache;
}

std::size_t URLCache::memoryCapacity() const {
  std::lock_guard lock(mutex_);
  return memoryCapacity_;
}

std::size_t URLCache::diskCapacity() const {
  std::lock_guard lock(mutex_);
  return diskCapacity_;
}

void URLCache::setMemoryCapacity(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  memoryCapacity_ = bytes;
  evictLocked();
}

void URLCache::setDiskCapacity(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  diskCapacity_ = bytes;
}

std::size_t URLCache::currentMemoryUsage() const {
  std::lock_guard lock(mutex_);
  return usage_;
}

std::size_t URLCache::cachedResponseCount() const {
  std::lock_guard lock(mutex_);
  return index_.size();
}

void URLCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  usage_ = 0;
}

void URLCache::eraseLocked(
    std::map<std::string, std::list<std::pair<std::string, Entry>>::iterator>::iterator it) {
  usage_ -= it->second->second.cost;
  lru_.erase(it->second);
  index_.erase(it);
}

void URLCache::evictLocked() {
  while (usage_ > memoryCapacity_ && !lru_.empty()) eraseLocked(index_.find(lru_.back().first));
}

std::optional<Response> URLCache::cachedResponse(const std::string& url) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(url);
  if (it == index_.end()) return std::nullopt;
  if (it->second->second.freshUntil <= cacheWallNow()) {
    eraseLocked(it);
    return std::nullopt;
  }
  lru_.splice(lru_.begin(), lru_, it->second);
  Response r = it->second->second.response;
  r.fromCache = true;
  return r;
}

void URLCache::storeResponse(const std::string& url, const Response& response) {
  if (response.statusCode != 200) return;
  double now = cacheWallNow();
  auto lifetime = freshnessLifetime(response, now);
  if (!lifetime) return;
  // The cost counts bytes of the address, the body, the final URL and every header name and value.
  std::size_t cost = url.size() + response.body.size() + response.url.size();
  for (auto& [k, v] : response.headers) cost += k.size() + v.size();
  std::lock_guard lock(mutex_);
  // One response may take at most a twentieth of the cache, so a single large body cannot flush it.
  if (cost > memoryCapacity_ / 20) return;
  if (auto it = index_.find(url); it != index_.end()) eraseLocked(it);
  lru_.emplace_front(url, Entry{response, now + *lifetime, cost});
  index_[url] = lru_.begin();
  usage_ += cost;
  evictLocked();
}

}  // namespace net

namespace net {
namespace {
const bool urlCacheResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Net, [] {
  auto& cache = URLCache::shared();
  cache.removeAllCachedResponses();
  cache.setMemoryCapacity(URLCache::kDefaultMemoryCapacity);
  cache.setDiskCapacity(URLCache::kDefaultDiskCapacity);
});
}  // namespace
}  // namespace net
