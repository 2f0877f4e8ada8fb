// What the task, sign-in and reminder resources share: China-time days, the joined-task
// record and the sign-in state. Their refusals are in Status.h.
#pragma once

#include "Db.h"
#include "Outcome.h"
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
// What a friend's redeemed invitation earns: the inviter 100 coins, at most 1,000 a China-time day
// (the home shows the 100 as "invite_coin"), the friend who entered the code 10.
inline constexpr std::int64_t kInviterCoin = 100;
inline constexpr std::int64_t kInviterDailyCoin = 1000;
inline constexpr std::int64_t kInviteeCoin = 10;

// Tasks whose records the server treats apart: walking takes the phone's step counts, riding
// keeps one record per week (keyed by its Monday), meals records carry the three meal flags.
inline constexpr std::int64_t kWalkingTask = 3000;
inline constexpr std::int64_t kRunningTask = 3001;
inline constexpr std::int64_t kRidingTask = 3004;
inline constexpr std::int64_t kMealsTargetType = 1003;
// Target types of the check-in panels: meals and fruit check in by a photo post, the others by a tap.
inline constexpr std::int64_t kFruitTargetType = 1004;
inline constexpr std::int64_t kSleepTargetType = 1005;
inline constexpr std::int64_t kStayUpTargetType = 1006;
inline constexpr std::int64_t kSnacksTargetType = 1007;
inline constexpr std::int64_t kEyeTargetType = 1008;
inline constexpr std::int64_t kSpineTargetType = 1009;
inline constexpr bool isPanelType(std::int64_t type) { return type >= kMealsTargetType && type <= kSpineTargetType; }
inline constexpr bool isTapType(std::int64_t type) { return type >= kSleepTargetType && type <= kSpineTargetType; }
// The phone itself as a data source: always bound, needs no partner page.
inline constexpr std::int64_t kPhoneDevice = 1000000;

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
// The task must exist and be joined.
std::optional<Refusal> checkJoined(Db& db, std::int64_t userId, std::int64_t taskId);

// Seconds since midnight China time.
std::int64_t chinaSecondOfDay(std::int64_t epochSeconds);

// The number a text starts with, read like intValue: blanks, a sign, digits; 0 when there is none.
std::int64_t leadingInt(std::string_view text);

// Check-ins that meet a day: one for the types whose value names an hour or a yes (sleep, staying
// up, snacks), the target's value for the others.
std::int64_t checkInsNeeded(std::int64_t type, std::string_view value);

struct TargetInfo {
  std::int64_t id = 0, type = 0;
  std::string value;
};
std::optional<TargetInfo> targetInfo(Db& db, std::int64_t targetId);

// One more check-in on the user's day under the target in force: `dv` raised by `add`, or, with a
// meal column ("f", "s", "dinner"), that meal set and "dv" the meals counted. A day this makes met
// adds one to the task's met days.
void recordCheckIn(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view day, std::int64_t add,
                   std::string_view mealColumn = {});

// The device a joined task takes its data from (kPhoneDevice for the phone), 0 when it has none.
std::int64_t sourceOf(Db& db, std::int64_t userId, std::int64_t taskId);

// A newly joined walking task counts the phone's steps from the start; other tasks wait for the
// user to choose a source.
void startWithPhoneSteps(Db& db, std::int64_t userId, std::int64_t taskId);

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
