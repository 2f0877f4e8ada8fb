#pragma once
// The common task page's target change: the task's target groups, asked once when the page
// loads, and the sheet its target change button opens on the key window: a table of targets,
// with the group list over it when the task has several groups. The row whose words are the
// current target's is ticked; OK sends the chosen target, which the server puts in force from the
// next day, so the page keeps showing the current one. A refused change shows the server's
// "msg"; a transport failure "服务器繁忙".
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVRequestGate.h"
#include "TargetGroupsReply.h"
#include "foundation/Json.h"
#include "ui/TableView.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class QVCommonTargetSheet : public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public std::enable_shared_from_this<QVCommonTargetSheet> {
 public:
  // The task (its id and target group) and the current target's words.
  QVCommonTargetSheet(int taskID, int targetGroupID, std::string targetDescString,
                      std::weak_ptr<ui::Button> commonResetBtn);
  ~QVCommonTargetSheet() override;

  // The groups reply ("groups" and "targets"), in reply order.
  TargetGroupsReply commonGroups;
  std::vector<std::string> commonGroupgidArray;
  std::vector<std::string> commonGroupTitleArray;
  // The targets the sheet shows.
  std::vector<TargetGroupsReply::Target> commonTaskTargetArray;
  // The chosen target's ids as the reply gave them.
  std::string commonTaskIDStr;
  std::string commonTargetIDStr;
  // The row of the current target among the shown ones.
  std::ptrdiff_t cellNum = 0;

  std::shared_ptr<ui::View> commonresetTargetCoverView;
  std::shared_ptr<ui::TableView> commonTableView;
  std::shared_ptr<ui::TableView> commonGroupTableView;
  std::shared_ptr<ui::Button> commonOkBtn;

  // GET "/rest/3.0/task/target/".
  void resetTargetRequestOfCommon();
  void applyGroupsReply(const fnd::Json& reply);
  // The target change button.
  void commonResetBtnClick();
  void setupDetailTableView();
  void createDetailGroupsView();
  void close();
  // OK: removes the sheet and sends the chosen target.
  void removeResetTargetCoverView();
  void updateTaskTargetWithTaskID(const std::string& taskID, const std::string& targetID);

  bool isShown() const;
  // The row ticked yellow (none before a choice).
  std::optional<std::size_t> chosenRow() const { return chosenRow_; }

  int numberOfRowsInSection(ui::TableView* table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* table,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

 private:
  void showTargets(std::vector<TargetGroupsReply::Target> rows);
  void enableOk();
  void tickVisibleRows();

  int taskID_;
  int targetGroupID_;
  std::string targetDescString_;
  std::weak_ptr<ui::Button> commonResetBtn_;
  std::optional<std::size_t> chosenRow_;
  QVRequestGate changeGate_;
};
