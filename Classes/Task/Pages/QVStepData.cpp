#include "QVStepData.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

#include "QVAccount.h"
#include "QVCategory.h"
#include "QVHTTPSessionManager.h"
#include "QVStepCircleView.h"
#include "QVTaskDetailController.h"
#include "QVTaskReplyStatus.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "services/Pedometer.h"
#include "ui/Label.h"

namespace QVStepData {

void readSteps(svc::Pedometer& pedometer, double from, double to, std::function<void(int64_t steps)> done) {
  if (!svc::Pedometer::isStepCountingAvailable()) return;
  pedometer.queryStepCount(from, to, [done = std::move(done)](const svc::PedometerData* data,
                                                              const svc::PedometerError*) mutable {
    if (!data) return;
    const int64_t steps = data->numberOfSteps;
    // The count arrives on the pedometer's queue; requests and screens belong to the main loop.
    fnd::dispatchMain([done = std::move(done), steps] { done(steps); });
  });
}

std::string stepsEntryText(const std::string& dt, const std::string& steps, const std::string& et) {
  const fnd::Json entries = fnd::Json::array({{{"dt", dt}, {"steps", steps}, {"et", et}}});
  return QVCategory::objectTojsonString(entries).value_or("[]");
}

fnd::Json uploadParameters(int taskID, int targetID, const std::string& dt, const std::string& et,
                           const std::string& steps, const std::string& token) {
  return {{"task_id", std::to_string(taskID)},
          {"target_id", std::to_string(targetID)},
          {"is_full", "1"},
          {"steps", stepsEntryText(dt, steps, et)},
          {"token", token}};
}

int64_t daysSinceRegistration(const std::string& registerTime, double now) {
  // (The date reader takes an empty text for its default date.)
  auto registered = registerTime.empty() ? std::nullopt : fnd::parseDate(registerTime, "yyyyMMddHHmmss");
  if (!registered) return 1;
  return int64_t{fnd::daysBetween(*registered, now)} + 1;
}

DayLists dayLists(double now, int64_t sumDays, bool withMondays) {
  DayLists lists;
  for (int64_t i = 0; i < sumDays; ++i) {
    const double moment = now - static_cast<double>(i) * 86400;
    std::string date = fnd::formatDate(moment, "yyyyMMdd");
    if (withMondays && fnd::weekday(moment, QVCategory::kDateTextZone) == 1) lists.mondayArray.push_back(date);
    lists.historyDateArray.push_back(std::move(date));
  }
  return lists;
}

std::string currentKey(double now, bool weekly) {
  if (weekly) {
    for (int i = 0; i < 7; ++i) {
      const double moment = now - i * 86400.0;
      if (fnd::weekday(moment, QVCategory::kDateTextZone) == 1) return fnd::formatDate(moment, "yyyyMMdd");
    }
  }
  return fnd::formatDate(now, "yyyyMMdd");
}

std::string metText(int64_t value, const std::string& targetValue) {
  const int64_t target = fnd::intValue(fnd::Json(targetValue));
  return target > 0 && value >= target ? "已达标" : "";
}

std::string currentTimeText(double now) {
  const auto parts = fnd::dateComponents(now);
  const std::string minute = (parts.minute < 10 ? "0" : "") + std::to_string(parts.minute);
  return std::to_string(parts.hour) + ":" + minute;
}

}  // namespace QVStepData

// ---- The sport page's step-data members ----

namespace {

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

void QVTaskDetailController::readSportDataOfSensor() {
  if (!pedometer) pedometer = std::make_shared<svc::Pedometer>();
  const double from = fnd::startOfDay(fnd::now());
  const double to = fnd::addDays(from, 1);
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::readSteps(*pedometer, from, to,
                        [self](int64_t steps) { self->uploadStepsDateWithSteps(std::to_string(steps)); });
}

void QVTaskDetailController::readYesterdaySportDataOfSensor() {
  const double now = fnd::now();
  overTime = fnd::formatDate(now, "yyyyMMddHHmmss");
  updateTime = fnd::formatDate(now - 86400, "yyyyMMdd");
  if (!pedometer) pedometer = std::make_shared<svc::Pedometer>();
  const double to = fnd::startOfDay(now);
  const double from = fnd::addDays(to, -1);
  // Nobody holds a catch-up page but its own count, upload and reload.
  auto self = sharedAs<QVTaskDetailController>();
  QVStepData::readSteps(*pedometer, from, to, [self](int64_t steps) {
    self->uploadStepsRequestWithDate(self->updateTime, self->overTime, std::to_string(steps));
  });
}

void QVTaskDetailController::uploadStepsDateWithSteps(const std::string& steps) {
  const double now = fnd::now();
  uploadStepsRequestWithDate(fnd::formatDate(now, "yyyyMMdd"), fnd::formatDate(now, "yyyyMMddHHmmss"), steps);
}

void QVTaskDetailController::uploadStepsRequestWithDate(const std::string& date, const std::string& endTime,
                                                        const std::string& steps) {
  auto self = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::POSTWithPath(
      QVStepData::kStepUploadPath,
      QVStepData::uploadParameters(taskID(), targetID(), date, endTime, steps, QVAccount::currentToken()), true, true, true,
      [self](const net::TaskPtr&, const fnd::Json& reply) {
        if (QVTaskReplyStatus::succeeded(reply)) self->getTaskDataRequest(self);
      },
      [self](const net::TaskPtr&, const net::Error&) {});
}

void QVTaskDetailController::timingGetHardwareData() {
  std::weak_ptr<QVTaskDetailController> weakSelf = sharedAs<QVTaskDetailController>();
  QVHTTPSessionManager::GETWithPath(
      QVStepData::kRemoteDataPath, {{"task_id", taskID()}, {"token", QVAccount::currentToken()}}, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!self || !QVTaskReplyStatus::succeeded(reply)) return;
        const fnd::Json* result = fnd::member(reply, "result");
        const fnd::Json* found = result ? fnd::member(*result, self->currentRecordKey) : nullptr;
        const fnd::Json R = found && found->is_object() ? *found : fnd::Json::object();
        self->stepsDateDict = fnd::map<QVQueryTaskData>(R);
        const int64_t dv = fnd::intValue(R, "dv");
        const bool walking = self->taskID() == kTaskIdWalkSteps;
        if (auto label = self->stepsStr.lock()) label->setText(std::to_string(dv) + (walking ? "" : "分钟"));
        if (auto label = self->kmL.lock()) label->setText(twoDecimals(fnd::doubleValue(R, "d")) + "千米");
        if (auto label = self->calL.lock()) label->setText(twoDecimals(fnd::doubleValue(R, "c")) + "千卡");
        // The mark goes with the value shown, whichever source it came from.
        if (auto label = self->bottomComOnLabel.lock()) label->setText(QVStepData::metText(dv, self->targetValue));
        if (self->taskID() == kTaskIdRunning) self->setRingFraction(double(dv));
      },
      [](const net::TaskPtr&, const net::Error&) {});
}
