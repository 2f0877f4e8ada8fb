#include "Submissions.h"

#include "Md5.h"

namespace bexo::server {

bool isRequestId(std::string_view id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

std::string submissionDigest(const Params& params) {
  // Each key and value after its length, so no two sets of parameters read as one text.
  std::string text;
  for (const auto& [key, value] : params) {
    if (key == "token") continue;
    text += std::to_string(key.size()) + ':' + key + std::to_string(value.size()) + ':' + value;
  }
  return md5Hex(text);
}

std::optional<KeptSubmission> recallSubmission(Db& db, std::int64_t userId, std::string_view requestId,
                                               std::string_view method, std::string_view path, std::int64_t now) {
  Stmt row = db.query(
      "SELECT digest, http, content_type, body FROM submissions "
      "WHERE user_id = ? AND request_id = ? AND method = ? AND path = ? AND created >= ?",
      userId, requestId, method, path, now - kSubmissionLifetime);
  if (!row.step()) return std::nullopt;
  KeptSubmission kept;
  kept.digest = row.text(0);
  kept.reply.http = static_cast<int>(row.i64(1));
  kept.reply.contentType = row.text(2);
  kept.reply.body = row.text(3);
  return kept;
}

void rememberSubmission(Db& db, std::int64_t userId, std::string_view requestId, std::string_view method,
                        std::string_view path, std::string_view digest, const Reply& reply, std::int64_t now) {
  db.query(
        "INSERT OR REPLACE INTO submissions "
        "(user_id, request_id, method, path, digest, http, content_type, body, created) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        userId, requestId, method, path, digest, static_cast<std::int64_t>(reply.http), reply.contentType, reply.body,
        now)
      .run();
  // Row ids grow with each insert, so the user's rows by row id are theirs oldest first. A few at a
  // time: one more than the write adds keeps the bound, and a backlog kept before there was one
  // (up to a day's) goes over the next writes and the sweep, not all inside this one.
  db.query(
        "DELETE FROM submissions WHERE rowid IN "
        "(SELECT rowid FROM submissions WHERE user_id = ? ORDER BY rowid DESC LIMIT 16 OFFSET ?)",
        userId, kSubmissionsKept)
      .run();
}

std::size_t expireSubmissions(Store& store, std::int64_t now, std::int64_t batch,
                              const std::function<bool()>& between) {
  std::size_t gone = 0;
  // Looked for first beside the writer, so a sweep with nothing to do never takes the write lock.
  if (!store.read([&](Db& db) {
        return db.scalar(0, "SELECT EXISTS (SELECT 1 FROM submissions WHERE created < ?)", now - kSubmissionLifetime);
      }))
    return 0;
  for (;;) {
    const int deleted = store.transact([&](Db& db) {
      db.query(
            "DELETE FROM submissions WHERE rowid IN "
            "(SELECT rowid FROM submissions WHERE created < ? LIMIT ?)",
            now - kSubmissionLifetime, batch)
          .run();
      return db.changes();
    });
    gone += static_cast<std::size_t>(deleted);
    if (deleted < batch || (between && !between())) return gone;
  }
}

SubmissionSweeper::SubmissionSweeper(Store& store, const Log& log, std::function<std::int64_t()> now,
                                     std::chrono::seconds period) {
  thread_ = std::thread([this, &store, &log, now = std::move(now), period] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      try {
        // The store's lock is no fair one: a pause after each batch lets the writes waiting for it in.
        expireSubmissions(store, now(), kExpiryBatch, [&] {
          std::unique_lock<std::mutex> pause(mutex_);
          return !wake_.wait_for(pause, kExpiryPause, [this] { return stopping_; });
        });
      } catch (const std::exception& e) {
        log.write(std::string("error: expiring submissions: ") + e.what());
      }
      lock.lock();
      wake_.wait_for(lock, period, [this] { return stopping_; });
    }
  });
}

SubmissionSweeper::~SubmissionSweeper() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace bexo::server
