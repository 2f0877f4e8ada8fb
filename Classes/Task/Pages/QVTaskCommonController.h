#pragma once
// The common task page of every task without the sport page. For now the least the tasks home
// needs: the record, its reminder text and the bound data sources it is handed, titled with the
// task's name.
#include <optional>
#include <string>
#include <vector>

#include "QVDataSourceModel.h"
#include "QVTaskUserModel.h"
#include "ui/ViewController.h"

class QVTaskCommonController : public ui::ViewController {
 public:
  QVTaskCommonController();

  void setTaskUserModel(const QVTaskUserModel& model);
  const QVTaskUserModel& taskUserModel() const { return taskUserModel_; }
  void setRemind_msgString(std::string text) { remind_msgString_ = std::move(text); }
  const std::string& remind_msgString() const { return remind_msgString_; }
  // None: the opener had no bound-devices reply yet.
  void setCommonDeviceBindingArray(std::optional<std::vector<QVDataSourceModel>> devices) {
    commonDeviceBindingArray_ = std::move(devices);
  }
  const std::optional<std::vector<QVDataSourceModel>>& commonDeviceBindingArray() const {
    return commonDeviceBindingArray_;
  }

  void viewDidLoad() override;

 private:
  QVTaskUserModel taskUserModel_;
  std::string remind_msgString_;
  std::optional<std::vector<QVDataSourceModel>> commonDeviceBindingArray_;
};
