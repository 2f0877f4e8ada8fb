#include "PictureCache.h"

namespace bexo::server {

PictureCache::PictureCache(std::size_t liveLimit)
    : liveLimit_(liveLimit), live_(std::make_shared<std::atomic<std::size_t>>(0)) {}

void PictureCache::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end()) return;
  recent_.erase(it->second.recent);
  entries_.erase(it);
}

PictureCache::Picture PictureCache::get(Store& store, const std::string& path) {
  struct Row {
    bool found = false;
    std::string contentType;
    std::int64_t rowid = 0, time = 0, size = 0;
  };
  // The row's identity without its data (SQLite reads a blob's length from the record).
  auto row = [&] {
    return store.transact([&](Db& db) {
      Row r;
      auto st = db.query("SELECT content_type, rowid, time, length(data) FROM images WHERE path = ?", path);
      if (st.step()) r = {true, st.text(0), st.i64(1), st.i64(2), st.i64(3)};
      return r;
    });
  };
  auto cached = [&](const Row& r) -> std::shared_ptr<const std::string> {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return nullptr;
    const Entry& e = it->second;
    if (e.contentType != r.contentType || e.rowid != r.rowid || e.time != r.time || e.size != r.size) {
      recent_.erase(it->second.recent);
      entries_.erase(it);
      return nullptr;
    }
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return e.data;
  };

  Row r = row();
  if (!r.found) return {};
  if (auto data = cached(r)) return {Picture::State::Found, r.contentType, data};

  std::lock_guard load(loading_);
  r = row();  // it may have been loaded, or changed, while this one waited
  if (!r.found) return {};
  if (auto data = cached(r)) return {Picture::State::Found, r.contentType, data};
  const auto size = static_cast<std::size_t>(r.size);
  {
    // Room for it: pictures nobody is being sent go, least recently used first.
    std::lock_guard lock(mutex_);
    for (auto it = recent_.end(); *live_ + size > liveLimit_ && it != recent_.begin();) {
      --it;
      auto entry = entries_.find(*it);
      if (entry->second.data.use_count() > 1) continue;
      entries_.erase(entry);
      it = recent_.erase(it);
    }
    if (*live_ + size > liveLimit_) return {Picture::State::Busy, "", nullptr};
  }
  auto blob = store.transact([&](Db& db) {
    Row now;
    std::string data;
    auto st = db.query("SELECT content_type, rowid, time, data FROM images WHERE path = ?", path);
    if (st.step()) {
      now = {true, st.text(0), st.i64(1), st.i64(2), 0};
      data = st.blob(3);
      now.size = static_cast<std::int64_t>(data.size());
    }
    return std::pair(now, std::move(data));
  });
  if (!blob.first.found) return {};
  r = blob.first;
  *live_ += blob.second.size();
  std::shared_ptr<const std::string> data(new std::string(std::move(blob.second)),
                                          [live = live_](const std::string* s) {
                                            *live -= s->size();
                                            delete s;
                                          });
  std::lock_guard lock(mutex_);
  if (auto old = entries_.find(path); old != entries_.end()) {
    recent_.erase(old->second.recent);
    entries_.erase(old);
  }
  recent_.push_front(path);
  entries_[path] = Entry{r.contentType, r.rowid, r.time, r.size, data, recent_.begin()};
  return {Picture::State::Found, r.contentType, data};
}

}  // namespace bexo::server
