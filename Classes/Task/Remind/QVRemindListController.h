#pragma once
// The reminder list ("设置提醒") of one task: time, weekdays and an on/off switch per reminder;
// switch, swipe to delete, tap to edit, "添加提醒" for another. A switch takes no flip while its
// request is in flight.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Task/Home/QVRemindModel.h"
#include "Task/Remind/QVRemindListCell.h"
#include "ui/TableViewController.h"

namespace ui {
class Label;
}

class QVRemindListController : public ui::TableViewController, public QVRemindListCellDelegate {
 public:
  QVRemindListController();

  void setTask_id(int v) { task_id_ = v; }
  void setTarget_id(int v) { target_id_ = v; }
  void setDays(std::string v) { days_ = std::move(v); }
  void setDefaultRemindTime(std::optional<std::string> v) { defaultRemindTime_ = std::move(v); }
  void setRemind_msg(std::string v) { remind_msg_ = std::move(v); }
  void setRemind_status(int v) { remind_status_ = v; }
  void setCt(std::optional<std::string> v) { ct_ = std::move(v); }

  int task_id() const { return task_id_; }
  int target_id() const { return target_id_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Asks the server for the task's reminders, with the loading indicator.
  void loadReminds();
  // "添加提醒": the editor for a further reminder, filled from the first row.
  void addRemind();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  bool canEditRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void commitEditingStyle(ui::TableView* tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  void remindListCellDidSwitch(QVRemindListCell& cell, bool on) override;

  static constexpr const char* kReuseIdentifier = "QVRemindCell";

 private:
  void remindsFailed(const std::string& said);
  void showReminds(std::vector<QVRemindModel> reminds);
  static void followServer(const std::weak_ptr<QVRemindListController>& weakSelf, int taskID, const std::string& key);
  bool remindsLoaded_ = false;

  int task_id_ = 0;
  int target_id_ = 0;
  // Handed over by the task pages; kept, with no effect on the screen.
  std::string days_;
  std::optional<std::string> defaultRemindTime_;
  std::string remind_msg_;
  int remind_status_ = 0;
  std::optional<std::string> ct_;

  // The rows: the server's list as of the last load.
  std::vector<std::shared_ptr<QVRemindModel>> remindListArray_;
  std::shared_ptr<ui::Label> tipLabel_;
  // Drops every editor, and an older list below this one, so going back leads to the task page.
  void tidyNavigationStack();
  // Puts a switch that the server did not take back to where it was.
  void flipBack(const QVRemindModel* remind, bool on);
  // The reminders whose switch request is in flight.
  std::set<const QVRemindModel*> switching_;
};
