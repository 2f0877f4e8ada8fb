// What the task, sign-in and reminder resources share: China-time days, the joined-task
// record, the sign-in state and the statuses they refuse with.
//
//   450201 "任务不存在"             the task id is missing, malformed or unknown
//   450202 "目标不存在"             the target (or target group) is unknown or belongs to another task
//   450203 "您已领取过该任务"       joining a task already joined
//   450204 "您还没有领取该任务"     changing the target of, or adding a reminder to, a task not joined
//   450205 "今天已经签到过了"       a second sign-in on one China-time day
//   450301 "提醒个数超出限制"       a sixth reminder for one task
//   450401 "标签不存在"             (habit labels) an empty, malformed or unknown label list
//   450302 "提醒不存在"             the key is missing or unknown, or names a reminder of another task
//   450303 "不能修改他人的提醒"     the key names another user's reminder
//   450304 "请设置正确的提醒日期"   days not seven "0"/"1" with at least one "1"
//   450305 "请设置正确的提醒时间"   a time not three or four digits of hour 0-23, minute 00-59
//   450306 "提醒状态错误"           a switch to a status other than "0" or "1"
#pragma once

#include "Db.h"
#include "Router.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace bexo::server::tasks {

inline constexpr int kUnknownTask = 450201;
inline constexpr int kUnknownTarget = 450202;
inline constexpr int kAlreadyJoined = 450203;
inline constexpr int kNotJoined = 450204;
inline constexpr int kSignedInToday = 450205;
inline constexpr int kReminderLimit = 450301;
inline constexpr int kUnknownReminder = 450302;
inline constexpr int kOthersReminder = 450303;
inline constexpr int kBadDays = 450304;
inline constexpr int kBadTime = 450305;
inline constexpr int kBadReminderStatus = 450306;
inline constexpr int kUnknownLabel = 450401;

inline constexpr std::string_view kUnknownTaskMsg = "任务不存在";
inline constexpr std::string_view kUnknownTargetMsg = "目标不存在";
inline constexpr std::string_view kNotJoinedMsg = "您还没有领取该任务";

inline constexpr std::int64_t kMaxRemindersPerTask = 5;
// What a friend's invitation earns, as the invite resource grants it.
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
