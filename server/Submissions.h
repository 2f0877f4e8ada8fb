// The replies to the users' writes, kept by the request id the app sends with each submission
// (the "request-id" header), so a submission that arrives again (a retry after a lost or late
// reply) is answered with its first reply and stored once. Kept for a day.
#pragma once

#include "Db.h"
#include "Router.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bexo::server {

inline constexpr std::int64_t kSubmissionLifetime = 24 * 3600;  // seconds

// 8 to 64 letters, digits and "-": anything else is no request id.
bool isRequestId(std::string_view id);

// The reply first given to the user's submission `requestId` of `method` `path`, within its lifetime.
std::optional<Reply> recallSubmission(Db& db, std::int64_t userId, std::string_view requestId,
                                      std::string_view method, std::string_view path, std::int64_t now);

// Keeps `reply` for the submission; replies past their lifetime go.
void rememberSubmission(Db& db, std::int64_t userId, std::string_view requestId, std::string_view method,
                        std::string_view path, const Reply& reply, std::int64_t now);

}  // namespace bexo::server
