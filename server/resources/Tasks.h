// What the task, sign-in and reminder resources share: China-time days, the joined-task
// record and the sign-in state. Their refusals are in Status.h.
#pragma once

#include "Db.h"
#include "Router.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace bexo::server::tasks {

inline constexpr std::int64_t kMaxRemindersPerTask = 5;
// What a friend's invitation earns each side (the invite resource grants it; the home shows it).
inline constexpr std::int64_t kInviteCoin = 10;

struct Refusal {
  int status;
  std::string_view msg;
};

// What one request's transaction comes to: a refusal or the result.
using Outcome = std::variant<Refusal, nlohmann::json>;

// The envelope of an outcome: the refusal's status and msg, or status 0 with `okMsg`.
Reply answer(const Outcome& outcome, std::string_view okMsg = "");

// "yyyyMMdd" of the moment in China time (UTC+8, no daylight saving).
std::string chinaDay(std::int64_t epochSeconds);

// A positive id of at most nine digits, else 0.
std::int64_t parseId(std::string_view text);

// Coins of the sign-in that makes a run of `run` days: 5, 5, 10, 10, 15, 15, then 20.
std::int64_t signInCoin(std::int64_t run);

// The target in force on `today`: a changed target counts from the day after the change.
std::int64_t currentTarget(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view today);

// The user's joined tasks in the order the home lists them, each with every field of a joined-task record.
nlohmann::json joinedTasks(Db& db, std::int64_t userId, std::string_view today);

// The sign-in state of the task reply: total_coin, signin_coin, next_coin, signin_num, is_signin, invite_coin.
nlohmann::json signState(Db& db, std::int64_t userId, std::int64_t now);

}  // namespace bexo::server::tasks
