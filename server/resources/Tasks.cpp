/*
 * Shared task rules for the task resources: China-time day keys on a fixed UTC+8 offset, id and
 * number parsing, the sign-in coin ladder, and which target is in force on a day. A joined task is
 * a user_tasks row whose target_id gives way to next_target_id from next_from on, and
 * currentTarget and joinedTasks read that through the same CASE expression. Check-ins add to a
 * task_days row and raise target_days once, when the day first meets its target. dayRecords turns
 * task_days rows, or a device's device_days rows, together with the targets and coin claims, into
 * records keyed by yyyyMMdd day.
 */
#include "Tasks.h"

#include "Accounts.h"
#include "Status.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace bexo::server::tasks {

namespace {

// A fixed eight hours, since China keeps no daylight saving, so every day here is exactly 86,400
// seconds.
constexpr std::int64_t kChinaOffset = 8 * 3600;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Months 1 and 2 count as the last months of the year before, so a leap day ends the shifted
  // year; era splits years into 400-year cycles of 146,097 days, rounding down for negative years,
  // and 719468 moves day 0 to the epoch.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

double cents(double value) { return std::round(value * 100) / 100; }

// A sleep device's recorded time (HHMM) at or before the hour, counted round the clock from noon
// so that 00:45 is later than 23:00.
bool asleepBy(std::int64_t hhmm, std::int64_t hour) {
  // Minutes after noon, 0..1439; adding 1440 keeps the remainder positive for times before noon.
  // E.g. 00:45 is 765 and 23:00 is 660, so with hour 23 an 00:45 fails while 22:30 (630) passes.
  auto fromNoon = [](std::int64_t minutes) { return ((minutes - 720) % 1440 + 1440) % 1440; };
  return fromNoon(hhmm / 100 * 60 + hhmm % 100) <= fromNoon(hour * 60);
}

}  // namespace

std::string chinaDay(std::int64_t epochSeconds) { return chinaTimeDigits(epochSeconds).substr(0, 8); }

std::optional<std::int64_t> chinaNoon(std::string_view day) {
  if (day.size() != 8 || !isDigits(day)) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t n) { return std::stoll(std::string(day.substr(at, n))); };
  std::int64_t y = number(0, 4), m = number(4, 2), d = number(6, 2);
  // Only plainly bad fields are rejected here; a 31st in a 30-day month passes and rolls into the
  // next month, which the round trip below catches.
  if (y < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  std::int64_t noon = daysFromCivil(y, m, d) * 86400 + 12 * 3600 - kChinaOffset;
  if (chinaDay(noon) != day) return std::nullopt;  // the 31st of a shorter month, 29 February of another year
  return noon;
}

