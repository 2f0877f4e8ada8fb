// Stored pictures held once in memory and shared by every reply that sends them: a client that
// reads slowly keeps a reference, not a copy. The buffers alive at once (kept here or still being
// sent after they left) are bounded; past the bound a picture not in memory is not loaded.
#pragma once

#include "Store.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bexo::server {

class PictureCache {
 public:
  explicit PictureCache(std::size_t liveLimit = 96 * 1024 * 1024);

  struct Picture {
    enum class State { Found, Missing, Busy } state = State::Missing;  // Busy: past the bound, try later
    std::string contentType;
    std::shared_ptr<const std::string> data;
  };

  // The picture stored at `path`, from memory while the stored row is unchanged.
  Picture get(Store& store, const std::string& path);
  // `path` is being stored again: what is held of it is not served any more.
  void forget(const std::string& path);

  std::size_t liveBytes() const { return *live_; }

 private:
  struct Entry {
    std::string contentType;
    std::int64_t rowid = 0, time = 0, size = 0;
    std::shared_ptr<const std::string> data;
    std::list<std::string>::iterator recent;
  };

  std::size_t liveLimit_;
  std::shared_ptr<std::atomic<std::size_t>> live_;  // outlives the cache while buffers are out
  std::mutex mutex_;
  std::mutex loading_;  // one load at a time: a crowd asking for one picture loads it once
  std::map<std::string, Entry> entries_;
  std::list<std::string> recent_;  // most recently used first
};

}  // namespace bexo::server
