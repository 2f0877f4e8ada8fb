// The server's clock under --clock (without it, BexoServer's real clock): it starts at a chosen local time (--clock) and runs
// on from there in real time, so an app started on the same time agrees with it on today.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace bexo::server {

// The moment of "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" read in the process's time zone (TZ);
// none for any other form or a field out of range.
std::optional<std::int64_t> parseLocalTime(std::string_view text);

// A clock that reads `start` now and moves on with real time.
std::function<std::int64_t()> clockStartingAt(std::int64_t start);

}  // namespace bexo::server
