#pragma once
// The data side of the sport page: the phone's step counts, the step upload's parameters, and the
// page's day lists (days since registration, the history dates, riding's Mondays).
//
// Counts and replies come back on the main loop: the upload that follows a count, like every
// request, goes out from there. The page hears of them through the callbacks it passes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"

namespace svc {
class Pedometer;
}

namespace QVStepData {

inline constexpr const char* kStepUploadPath = "/rest/3.0/task/step/data/";
inline constexpr const char* kRemoteDataPath = "/rest/3.0/task/remote/data/";

// Counts the steps from `from` to `to` and hands the count to `done` on the main loop; none after
// a failed count. A pedometer that cannot count steps counts nothing: `done` is never called and
// nothing of the caller's is kept.
void readSteps(svc::Pedometer& pedometer, double from, double to, std::function<void(int64_t steps)> done);

// The text of "steps": a JSON array holding the one entry {"dt", "steps", "et"}.
std::string stepsEntryText(const std::string& dt, const std::string& steps, const std::string& et);
// The upload's parameters: the whole day's count ("is_full" "1") of `dt`, read at `et`.
fnd::Json uploadParameters(int taskID, int targetID, const std::string& dt, const std::string& et,
                           const std::string& steps, const std::string& token);

// POSTs `steps` counted on `dt` up to `et` with the signed-in user's token; `uploaded` runs once
// the server took them (status 0), `failed` (when given) otherwise, with the reply (null for a
// failed request).
void uploadSteps(int taskID, int targetID, const std::string& dt, const std::string& et, const std::string& steps,
                 std::function<void()> uploaded, std::function<void(const fnd::Json* reply)> failed = {});

// The distance and energy of a count of steps, as the server reckons a day's: a 70 cm stride and
// 0.04 kcal a step.
inline constexpr double kKilometresPerStep = 0.0007;
inline constexpr double kKilocaloriesPerStep = 0.04;
// GETs the values the task's partner device reported; `received` gets the reply's "result" once
// the status is 0 and it is an object (anything else is a failed load and calls nothing).
void fetchRemoteData(int taskID, std::function<void(const fnd::Json* result)> received);

// Calendar days from the registration day ("yyyyMMddHHmmss", device zone) to `now`'s day, both
// counted: 1 on the registration day, 1 for a registration time that cannot be read.
int64_t daysSinceRegistration(const std::string& registerTime, double now);

struct DayLists {
  std::vector<std::string> historyDateArray;  // "yyyyMMdd" of now, now − 1 day, …, today first
  std::vector<std::string> mondayArray;       // the history's Mondays in "Asia/Shanghai", newest first
};
// `sumDays` dates, 86,400 seconds apart; Mondays only when asked for (riding).
DayLists dayLists(double now, int64_t sumDays, bool withMondays);

// The key of the record that holds `now`'s value: its date, or for a task counted by weeks
// (riding) the date of its week's Monday, picked as dayLists picks the history's Mondays.
std::string currentKey(double now, bool weekly);

// The value the ring shows for the task: steps bare, running's and riding's minutes with their
// unit ("26分钟").
std::string valueText(int taskID, int64_t value);

// What the page writes under its ring for a value against the target amount: "已达标" once the
// value reaches a target above 0, else nothing.
std::string metText(int64_t value, const std::string& targetValue);

// "H:MM" of `now` in the device's zone: the hour without a leading zero ("9:05").
std::string currentTimeText(double now);

}  // namespace QVStepData
