#pragma once
// The sport task page of walking, running and riding. For now the least the tasks home needs:
// the record and the bound data sources it is handed, titled with the task's name, and the
// phone steps catch-up, which reads yesterday's steps from the pedometer and keeps them
// (uploading them is not here yet).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QVDataSourceModel.h"
#include "QVTaskUserModel.h"
#include "ui/ViewController.h"

class QVTaskDetailController : public ui::ViewController {
 public:
  QVTaskDetailController();

  void setDetailTaskUserModel(const QVTaskUserModel& model);
  const QVTaskUserModel& detailTaskUserModel() const { return detailTaskUserModel_; }
  // None: the opener had no bound-devices reply yet.
  void setDeviceBindingArray(std::optional<std::vector<QVDataSourceModel>> devices) {
    deviceBindingArray_ = std::move(devices);
  }
  const std::optional<std::vector<QVDataSourceModel>>& deviceBindingArray() const { return deviceBindingArray_; }

  void setTaskIDStr(std::string value) { taskIDStr_ = std::move(value); }
  const std::string& taskIDStr() const { return taskIDStr_; }
  void setTargetIDStr(std::string value) { targetIDStr_ = std::move(value); }
  const std::string& targetIDStr() const { return targetIDStr_; }

  // Counts the phone's steps from the start of yesterday to the start of today. The page keeps
  // itself alive until the count is back, so an opener may drop it at once.
  void readYesterdaySportDataOfSensor();
  // The last count read (none before the first answer or after a failed read).
  const std::optional<int64_t>& yesterdaySteps() const { return yesterdaySteps_; }

  void viewDidLoad() override;

 private:
  QVTaskUserModel detailTaskUserModel_;
  std::optional<std::vector<QVDataSourceModel>> deviceBindingArray_;
  std::string taskIDStr_;
  std::string targetIDStr_;
  std::optional<int64_t> yesterdaySteps_;
};
