#pragma once
// The task pages' target change: the task's target groups, asked once when the page loads, and
// the target sheet (QVTargetSheetView) its target change button opens, with the group list over
// it when the task has several groups. The row whose words are the current target's is ticked;
// OK sends the chosen target, which the server puts in force from the next day, so the page
// keeps showing the current one. A refused change shows the server's "msg"; a transport failure
// "服务器繁忙".
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Library/QVTargetSheetView.h"
#include "Task/Library/TargetGroupsReply.h"
#include "foundation/Json.h"

namespace ui {
class Button;
}

class QVCommonTargetSheet : public QVTargetSheetDelegate, public std::enable_shared_from_this<QVCommonTargetSheet> {
 public:
  // The task (its id and target group), the current target's words and the sheet's header.
  QVCommonTargetSheet(int taskID, int targetGroupID, std::string targetDescString, std::string headerText,
                      std::weak_ptr<ui::Button> commonResetBtn);
  ~QVCommonTargetSheet() override;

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

  void targetSheetDidPickGroup(QVTargetSheetView& sheet, const std::string& gid) override;
  void targetSheetDidChooseRow(QVTargetSheetView& sheet, std::size_t row) override;
  void targetSheetDidConfirm(QVTargetSheetView& sheet) override;

 private:
  void showTargets(std::vector<TargetGroupsReply::Target> rows);

  // The groups reply ("groups" and "targets"), in reply order.
  TargetGroupsReply commonGroups;
  // The chosen target's ids as the reply gave them.
  std::string commonTaskIDStr;
  std::string commonTargetIDStr;
  // The row of the current target among the shown ones.
  std::ptrdiff_t cellNum = 0;
  std::shared_ptr<QVTargetSheetView> commonresetTargetCoverView;

  int taskID_;
  int targetGroupID_;
  std::string targetDescString_;
  std::string headerText_;
  std::weak_ptr<ui::Button> commonResetBtn_;
  QVRequestGate changeGate_;
};
