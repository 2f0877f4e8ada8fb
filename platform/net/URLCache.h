#pragma once
// The shared URL cache of the HTTP client. What it does: keeps successful (200) GET responses that
// the server marks fresh (Cache-Control max-age, or a future Expires; never with no-store,
// no-cache, private or Set-Cookie) in memory, least recently used first out, and answers a later
// GET of the same URL (the key is the URL alone, not the request headers) from memory while the
// response is fresh (real wall-clock time). Only the memory capacity limits what is held; the disk
// capacity is kept and reported but nothing is written to disk. A memory capacity of 0 turns
// caching off. Thread-safe.
#include "net/HTTPClient.h"

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace net {

class URLCache {
 public:
  static URLCache& shared();

  std::size_t memoryCapacity() const;
  std::size_t diskCapacity() const;
  // Lowering a capacity evicts what no longer fits.
  void setMemoryCapacity(std::size_t bytes);
  void setDiskCapacity(std::size_t bytes);
  std::size_t currentMemoryUsage() const;
  std::size_t currentDiskUsage() const { return 0; }

  void removeAllCachedResponses();
  std::size_t cachedResponseCount() const;

  // A fresh stored response for a GET of `url`, or none.
  std::optional<Response> cachedResponse(const std::string& url);
  // Stores the response of a GET of `url` when it may be cached (see above).
  void storeResponse(const std::string& url, const Response& response);

  static constexpr std::size_t kDefaultMemoryCapacity = 512u << 10;
  static constexpr std::size_t kDefaultDiskCapacity = 10u << 20;

 private:
  URLCache() = default;
  struct Entry {
    Response response;
    double freshUntil = 0;
    std::size_t cost = 0;
  };
  void evictLocked();
  void eraseLocked(std::map<std::string, std::list<std::pair<std::string, Entry>>::iterator>::iterator it);

  mutable std::mutex mutex_;
  std::size_t memoryCapacity_ = kDefaultMemoryCapacity;
  std::size_t diskCapacity_ = kDefaultDiskCapacity;
  std::size_t usage_ = 0;
  std::list<std::pair<std::string, Entry>> lru_;  // most recent first
  std::map<std::string, std::list<std::pair<std::string, Entry>>::iterator> index_;
};

}  // namespace net
