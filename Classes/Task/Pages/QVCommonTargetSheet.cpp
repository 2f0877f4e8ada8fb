/*
 * Fetches a task's target groups and drives the target sheet through which the user picks a new
 * target. resetTargetRequestOfCommon stores the GET reply in commonGroups, and greys out the reset
 * button when the reply reports a single target. A button click then opens the sheet with the
 * group list (two or more groups) or with the one group's targets (two or more rows). The sheet's
 * delegate calls record the chosen ids in commonTaskIDStr and commonTargetIDStr. Confirming closes
 * the sheet and PUTs those ids, but only when changeGate_ grants a pass.
 */
#include "Task/Pages/QVCommonTargetSheet.h"

#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "ui/Button.h"
#include "widgets/ProgressHUD.h"

namespace {
// Both the groups GET and the target PUT use this path; only the HTTP method tells them apart.
constexpr const char* kTargetPath = "/rest/3.0/task/target/";

}  // namespace

QVCommonTargetSheet::QVCommonTargetSheet(int taskID, int targetGroupID, std::string targetDescString,
                                         std::string headerText, std::weak_ptr<ui::Button> commonResetBtn)
    : taskID_(taskID),
      targetGroupID_(targetGroupID),
      targetDescString_(std::move(targetDescString)),
      headerText_(std::move(headerText)),
      commonResetBtn_(std::move(commonResetBtn)) {}

// The sheet lives on the key window, not in the page's view.
QVCommonTargetSheet::~QVCommonTargetSheet() { close(); }

bool QVCommonTargetSheet::isShown() const { return commonresetTargetCoverView && commonresetTargetCoverView->isShown(); }

void QVCommonTargetSheet::resetTargetRequestOfCommon() {
  fnd::Json params = {{"task_id", taskID_}, {"target_group_id", targetGroupID_}, {"token", QVAccount::currentToken()}};
  // The sheet is held weakly, so a pending request does not keep it alive.
  std::weak_ptr<QVCommonTargetSheet> weakSelf = weak_from_this();
  QVHTTPSessionManager::GETWithPath(
      kTargetPath, params, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyGroupsReply(reply);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVCommonTargetSheet::applyGroupsReply(const fnd::Json& reply) {
  // A refused reply leaves the earlier groups and the button as they were.
  if (!QVReplyStatus::succeeded(reply)) return;
  commonGroups = TargetGroupsReply::fromResult(QVReplyStatus::result(reply));
  // With a single target there is nothing to change to. The button is greyed and disabled, if it
  // still exists.
  if (!commonGroups.hasSingleTarget()) return;
  if (auto button = commonResetBtn_.lock()) {
    button->setBackgroundColor(QVPalette::kInactive);
    button->setEnabled(false);
  }
}

void QVCommonTargetSheet::commonResetBtnClick() {
  const std::size_t groupCount = commonGroups.groups.size();
  // With two or more groups, the group list comes first, and targetSheetDidPickGroup shows the
  // picked group's targets.
  if (groupCount >= 2) {
    setupDetailTableView();
    createDetailGroupsView();
    return;
  }
  // No groups opens nothing. Neither does one group with fewer than two targets: one group holding
  // one target gives rows.size() 1 and returns at the next check.
  if (groupCount != 1) return;
  const auto& rows = commonGroups.targetsOfGroup(0);
  if (rows.size() < 2) return;
  setupDetailTableView();
  showTargets(rows);
}

// The current target is found by its words.
void QVCommonTargetSheet::showTargets(std::vector<TargetGroupsReply::Target> rows) {
  std::optional<std::size_t> current;
  // The ids are cleared before the search. If no row matches targetDescString_, OK then sends
  // empty ids rather than ones left over from another group, and no row is ticked.
  commonTaskIDStr.clear();
  commonTargetIDStr.clear();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].target_desc != targetDescString_) continue;
    // The first matching row is preselected, so OK with no row tapped resends the current target.
    cellNum = std::ptrdiff_t(i);
    current = i;
    commonTaskIDStr = rows[i].task_id;
    commonTargetIDStr = rows[i].target_id;
    break;
  }
  // The sheet takes the rows; targetSheetDidChooseRow later indexes this same list through
  // sheet.targets().
  if (commonresetTargetCoverView) commonresetTargetCoverView->showTargets(std::move(rows), current);
}

void QVCommonTargetSheet::setupDetailTableView() {
  // Closing the old sheet first keeps a repeated click from leaving one open behind the new one.
  close();
  commonresetTargetCoverView = std::make_shared<QVTargetSheetView>(
      headerText_, QVTargetSheetView::Names{"commonresetTargetCoverView", "close", "commonTableView", "commonOkBtn",
                                            "commonGroupTableView"});
  commonresetTargetCoverView->setDelegate(weak_from_this());
  commonresetTargetCoverView->show();
}

void QVCommonTargetSheet::createDetailGroupsView() {
  if (commonresetTargetCoverView) commonresetTargetCoverView->showGroups(commonGroups.groups);
}

void QVCommonTargetSheet::close() {
  if (commonresetTargetCoverView) commonresetTargetCoverView->close();
}

void QVCommonTargetSheet::removeResetTargetCoverView() {
  close();
  // Sends whatever ids showTargets or the last row tap left.
  updateTaskTargetWithTaskID(commonTaskIDStr, commonTargetIDStr);
}

void QVCommonTargetSheet::updateTaskTargetWithTaskID(const std::string& taskID, const std::string& targetID) {
  // Both callbacks capture the pass, so it lives until the request ends either way. Without a
  // pass, nothing is sent.
  auto pass = changeGate_.enter();
  if (!pass) return;
  fnd::Json params = {{"task_id", taskID}, {"new_target", targetID}, {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::PUTWithPath(
      kTargetPath, params, false, false, true,
      [pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (QVReplyStatus::succeeded(reply))
          ui::ProgressHUD::showSuccess("重设成功，明天开始生效", ui::ProgressHUDMaskType::Dark);
        else
          QVReplyStatus::showInfo(reply);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark); });
}

void QVCommonTargetSheet::targetSheetDidPickGroup(QVTargetSheetView& sheet, const std::string& gid) {
  sheet.hideGroups();
  // An unknown group id shows an empty list.
  auto it = commonGroups.targets.find(gid);
  showTargets(it == commonGroups.targets.end() ? std::vector<TargetGroupsReply::Target>{} : it->second);
}

void QVCommonTargetSheet::targetSheetDidChooseRow(QVTargetSheetView& sheet, std::size_t row) {
  // `row` must lie within sheet.targets(); it is not checked here.
  commonTaskIDStr = sheet.targets()[row].task_id;
  commonTargetIDStr = sheet.targets()[row].target_id;
}

void QVCommonTargetSheet::targetSheetDidConfirm(QVTargetSheetView&) { removeResetTargetCoverView(); }
