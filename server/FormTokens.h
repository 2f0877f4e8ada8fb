// One-time tokens of the forms on the server's pages: each form carries a fresh token for its user
// and purpose, and a submission counts only when it uses one up, so a form sent twice (a double
// tap, a page sent again from history) does its work once.
#pragma once

#include "Db.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bexo::server {

inline constexpr std::int64_t kFormTokenLifetime = 24 * 3600;  // seconds

// A new token for a form of `purpose` shown to the user; tokens past their lifetime go.
std::string issueFormToken(Db& db, std::int64_t userId, std::string_view purpose, std::int64_t now);

// Uses the token up: true when it was the user's, for `purpose`, within its lifetime and not yet used.
bool consumeFormToken(Db& db, std::string_view token, std::int64_t userId, std::string_view purpose, std::int64_t now);

}  // namespace bexo::server
