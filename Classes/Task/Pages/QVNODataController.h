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
#include "ui/Nib.h"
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

  // The menu's full-screen cover, on the key window while the menu shows.
  const std::shared_ptr<ui::View>& noDataCoverView() const { return noDataCoverView_; }

  void loadView() override;
  void viewDidLoad() override;

  void handOverViewBtnClick();
  void taskDataSourceRemoveCoverView();
  void jumpRewardTask() {}
  void dataSourceEndTask();
  void exchangeDeviceBtnClick();
  void goToSelectionBtnClick();

 private:
  friend std::vector<ui::NibObject> buildNoDataPage(ui::Responder* owner);

  void setupTaskDataSourceUI();
  void pushDataSourcePage();
  void quitConfirmed();
  void sendQuit(std::vector<QVRemindModel> reminds, QVRequestGate::Pass pass);
  void taskQuit();

  QVTaskUserModel noDataUserModel_;
  std::weak_ptr<ui::Label> topTipLabel_;  // outlets
  std::weak_ptr<ui::Label> todayTaskLabel_;
  std::weak_ptr<ui::Label> rightLabel_;
  std::weak_ptr<ui::Button> resetTaskBtn_;
  std::weak_ptr<ui::Button> immediatelyRewardBtn_;
  std::weak_ptr<ui::Button> goToSelectionBtn_;
  std::weak_ptr<ui::View> topTipView_;

  int noDataTaskIDString_ = 0;
  int noDataTargetIDString_ = 0;
  int noDataTargetTypeIDString_ = 0;
  int noDataRemindStatus_ = 0;
  std::string noDataSourceString_;
  std::string noDataTargetDescString_;
  std::string noDataRemind_msgString_;
  std::shared_ptr<ui::View> noDataCoverView_;
  QVRequestGate quitGate_;
};
