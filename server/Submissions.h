// The replies to the users' writes, kept by the request id the app sends with each submission
// (the "request-id" header), so a submission that arrives again (a retry after a lost or late
// reply) is answered with its first reply and stored once. Kept for a day, the newest
// kSubmissionsKept of each user; what the day has passed goes in small batches, off the requests.
#pragma once

#include "Db.h"
#include "Log.h"
#include "Router.h"
#include "Store.h"
#include "Text.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace bexo::server {

inline constexpr std::int64_t kSubmissionLifetime = 24 * 3600;  // seconds
// The app retries a write within 30 minutes, with at most 64 of them waiting: a user's newest 256
// submissions cover a retry while bounding what one user can make the store keep (~60 KB).
inline constexpr std::int64_t kSubmissionsKept = 256;

// 8 to 64 letters, digits and "-": anything else is no request id.
bool isRequestId(std::string_view id);

// What a submission asks, as a digest of its parameters but "token" (which names the user, not
// the write): the app's retry sends the same parameters again.
std::string submissionDigest(const Params& params);

struct KeptSubmission {
  std::string digest;  // "" for one kept before digests were: it matches any
  Reply reply;
};

// The user's submission `requestId` of `method` `path` kept within its lifetime.
std::optional<KeptSubmission> recallSubmission(Db& db, std::int64_t userId, std::string_view requestId,
                                               std::string_view method, std::string_view path, std::int64_t now);

// Keeps `reply` for the submission; past the user's newest kSubmissionsKept the oldest goes.
void rememberSubmission(Db& db, std::int64_t userId, std::string_view requestId, std::string_view method,
                        std::string_view path, std::string_view digest, const Reply& reply, std::int64_t now);

// Expires the submissions on a thread of its own: at once, then every `period` until destroyed.
class SubmissionSweeper {
 public:
  SubmissionSweeper(Store& store, const Log& log, std::function<std::int64_t()> now, std::chrono::seconds period);
  ~SubmissionSweeper();
  SubmissionSweeper(const SubmissionSweeper&) = delete;
  SubmissionSweeper& operator=(const SubmissionSweeper&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

inline constexpr std::int64_t kExpiryBatch = 500;
inline constexpr std::chrono::milliseconds kExpiryPause{10};

// Deletes the submissions past their lifetime, at most `batch` in each write transaction, so
// requests go on between batches; `between` runs after each full batch, and false ends the work
// early. Returns how many went.
std::size_t expireSubmissions(Store& store, std::int64_t now, std::int64_t batch = kExpiryBatch,
                              const std::function<bool()>& between = {});

}  // namespace bexo::server
