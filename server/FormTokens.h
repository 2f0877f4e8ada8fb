// One-time tokens of the forms on the server's pages: each form carries a fresh token for its user
// and purpose, and a submission does its work only when it uses one up, so a form sent twice (a
// double tap, a page sent again from history, a retry after the reply was lost) does its work
// once. The token plays the part of a write's request id: the first answer is kept with it, and a
// repeat gets that answer again, so the user sees what the first submission did.
#pragma once

#include "Db.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bexo::server {

inline constexpr std::int64_t kFormTokenLifetime = 24 * 3600;  // seconds

// A new token for a form of `purpose` shown to the user; tokens past their lifetime go.
std::string issueFormToken(Db& db, std::int64_t userId, std::string_view purpose, std::int64_t now);

struct FormTokenUse {
  enum class Kind {
    First,    // used up now: do the work, then keepFormAnswer
    Repeat,   // used before: answer `answer`, do nothing
    Refused,  // not the user's, of another purpose, lapsed, unknown or missing
  };
  Kind kind = Kind::Refused;
  std::string answer;
};

// Uses the token up, or finds the answer its first use got; run it in the transaction that does
// the work and keeps the answer, so copies arriving together see one another.
FormTokenUse useFormToken(Db& db, std::string_view token, std::int64_t userId, std::string_view purpose,
                          std::int64_t now);
// The answer of a token's first use, for its repeats.
void keepFormAnswer(Db& db, std::string_view token, const std::string& answer);

}  // namespace bexo::server