std::string chinaMonday(std::int64_t epochSeconds) {
  std::int64_t local = epochSeconds + kChinaOffset;
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  // Day 0 was a Thursday, so a Thursday gives 3 days since Monday and a Monday gives 0.
  std::int64_t sinceMonday = ((days + 3) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  return chinaDay(epochSeconds - sinceMonday * 86400);
}

std::int64_t parseId(std::string_view text) {
  // 0 means no id: empty text, non-digits or more than nine digits, which keeps the value far
  // inside int64.
  if (text.empty() || text.size() > 9 || !isDigits(text)) return 0;
  return std::stoll(std::string(text));
}

std::int64_t signInCoin(std::int64_t run) {
  if (run < 1) run = 1;
  // Runs below 1 count as 1; runs 1-2 earn 5, 3-4 earn 10, 5-6 earn 15, and 7 or more earn 20.
  return run >= 7 ? 20 : 5 * ((run + 1) / 2);
}

namespace {

// A pending change takes over once next_from, a fixed-width yyyyMMdd string compared as text, is
// at or before the bound day; its placeholder must be bound before any that follow it in the
// query.
constexpr std::string_view kTargetInForce =
    "CASE WHEN next_target_id IS NOT NULL AND next_from <= ? THEN next_target_id ELSE target_id END";

}  // namespace

std::int64_t currentTarget(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view today) {
  return db.scalar(0, "SELECT " + std::string(kTargetInForce) + " FROM user_tasks WHERE user_id = ? AND task_id = ?",
                   today, userId, taskId);
}

bool joined(Db& db, std::int64_t userId, std::int64_t taskId) {
  return db.scalar(0, "SELECT COUNT(*) FROM user_tasks WHERE user_id = ? AND task_id = ?", userId, taskId) != 0;
}

std::optional<Refusal> checkJoined(Db& db, std::int64_t userId, std::int64_t taskId) {
  // An unknown task is refused before membership is checked, so id 0 always answers kUnknownTask.
  if (taskId == 0 || !db.scalar(0, "SELECT COUNT(*) FROM tasks WHERE id = ?", taskId)) {
    return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
  }
  if (!joined(db, userId, taskId)) return Refusal{status::kNotJoined, status::kNotJoinedMsg};
  return std::nullopt;
}

std::int64_t chinaSecondOfDay(std::int64_t epochSeconds) {
  return ((epochSeconds + kChinaOffset) % 86400 + 86400) % 86400;
}

// Skips spaces, tabs and newlines, reads an optional sign and at most 18 digits, and stops at the
// first other character: "30min" gives 30, "-5" gives -5, "abc" or "" gives 0; 18 digits cannot
// overflow int64.
std::int64_t leadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (std::size_t digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::int64_t checkInsNeeded(std::int64_t type, std::string_view value) {
  // Sleep, stay-up and snacks targets are met by one check-in; the others need the number their
  // value starts with, and a result of 0 or less means the day can never be met.
  if (type == kSleepTargetType || type == kStayUpTargetType || type == kSnacksTargetType) return 1;
  return leadingInt(value);
}

std::optional<TargetInfo> targetInfo(Db& db, std::int64_t targetId) {
  auto st = db.query("SELECT type_id, value FROM targets WHERE id = ?", targetId);
  if (!st.step()) return std::nullopt;
  return TargetInfo{targetId, st.i64(0), st.text(1)};
}

void recordCheckIn(Db& db, std::int64_t userId, std::int64_t taskId, std::string_view day, std::int64_t add,
                   std::string_view mealColumn) {
  std::int64_t targetId = currentTarget(db, userId, taskId, day);
  auto target = targetInfo(db, targetId);
  std::int64_t needed = target ? checkInsNeeded(target->type, target->value) : 0;
  auto met = [&] {
    std::int64_t dv = db.scalar(0, "SELECT dv FROM task_days WHERE user_id = ? AND task_id = ? AND day = ?", userId,
                                taskId, day);
    return needed > 0 && dv >= needed;
  };
  // Read before the update so that target_days grows only on the check-in that first meets the
  // day's target; later check-ins on a day already met add nothing.
  bool before = met();
  db.query("INSERT OR IGNORE INTO task_days (user_id, task_id, day, target_id) VALUES (?, ?, ?, ?)", userId, taskId,
           day, targetId)
      .run();
  // Without a meal, add goes onto dv. With one, the right-hand side reads the row's old values, so
  // dv becomes the count of meals marked: f 1 and a first s give 1+0+0-0+1 = 2, and marking s
  // again still gives 2.
  if (mealColumn.empty()) {
    db.query("UPDATE task_days SET dv = dv + ? WHERE user_id = ? AND task_id = ? AND day = ?", add, userId, taskId,
             day)
        .run();
  } else {
    // The column name comes from the caller's fixed set, never from a request.
    db.query("UPDATE task_days SET " + std::string(mealColumn) +
                 " = 1, dv = f + s + dinner - " + std::string(mealColumn) +
                 " + 1 WHERE user_id = ? AND task_id = ? AND day = ?",
             userId, taskId, day)
        .run();
  }
  if (!before && met()) {
    db.query("UPDATE user_tasks SET target_days = target_days + 1 WHERE user_id = ? AND task_id = ?", userId, taskId)
        .run();
  }
}

std::int64_t sourceOf(Db& db, std::int64_t userId, std::int64_t taskId) {
  return db.scalar(0, "SELECT did FROM task_sources WHERE user_id = ? AND task_id = ?", userId, taskId);
}

void startWithPhoneSteps(Db& db, std::int64_t userId, std::int64_t taskId) {
  if (taskId != kWalkingTask) return;
  db.query("INSERT OR IGNORE INTO task_sources (user_id, task_id, did, name) VALUES (?, ?, ?, '手机')", userId, taskId,
           kPhoneDevice)
      .run();
}

nlohmann::json dayRecords(Db& db, std::int64_t userId, std::int64_t taskId, std::int64_t device,
                          const std::vector<std::string>& days) {
  nlohmann::json records = nlohmann::json::object();
  if (days.empty()) return records;
  // The smallest and largest keys bound one range query per table; wanted then drops days inside
  // that range that were not asked for, such as the non-Monday days of a riding week.
  auto [first, last] = std::minmax_element(days.begin(), days.end());
  const std::unordered_set<std::string> wanted(days.begin(), days.end());

  struct Target {
    std::int64_t value, coin, type, needed, hour;
  };
  std::unordered_map<std::int64_t, Target> targets;
  auto t = db.query("SELECT id, CAST(value AS INTEGER), coin, type_id, value FROM targets WHERE task_id = ?", taskId);
  while (t.step()) {
    std::string value = t.text(4);
    // hour comes from the value's first two characters, e.g. "23:00" gives 23; only a device's
    // sleep records use it.
    targets[t.i64(0)] = {t.i64(1), t.i64(2), t.i64(3), checkInsNeeded(t.i64(3), value),
                         leadingInt(value.substr(0, 2))};
  }

  std::unordered_set<std::string> claimed;
  auto c = db.query("SELECT day FROM coin_claims WHERE user_id = ? AND task_id = ? AND day BETWEEN ? AND ?", userId,
                    taskId, *first, *last);
  while (c.step()) claimed.insert(c.text(0));

  // Own records come from task_days, a device's from device_days with 0 for the three meal flags,
  // so the same column numbers serve both.
  auto rows = device == 0 ? db.query("SELECT day, target_id, dv, d, c, f, s, dinner FROM task_days "
                                     "WHERE user_id = ? AND task_id = ? AND day BETWEEN ? AND ?",
                                     userId, taskId, *first, *last)
                          : db.query("SELECT day, target_id, dv, d, c, 0, 0, 0 FROM device_days "
                                     "WHERE user_id = ? AND task_id = ? AND did = ? AND day BETWEEN ? AND ?",
                                     userId, taskId, device, *first, *last);
  while (rows.step()) {
    std::string day = rows.text(0);
    if (!wanted.count(day)) continue;
    std::int64_t targetId = rows.i64(1);
    auto found = targets.find(targetId);
    Target target = found == targets.end() ? Target{0, 0, 0, 0, 0} : found->second;
    std::int64_t dv = rows.i64(2);
    bool met = target.needed > 0 && dv >= target.needed;
    // A device's sleep value is the HHMM time it recorded, met when that time is at or before the
    // target's hour.
    if (device != 0 && target.type == kSleepTargetType) met = asleepBy(dv, target.hour);
    nlohmann::json record = {
        {"a", met ? "1" : "0"},
        {"c", cents(rows.f64(4))},
        {"cg", claimed.count(day) ? 1 : 0},
        {"cn", target.coin},
        {"d", cents(rows.f64(3))},
        {"dv", dv},
        {"rd", 0},
        {"t", targetId},
        {"tid", taskId},
        {"tv", target.value},
    };
    if (target.type == kMealsTargetType) {
      // The meals panel reads breakfast, lunch and dinner as "f", "s" and "t".
      record["f"] = rows.i64(5);
      record["s"] = rows.i64(6);
      record["t"] = rows.i64(7);
    }
    // Days without a row stay absent from the result, which callers test with contains.
    records[day] = std::move(record);
  }
  return records;
}

nlohmann::json joinedTasks(Db& db, std::int64_t userId, std::string_view today) {
  nlohmann::json list = nlohmann::json::array();
  // Today is bound twice, once for the target id column and once for the join; the inner joins
  // drop a task whose task row or in-force target has no row.
  auto st = db.query("SELECT ut.task_id, " + std::string(kTargetInForce) +
                         ", ut.last_days, ut.target_days, ut.coin, t.name, t.icon, t.remind_msg, t.circle_id, "
                         "g.type_id, g.description, g.value, g.unit, g.group_id, g.remind_time, g.days, "
                         "EXISTS (SELECT 1 FROM reminders r WHERE r.user_id = ut.user_id AND r.task_id = ut.task_id "
                         "AND r.status = '1') "
                         "FROM user_tasks ut JOIN tasks t ON t.id = ut.task_id "
                         "JOIN targets g ON g.id = (" +
                         std::string(kTargetInForce) +
                         ") "
                         "WHERE ut.user_id = ? ORDER BY ut.position, ut.task_id",
                     today, today, userId);
  while (st.step()) {
    list.push_back({
        {"task_id", st.i64(0)},
        {"target_id", st.i64(1)},
        {"target_type_id", st.i64(9)},
        {"target_desc", st.text(10)},
        {"template_id", 0},
        {"target_value", st.text(11)},
        {"target_unit", st.text(12)},
        {"coin", st.i64(4)},
        {"last_days", st.i64(2)},
        {"uid", std::to_string(userId)},
        {"target_days", st.i64(3)},
        {"task_name", st.text(5)},
        {"task_icon", st.text(6)},
        {"remind_msg", st.text(7)},
        {"remind_status", st.i64(16)},
        {"circle_id", st.i64(8)},
        {"target_group_id", st.i64(13)},
        {"time", st.text(14)},
        {"days", st.text(15)},
        {"limit", 0},
        {"period_id", ""},
    });
  }
  return list;
}

nlohmann::json signState(Db& db, std::int64_t userId, std::int64_t now) {
  std::string today = chinaDay(now);
  std::int64_t yesterdayRun =
      db.scalar(0, "SELECT run FROM sign_ins WHERE user_id = ? AND day = ?", userId, chinaDay(now - 86400));
  auto st = db.query("SELECT run, coin FROM sign_ins WHERE user_id = ? AND day = ?", userId, today);
  bool signedIn = st.step();
  // When not signed in today, it shows yesterday's run (0 after a gap) and what today's sign-in
  // would earn. E.g. yesterday's run 6: signin_num 6, signin_coin 20 for run 7, next_coin 20;
  // signed in today on run 2: signin_coin 5, next_coin 10.
  std::int64_t run = signedIn ? st.i64(0) : yesterdayRun;
  std::int64_t todayCoin = signedIn ? st.i64(1) : signInCoin(yesterdayRun + 1);
  std::int64_t nextCoin = signInCoin(signedIn ? run + 1 : yesterdayRun + 2);
  return {
      {"total_coin", coinsOf(db, userId)}, {"signin_coin", todayCoin},   {"next_coin", nextCoin}, {"signin_num", run},
      {"is_signin", signedIn ? 1 : 0},     {"invite_coin", kInviterCoin},
  };
}

}  // namespace bexo::server::tasks
