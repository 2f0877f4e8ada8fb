#pragma once
// A task's intro page: the task's introduction (a server web page) above the join button. The
// button opens the target sheet (first the group list when the task has several groups) or, for
// a task with a single target, joins at once. Confirming joins the task, or changes its target
// once joined (in force from the next day). After a join the page offers to set a reminder:
// the reminder list when the task has reminders, else the reminder editor.
//
// Only a reply with status 0 stores or moves on; a refusal shows its "msg" (QVReplyStatus). A
// target load that failed before any came says so in the join button's place, with a retry.
// A target reply without anything to choose leaves the button grey and disabled, and so does a
// page opened without a task id, which sends nothing.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QVRequestGate.h"
#include "Task/Library/QVTargetSheetView.h"
#include "Task/Library/TargetGroupsReply.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui
namespace net {
class WebView;
}

class QVGetTaskController : public ui::ViewController, public QVTargetSheetDelegate {
 public:
  QVGetTaskController();
  ~QVGetTaskController() override;

  // Set by the opener before the push.
  void setTask_id(nlohmann::json v) { task_id_ = std::move(v); }
  void setUrl(std::string v) { url_ = std::move(v); }
  void setIsDoing(std::string v) { isDoing_ = std::move(v); }
  void setDefaults(int v) { defaults_ = v; }
  void setRemind_msg(std::string v) { remind_msg_ = std::move(v); }
  void setRemind_status(int v) { remind_status_ = v; }
  void setLimit(int v) { limit_ = v; }

  const nlohmann::json& task_id() const { return task_id_; }
  const std::string& url() const { return url_; }
  // "1" once the user has joined the task.
  const std::string& isDoing() const { return isDoing_; }
  int defaults() const { return defaults_; }
  // The reminder text the editor starts from: the opener's, or the chosen target's.
  const std::string& remind_msg() const { return remind_msg_; }
  int remind_status() const { return remind_status_; }
  int limit() const { return limit_; }
  // The last target reply ("groups" and "targets").
  const TargetGroupsReply& targetGroups() const { return targetGroups_; }

  // The target sheet and the dimmer (which also carries the reminder prompt), on the key window
  // while shown.
  const std::shared_ptr<QVTargetSheetView>& coverView() const { return coverView_; }
  const std::shared_ptr<ui::View>& coverView2() const { return coverView2_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getTaskTaskRequest();
  void applyTargetReply(const nlohmann::json& reply);
  void judgeIsDoing();
  void getTaskBtnClick();
  void setupTableview();
  void createGroupsView();
  void close();
  void removeCoverView();
  void createCoverView();
  void saveUsersTargetRequestWithTaskID(const std::string& taskID, const std::string& targetID,
                                        QVRequestGate::Pass pass);
  void updateTasksTargetWithTaskID(const std::string& taskID, const std::string& targetID,
                                   QVRequestGate::Pass pass);
  void customAlertImageView();
  void CancelCilck();
  void SetRemindClick();
  void queryUserRemind();

  void targetSheetDidPickGroup(QVTargetSheetView& sheet, const std::string& gid) override;
  void targetSheetDidChooseRow(QVTargetSheetView& sheet, std::size_t row) override;
  void targetSheetDidConfirm(QVTargetSheetView& sheet) override;

  static constexpr double kJoinButtonHeight = 44;

 private:
  friend std::vector<ui::NibObject> buildGetTaskPage(ui::Responder* owner);

  bool hasTaskId() const;
  void targetFailed(const nlohmann::json* reply);
  // The rows the target table shows from now on; the row of `defaults` among them is pre-chosen.
  void showTargets(std::vector<TargetGroupsReply::Target> rows);
  void setJoinButtonDisabled();
  void removeDimmer();

  // Outlets of the interface file.
  std::weak_ptr<net::WebView> webView;
  std::weak_ptr<ui::Button> getTaskBtn;

  nlohmann::json task_id_;  // as the opener gave it (number or text), sent unchanged; null: none
  std::string url_;
  std::string isDoing_;
  int defaults_ = 0;        // target id whose row is pre-chosen
  std::string remind_msg_;
  int remind_status_ = 0;
  int limit_ = 0;           // kept; the page does not read it

  TargetGroupsReply targetGroups_;
  // The chosen row's ids, sent by the confirm.
  std::string taskIDStr_;
  std::string targetIDStr_;
  // The row of the pre-chosen target in the shown rows.
  std::optional<std::size_t> taskCellNum_;
  // "time" and "days" of the first target row.
  std::optional<std::string> defaultRemindTime_;
  std::string days_;

  std::shared_ptr<QVTargetSheetView> coverView_;
  std::shared_ptr<ui::View> coverView2_;

  // One join or target change at a time.
  QVRequestGate targetGate_;
  bool targetLoaded_ = false;
};
