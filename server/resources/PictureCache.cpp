/*
 * Hands stored pictures to a writer callback in pieces of at most kPiece bytes. send takes a small
 * picture (up to memory_/64) through whole, which keeps its bytes in entries_, with recent_ as the
 * use order and held_ as their total, all under mutex_. A large picture is streamed straight from
 * the SQLite blob instead. Both paths check the stored row against the Picture from find, so bytes
 * of a picture stored again are not sent.
 */
#include "PictureCache.h"

#include <sqlite3.h>

#include <algorithm>

namespace bexo::server {

namespace {

// The found flag is left out: two pictures match when row, time, size and content type are all
// equal.
bool samePicture(const PictureCache::Picture& a, const PictureCache::Picture& b) {
  return a.rowid == b.rowid && a.time == b.time && a.size == b.size && a.contentType == b.contentType;
}

}  // namespace

// With the default 96 MiB, pictures of up to 1.5 MiB (96 MiB / 64) are kept whole.
PictureCache::PictureCache(std::size_t memory) : memory_(memory) {}

std::size_t PictureCache::heldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// Replies already holding the shared bytes keep them; only the cache's reference and its count in
// held_ go.
void PictureCache::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  held_ -= it->second.data->size();
  recent_.erase(it->second.recent);
  entries_.erase(it);
}

PictureCache::Picture PictureCache::find(Store& store, const std::string& path) {
  // SQLite reads a blob's length from the record, not the blob.
  return store.transact([&](Db& db) {
    Picture p;
    auto st = db.query("SELECT content_type, rowid, time, length(data) FROM images WHERE path = ?", path);
    if (st.step()) p = {true, st.text(0), st.i64(1), st.i64(2), static_cast<std::size_t>(st.i64(3))};
    return p;
  });
}

std::shared_ptr<const std::string> PictureCache::whole(Store& store, const std::string& path, const Picture& picture) {
  auto cached = [&]() -> std::shared_ptr<const std::string> {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    // A held entry for another picture at this path counts as a miss; the load below replaces it.
    if (it == entries_.end() || !samePicture(it->second.picture, picture)) return nullptr;
    // splice moves the node to the front without invalidating the iterator kept in the entry.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.data;
  };
  if (auto data = cached()) return data;
  // Loads are serialized by loading_ while mutex_ is free, so lookups of held pictures do not wait
  // on a read from the store.
  std::lock_guard load(loading_);
  if (auto data = cached()) return data;  // loaded while this one waited
  auto data = store.transact([&](Db& db) -> std::shared_ptr<const std::string> {
    auto st = db.query("SELECT data FROM images WHERE rowid = ? AND path = ? AND time = ?", picture.rowid, path,
                       picture.time);
    if (!st.step()) return nullptr;
    auto bytes = std::make_shared<const std::string>(st.blob(0));
    // A blob whose length differs from picture.size belongs to another picture and is not kept.
    return bytes->size() == picture.size ? bytes : nullptr;
  });
  if (!data) return nullptr;
  std::lock_guard lock(mutex_);
  if (auto old = entries_.find(path); old != entries_.end()) {
    held_ -= old->second.data->size();
    recent_.erase(old->second.recent);
    entries_.erase(old);
  }
  // Room for it: the least recently used go. A reply sending one of them holds it until its
  // present piece is out, no longer.
  while (held_ + data->size() > memory_ && !recent_.empty()) {
    auto last = entries_.find(recent_.back());
    held_ -= last->second.data->size();
    entries_.erase(last);
    recent_.pop_back();
  }
  recent_.push_front(path);
  entries_[path] = Entry{picture, data, recent_.begin()};
  held_ += data->size();
  return data;
}

bool PictureCache::send(Store& store, const std::string& path, const Picture& picture, std::size_t offset,
                        const Write& write) {
  if (picture.size <= memory_ / 64) {
    auto data = whole(store, path, picture);
    if (!data) return false;
    // At 64 KiB a piece, a 150 KiB picture sent from offset 0 goes as 64, 64 and 22 KiB; an offset
    // at or past the end writes nothing and returns true.
    for (; offset < data->size(); offset += kPiece) {
      if (!write(std::string_view(*data).substr(offset, kPiece))) break;
    }
    return true;
  }
  // A large one from the store, a piece at a time, while the client takes them.
  return store.transact([&](Db& db) {
    {
      auto st = db.query("SELECT content_type, time, length(data) FROM images WHERE rowid = ? AND path = ?",
                         picture.rowid, path);
      // The row is checked again inside this transaction before its blob is opened by rowid.
      if (!st.step() || !samePicture({true, st.text(0), picture.rowid, st.i64(1), static_cast<std::size_t>(st.i64(2))}, picture))
        return false;
    }
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db.handle(), "main", "images", "data", picture.rowid, 0, &blob) != SQLITE_OK) {
      sqlite3_blob_close(blob);
      return false;
    }
    std::string piece(kPiece, '\0');
    bool ok = true;
    while (offset < picture.size) {
      const std::size_t n = std::min(kPiece, picture.size - offset);
      // A failed read returns false, as a changed picture does; a writer refusing a piece ends the
      // loop with true.
      if (sqlite3_blob_read(blob, piece.data(), static_cast<int>(n), static_cast<int>(offset)) != SQLITE_OK) {
        ok = false;
        break;
      }
      offset += n;
      if (!write(std::string_view(piece.data(), n))) break;
    }
    sqlite3_blob_close(blob);
    return ok;
  });
}

}  // namespace bexo::server
