/*
 * Stateless helpers for the sport page. They read the pedometer and hand each count over to the
 * main loop, build and POST the step upload, GET the partner device's values, and derive the
 * page's dates, record keys and texts from a timestamp in seconds. Request results reach the
 * caller only through the callbacks it passes.
 */
#include "Task/Pages/QVStepData.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVTaskUserModel.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "services/Pedometer.h"

namespace QVStepData {

void readSteps(svc::Pedometer& pedometer, double from, double to, std::function<void(int64_t steps)> done) {
  // Returning before the query drops `done`, so the caller hears nothing.
  if (!svc::Pedometer::isStepCountingAvailable()) return;
  pedometer.queryStepCount(from, to, [done = std::move(done)](const svc::PedometerData* data,
                                                              const svc::PedometerError*) mutable {
    // A failed count ends here; the error is not passed on.
    if (!data) return;
    const int64_t steps = data->numberOfSteps;
    // The count arrives on the pedometer's queue; requests and screens belong to the main loop.
    fnd::dispatchMain([done = std::move(done), steps] { done(steps); });
  });
}

std::string stepsEntryText(const std::string& dt, const std::string& steps, const std::string& et) {
  // A one-element array whose values are all text, e.g. {"dt": dt, "steps": "1234", "et": et}.
  const fnd::Json entries = fnd::Json::array({{{"dt", dt}, {"steps", steps}, {"et", et}}});
  // If serialising fails, an empty array is sent instead.
  return QVCategory::objectTojsonString(entries).value_or("[]");
}

fnd::Json uploadParameters(int taskID, int targetID, const std::string& dt, const std::string& et,
                           const std::string& steps, const std::string& token) {
  // The ids are sent as text: taskID 3 goes out as "3".
  return {{"task_id", std::to_string(taskID)},
          {"target_id", std::to_string(targetID)},
          {"is_full", "1"},
          {"steps", stepsEntryText(dt, steps, et)},
          {"token", token}};
}

void uploadSteps(int taskID, int targetID, const std::string& dt, const std::string& et, const std::string& steps,
                 std::function<void()> uploaded, std::function<void(const fnd::Json* reply)> failed) {
  QVHTTPSessionManager::POSTWithPath(
      kStepUploadPath, uploadParameters(taskID, targetID, dt, et, steps, QVAccount::currentToken()), true, true, true,
      [uploaded = std::move(uploaded), failed](const net::TaskPtr&, const fnd::Json& reply) {
        // A reply whose status is not success goes to `failed` with that reply, and a transport
        // error goes to it with null. Both are skipped when no `failed` was given.
        if (QVReplyStatus::succeeded(reply))
          uploaded();
        else if (failed)
          failed(&reply);
      },
      [failed](const net::TaskPtr&, const net::Error&) {
        if (failed) failed(nullptr);
      });
}

void fetchRemoteData(int taskID, std::function<void(const fnd::Json* result)> received) {
  QVHTTPSessionManager::GETWithPath(
      kRemoteDataPath, {{"task_id", taskID}, {"token", QVAccount::currentToken()}}, true, true, true,
      [received = std::move(received)](const net::TaskPtr&, const fnd::Json& reply) {
        // Without its records the reply is a failed load: the figures shown stay.
        const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
        // A transport error is ignored too, so the page keeps its figures.
        if (result) received(result);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

int64_t daysSinceRegistration(const std::string& registerTime, double now) {
  // (The date reader takes an empty text for its default date.)
  auto registered = registerTime.empty() ? std::nullopt : fnd::parseDate(registerTime, "yyyyMMddHHmmss");
  // An empty or unreadable registration time counts as the first day.
  if (!registered) return 1;
  // The +1 counts both end days: a registration yesterday gives 2. The day count is widened to 64
  // bits before the addition.
  return int64_t{fnd::daysBetween(*registered, now)} + 1;
}

DayLists dayLists(double now, int64_t sumDays, bool withMondays) {
  DayLists lists;
  for (int64_t i = 0; i < sumDays; ++i) {
    // Steps back in whole days of 86,400 seconds; sumDays 3 gives now, now − 1 day and now − 2
    // days, newest first.
    const double moment = now - static_cast<double>(i) * 86400;
    std::string date = fnd::formatDate(moment, "yyyyMMdd");
    // The Monday test uses kDateTextZone, while the date text uses formatDate's own zone.
    if (withMondays && fnd::weekday(moment, QVCategory::kDateTextZone) == 1) lists.mondayArray.push_back(date);
    lists.historyDateArray.push_back(std::move(date));
  }
  return lists;
}

std::string currentKey(double now, bool weekly) {
  if (weekly) {
    // Looks back at most 6 days: on a Monday this is today's date, and on a Sunday it is 6 days
    // back. If no Monday is found, the key falls back to today's date.
    for (int i = 0; i < 7; ++i) {
      const double moment = now - i * 86400.0;
      if (fnd::weekday(moment, QVCategory::kDateTextZone) == 1) return fnd::formatDate(moment, "yyyyMMdd");
    }
  }
  return fnd::formatDate(now, "yyyyMMdd");
}

std::string valueText(int taskID, int64_t value) {
  // Only the walking task has no unit: 26 for another task reads "26分钟".
  return std::to_string(value) + (taskID == kTaskIdWalkSteps ? "" : "分钟");
}

std::string metText(int64_t value, const std::string& targetValue) {
  const int64_t target = fnd::intValue(fnd::Json(targetValue));
  // The target is read as a whole number; "0" or an unreadable text never counts as met.
  return target > 0 && value >= target ? "已达标" : "";
}

std::string currentTimeText(double now) {
  const auto parts = fnd::dateComponents(now);
  // Only the minute is padded: 9 h 5 min gives "9:05".
  const std::string minute = (parts.minute < 10 ? "0" : "") + std::to_string(parts.minute);
  return std::to_string(parts.hour) + ":" + minute;
}

}  // namespace QVStepData
