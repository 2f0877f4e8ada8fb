// Stored pictures sent a piece at a time, so a client that reads slowly holds one piece, however
// large the picture. A picture up to a 64th of the memory given is kept whole in memory (least
// recently used first out), so avatars, banners and post photos are not read from the store for
// every reply; a larger one is read from the store a piece at a time as its client takes it.
#pragma once

#include "Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace bexo::server {

class PictureCache {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;

  explicit PictureCache(std::size_t memory = 96 * 1024 * 1024);

  // A stored picture as it stands, without its bytes.
  struct Picture {
    bool found = false;
    std::string contentType;
    std::int64_t rowid = 0, time = 0;
    std::size_t size = 0;
  };
  using Write = std::function<bool(std::string_view piece)>;

  Picture find(Store& store, const std::string& path);
  // Hands `write` the bytes of `picture` (found at `path`) from `offset` on, at most kPiece at a
  // time, until `write` returns false or the picture ends; false when the stored picture is not
  // that one any more (stored again or deleted).
  bool send(Store& store, const std::string& path, const Picture& picture, std::size_t offset, const Write& write);
  // `path` is being stored again: what is held of it is not served any more.
  void forget(const std::string& path);

  std::size_t heldBytes() const;

 private:
  struct Entry {
    Picture picture;
    std::shared_ptr<const std::string> data;
    std::list<std::string>::iterator recent;
  };

  // The whole picture from memory, or read and kept; null when the stored one is not that one.
  std::shared_ptr<const std::string> whole(Store& store, const std::string& path, const Picture& picture);

  const std::size_t memory_;
  mutable std::mutex mutex_;
  std::mutex loading_;  // one load at a time: a crowd asking for one picture loads it once
  std::map<std::string, Entry> entries_;
  std::list<std::string> recent_;  // most recently used first
  std::size_t held_ = 0;
};

}  // namespace bexo::server
