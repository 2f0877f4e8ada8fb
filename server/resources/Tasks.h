// What the task, sign-in and reminder resources share: China-time days, the joined-task
// record and the sign-in state. Their refusals are in Status.h.
#pragma once

#include "Db.h"
#include "Router.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bexo::server::tasks {

inline constexpr std::int64_t kMaxRemindersPerTask = 5;
// What a friend's invitation earns each side (the invite resource grants it; the home shows it).
inline constexpr std::int64_t kInviteCoin = 10;

// Tasks whose records the server treats apart: walking takes the phone's step counts, riding
// keeps one record per week (keyed by its Monday), meals records carry the three meal flags.
inline constexpr std::int64_t kWalkingTask = 3000;
inline constexpr std::int64_t kRunningTask = 3001;
inline constexpr std::int64_t kRidingTask = 3004;
inline constexpr std::int64_t kMealsTargetType = 1003;
// The phone itself as a data source: always bound, needs no partner page.
inline constexpr std::int64_t kPhoneDevice = 1000000;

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

// The moment at noon China time of a "yyyyMMdd" calendar date; none for another form or no such date.
std::optional<std::int64_t> chinaNoon(std::string_view day);

// "yyyyMMdd" of the Monday of the China-time week holding the moment.
std::string chinaMonday(std::int64_t epochSeconds);

// A positive id of at most nine digits, else 0.
std::int64_t parseId(std::string_view text);

// Coins of the sign-in that makes a run of `run` days: 5, 5, 10, 10, 15, 15, then 20.
std::int64_t signInCoin(std::int64_t run);

// The target in force on `today`: a changed target counts from the day after the change.
std::int64_t currentTarget(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view today);

bool joined(Db& db, std::int64_t userId, std::int64_t taskId);

// The device a joined task takes its data from (kPhoneDevice for the phone), 0 when it has none.
std::int64_t sourceOf(Db& db, std::int64_t userId, std::int64_t taskId);

// Day records of a task ({"yyyyMMdd": {"a","c","cg","cn","d","dv","rd","t","tid","tv"}}, meals also "f"
// and "s" with the dinner flag under "t") for those of `days` that have one. `device` 0 reads the phone's
// and the check-ins' records, another id that device's values.
nlohmann::json dayRecords(Db& db, std::int64_t userId, std::int64_t taskId, std::int64_t device,
                          const std::vector<std::string>& days);

// The user's joined tasks in the order the home lists them, each with every field of a joined-task record.
nlohmann::json joinedTasks(Db& db, std::int64_t userId, std::string_view today);

// The sign-in state of the task reply: total_coin, signin_coin, next_coin, signin_num, is_signin, invite_coin.
nlohmann::json signState(Db& db, std::int64_t userId, std::int64_t now);

}  // namespace bexo::server::tasks
