#pragma once
// The no-data-source page: a task that has no data source yet, with a menu (right bar button)
// for quitting the task or choosing its source, and a button for the choice. Laid out by its
// interface file ("QVNODataController"). The opener sets the task before the view loads.
//
// Quitting confirms first, reads the task's reminders, then asks the server; only once the
// server has ended the task are the reminders' notifications cancelled and the page leaves.
// Without a task nothing is sent.
#include <memory>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Home/QVRemindModel.h"
#include "Task/Home/QVTaskUserModel.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class QVNODataController : public ui::ViewController {
 public:
  static constexpr double kPopDelay = 1.5;

  QVNODataController();
  ~QVNODataController() override;

  void setNoDataUserModel(const QVTaskUserModel& model);
  const QVTaskUserModel& noDataUserModel() const { return noDataUserModel_; }

  std::weak_ptr<ui::Label> topTipLabel;  // outlets
  std::weak_ptr<ui::Label> todayTaskLabel;
  std::weak_ptr<ui::Label> rightLabel;
  std::weak_ptr<ui::Button> resetTaskBtn;
  std::weak_ptr<ui::Button> immediatelyRewardBtn;
  std::weak_ptr<ui::Button> goToSelectionBtn;
  std::weak_ptr<ui::View> topTipView;

  // The menu's full-screen cover, on the key window while the menu shows.
  const std::shared_ptr<ui::View>& noDataCoverView() const { return noDataCoverView_; }

  int noDataTaskIDString = 0;
  int noDataTargetIDString = 0;
  int noDataTargetTypeIDString = 0;
  int noDataRemindStatus = 0;
  std::string noDataSourceString;
  std::string noDataTargetDescString;
  std::string noDataRemind_msgString;

  void loadView() override;
  void viewDidLoad() override;

  void handOverViewBtnClick();
  void taskDataSourceRemoveCoverView();
  void jumpRewardTask() {}
  void dataSourceEndTask();
  void exchangeDeviceBtnClick();
  void goToSelectionBtnClick();

 private:
  void setupTaskDataSourceUI();
  void pushDataSourcePage();
  void quitConfirmed();
  void sendQuit(std::vector<QVRemindModel> reminds, QVRequestGate::Pass pass);
  void taskQuit();

  QVTaskUserModel noDataUserModel_;
  std::shared_ptr<ui::View> noDataCoverView_;
  QVRequestGate quitGate_;
};
