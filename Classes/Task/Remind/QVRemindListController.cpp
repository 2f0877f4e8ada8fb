/*
 * Runs the reminder list of one task. It reloads the reminders on each appearance, shows them as
 * QVRemindListCell rows, and opens the editor for a tapped row or for a new reminder. Swipe-delete
 * and the switch change the rows and local notifications at once, then send the request. A refusal
 * puts things back, and a lost reply also calls followServer to re-read the server's state. After
 * an editor's save, tidyNavigationStack removes the editor pages and one older list from the
 * stack.
 */
#include "Task/Remind/QVRemindListController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Home/QVRemindRequest.h"
#include "Task/Remind/QVRemindController.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"
#include "ui/Switch.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {
constexpr const char* kRemindListPath = "/rest/3.0/task/user/remind/";
constexpr const char* kRemindSwitchPath = "rest/3.0/task/user/remind/status/";
constexpr const char* kOperationFailed = "操作失败";

// Status 1 is on; it decides whether a reminder gets local notifications.
bool isOn(const QVRemindModel& remind) { return fnd::intValue(fnd::Json(remind.status)) == 1; }

// The same call as the editor's, with the reminder's stored form of the time.
void schedule(const QVRemindModel& remind) {
  QVRemindNotification::scheduleNotificationWithTaskID(remind.task_id, -1, remind.days, remind.ct, remind.msg,
                                                       remind.storedTime());
}

}  // namespace

QVRemindListController::QVRemindListController() { setTitle("设置提醒"); }

void QVRemindListController::viewDidLoad() {
  const double W = ui::Application::screenSize().width;
  auto table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  setTitle("设置提醒");

  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, 40});
  header->setBackgroundColor(QVPalette::kTipBackground);
  tipLabel_ = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{10, 5, W, 30}), "tipLabel");
  tipLabel_->setTextColor(QVPalette::kTipText);
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipLabel_->setFont(ui::Font::system(13));
  tipLabel_->setText(QVRemindController::kTip);
  header->addSubview(tipLabel_);
  table->setTableHeaderView(header);

  table->setRowHeight(75);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setTableFooterView(std::make_shared<ui::View>());
  table->registerNib(kReuseIdentifier, "QVRemindListCell");

  std::weak_ptr<QVRemindListController> weakSelf = sharedAs<QVRemindListController>();
  // The button's action holds the list weakly and does nothing once the list is gone.
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
      "添加提醒", ui::BarButtonItemStyle::Plain,
      fnd::weakly(weakSelf, [](const auto& self, ui::BarButtonItem&) { self->addRemind(); })));
}

void QVRemindListController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  // Reloading on every appearance picks up what the editor saved.
  loadReminds();
}

void QVRemindListController::viewDidAppear(bool) {
  // After the push has come to rest: changing the stack mid-slide would cut the slide short.
  tidyNavigationStack();
}

// Every editor is dropped, and so is the first list that has another list after it; later lists
// stay. E.g. [Home, List A, Editor, List B] -> [Home, List B]. A lone list is kept.
void QVRemindListController::tidyNavigationStack() {
  auto nav = navigationController();
  if (!nav) return;
  const auto stack = nav->viewControllers();
  std::vector<std::shared_ptr<ui::ViewController>> kept;
  bool olderListDropped = false;
  for (size_t i = 0; i < stack.size(); ++i) {
    const auto& vc = stack[i];
    if (std::dynamic_pointer_cast<QVRemindController>(vc)) continue;
    if (!olderListDropped && std::dynamic_pointer_cast<QVRemindListController>(vc)) {
      bool followed = false;
      for (size_t j = i + 1; j < stack.size(); ++j)
        followed = followed || std::dynamic_pointer_cast<QVRemindListController>(stack[j]) != nullptr;
      if (followed) {
        olderListDropped = true;
        continue;
      }
    }
    kept.push_back(vc);
  }
  // The stack is replaced, without animation, only when something was removed.
  if (kept.size() != stack.size()) nav->setViewControllers(std::move(kept), false);
}

void QVRemindListController::loadReminds() {
  // The indicator is dismissed in each of the three outcomes below.
  ui::GifIndicator::show();
  std::weak_ptr<QVRemindListController> weakSelf = sharedAs<QVRemindListController>();
  QVRemindRequest::GETRemindsWithTaskID(
      task_id_,
      [weakSelf](const fnd::Json& reply, std::vector<QVRemindModel> reminds) {
        ui::GifIndicator::dismiss();
        auto self = weakSelf.lock();
        // A refusal keeps the rows shown.
        if (!QVReplyStatus::succeeded(reply)) {
          QVReplyStatus::showInfo(reply, "查询失败");
          if (self) self->remindsFailed(QVLoadFailure::said(&reply, "查询失败"));
          return;
        }
        // No list is no proof of no reminders: the rows stay, as after a dropped connection.
        if (!QVListReply::rows(reply)) {
          ui::ProgressHUD::showError("查询失败", ui::ProgressHUDMaskType::Dark);
          if (self) self->remindsFailed("查询失败");
          return;
        }
        if (self) self->showReminds(std::move(reminds));
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        ui::ProgressHUD::showError("查询失败", ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->remindsFailed("查询失败");
      });
}

void QVRemindListController::showReminds(std::vector<QVRemindModel> reminds) {
  // Once any list has arrived, later failures keep the rows and offer no retry.
  remindsLoaded_ = true;
  QVLoadFailure::clearRetry(*tableView());
  remindListArray_.clear();
  // Each record is shared, so cells and pending callbacks see one object. A successful switch
  // reply updates its status in place.
  for (auto& r : reminds) remindListArray_.push_back(std::make_shared<QVRemindModel>(std::move(r)));
  tableView()->reloadData();
}

// A write whose reply went astray may have been taken: the reminder's notifications, and the rows
// while shown, follow what the server holds. Without its answer they stay as put back.
void QVRemindListController::followServer(const std::weak_ptr<QVRemindListController>& weakSelf, int taskID,
                                          const std::string& key) {
  QVRemindRequest::GETRemindsWithTaskID(
      taskID,
      [weakSelf, key](const fnd::Json& reply, std::vector<QVRemindModel> reminds) {
        // A refusal or a missing list leaves the notifications and rows as they are.
        if (!QVReplyStatus::succeeded(reply) || !QVListReply::rows(reply)) return;
        // All notifications for the key go and return only when the server still lists the
        // reminder as on. A reminder the server no longer holds ends with none.
        QVRemindNotification::removeLocalNotification(key);
        for (const auto& remind : reminds)
          if (remind.ct == key && isOn(remind)) schedule(remind);
        // Rows are replaced only while the list is on screen.
        if (auto self = weakSelf.lock(); self && self->isVisible()) self->showReminds(std::move(reminds));
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

// A list that never loaded offers the load again in its place.
void QVRemindListController::remindsFailed(const std::string& said) {
  // An empty message, or rows already shown, adds no retry.
  if (said.empty() || remindsLoaded_) return;
  std::weak_ptr<QVRemindListController> weakSelf = sharedAs<QVRemindListController>();
  // The retry calls loadReminds while the list still exists.
  QVLoadFailure::offerRetry(*tableView(), said, fnd::weakly(weakSelf, &QVRemindListController::loadReminds));
}

int QVRemindListController::numberOfRowsInSection(ui::TableView*, int) { return int(remindListArray_.size()); }

std::shared_ptr<ui::TableViewCell> QVRemindListController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                 const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCellAs<QVRemindListCell>(kReuseIdentifier, ip);
  // A row past the records gets the bare cell.
  if (!cell || size_t(ip.row) >= remindListArray_.size()) return cell;
  // Set on every display because cells are reused across rows.
  cell->delegate = std::static_pointer_cast<QVRemindListCellDelegate>(sharedAs<QVRemindListController>());
  cell->setRemind(remindListArray_[size_t(ip.row)]);
  return cell;
}

bool QVRemindListController::canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return true; }

void QVRemindListController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  tableView->deselectRowAtIndexPath(ip, false);
  if (size_t(ip.row) >= remindListArray_.size()) return;
  const QVRemindModel& remind = *remindListArray_[size_t(ip.row)];
  auto editor = std::make_shared<QVRemindController>();
  editor->setTask_id(remind.task_id);
  editor->setTarget_id(remind.target_id);
  // Passing the key (ct) makes the editor change this reminder instead of creating one. Status,
  // message, display time and days come along.
  editor->setRemind_status(int(fnd::intValue(fnd::Json(remind.status))));
  editor->setRemind_msg(remind.msg);
  editor->setDefaultRemindTime(remind.time());
  editor->setDays(remind.days);
  editor->setCt(remind.ct);
  if (auto nav = navigationController()) nav->pushViewController(editor, true);
}

void QVRemindListController::addRemind() {
  // A new reminder copies task, target, message, days and time from the first row, so with no rows
  // the button does nothing. No key is given, so the editor creates.
  if (remindListArray_.empty()) return;
  const QVRemindModel& first = *remindListArray_.front();
  auto editor = std::make_shared<QVRemindController>();
  editor->setTask_id(first.task_id);
  editor->setTarget_id(first.target_id);
  editor->setRemind_msg(first.msg);
  editor->setDays(first.days);
  editor->setDefaultRemindTime(first.time());
  if (auto nav = navigationController()) nav->pushViewController(editor, true);
}

void QVRemindListController::commitEditingStyle(ui::TableView* tableView, ui::TableViewCellEditingStyle style,
                                                const ui::IndexPath& ip) {
  if (style != ui::TableViewCellEditingStyle::Delete || size_t(ip.row) >= remindListArray_.size()) return;
  // The row goes at once; the server's answer only matters when it did not take the delete.
  auto remind = remindListArray_[size_t(ip.row)];
  // Removed from the array before the table row, so the row count agrees when the table asks.
  remindListArray_.erase(remindListArray_.begin() + ip.row);
  tableView->deleteRowsAtIndexPaths({ip});

  fnd::Json params = {{"task_id", task_id_}, {"target_id", target_id_}, {"token", QVAccount::currentToken()}, {"ct", remind->ct}};
  std::weak_ptr<QVRemindListController> weakSelf = sharedAs<QVRemindListController>();
  // Reloads the rows while visible and restores the notifications if the reminder was on.
  auto undo = [weakSelf, remind] {
    if (auto self = weakSelf.lock(); self && self->isVisible()) self->loadReminds();
    if (isOn(*remind)) schedule(*remind);
  };
  QVHTTPSessionManager::DELETEWithPath(
      kRemindListPath, params, true, true, true,
      [undo](const net::TaskPtr&, const fnd::Json& reply) {
        // A forced logout puts nothing back.
        if (QVReplyStatus::succeeded(reply) || QVReplyStatus::isForcedLogout(reply)) return;
        QVReplyStatus::showInfo(reply, kOperationFailed);
        undo();
      },
      [weakSelf, remind, taskID = task_id_](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError(kOperationFailed, ui::ProgressHUDMaskType::Dark);
        if (isOn(*remind)) schedule(*remind);
        followServer(weakSelf, taskID, remind->ct);
      });
  // Notifications go at once, before any answer; undo or followServer bring them back.
  QVRemindNotification::removeLocalNotification(remind->ct);

  // Deleting the last reminder leaves the list, where addRemind would have nothing to copy from.
  if (remindListArray_.empty())
    if (auto nav = navigationController()) nav->popViewController(true);
}

// One switch request a reminder at a time: two in flight could reach the server in either order
// and leave it in the state the user left first. A flip while one is in flight is taken back (as
// a gated tap sends nothing); the switch takes flips again once it is answered.
void QVRemindListController::remindListCellDidSwitch(QVRemindListCell& cell, bool on) {
  auto remind = cell.remind;
  if (!remind) return;
  // Keyed by the record's address. A second flip while one is in flight is turned back without
  // animation and not sent.
  if (!switching_.insert(remind.get()).second) {
    if (auto onOff = cell.remindSwitch.lock()) onOff->setOn(!on, false);
    return;
  }
  fnd::Json params = {
      {"task_id", remind->task_id}, {"ct", remind->ct}, {"status", on ? "1" : "0"}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVRemindListController> weakSelf = sharedAs<QVRemindListController>();
  // Not taken by the server: the switch and the notifications go back to where they were.
  auto undo = [weakSelf, remind, on] {
    // flipBack reaches only cells on screen; a row scrolled off shows its unchanged status when it
    // is displayed again.
    if (auto self = weakSelf.lock()) self->flipBack(remind.get(), on);
    if (on)
      QVRemindNotification::removeLocalNotification(remind->ct);
    else
      schedule(*remind);
  };
  // Frees the record for new flips while the list lives. It runs first in both callbacks, before
  // any undo.
  auto answered = fnd::weakly(weakSelf, [remind](const auto& self) { self->switching_.erase(remind.get()); });
  QVHTTPSessionManager::PUTWithPath(
      kRemindSwitchPath, params, true, true, true,
      [undo, answered, remind, on](const net::TaskPtr&, const fnd::Json& reply) {
        answered();
        // Kept, so a later failed delete restores what the reminder is now, not what was loaded.
        if (QVReplyStatus::succeeded(reply)) return void(remind->status = on ? "1" : "0");
        if (QVReplyStatus::isForcedLogout(reply)) return;
        QVReplyStatus::showInfo(reply, kOperationFailed);
        undo();
      },
      [undo, answered, weakSelf, remind](const net::TaskPtr&, const net::Error&) {
        answered();
        ui::ProgressHUD::showError(kOperationFailed, ui::ProgressHUDMaskType::Dark);
        undo();
        // The undo assumes the server took nothing; followServer then corrects rows and
        // notifications if it did.
        followServer(weakSelf, remind->task_id, remind->ct);
      });
  // Local notifications follow the flip right away, and undo reverses them.
  if (on)
    schedule(*remind);
  else
    QVRemindNotification::removeLocalNotification(remind->ct);
}

// Sets !on, the state before the flip, with animation on each visible cell showing this record;
// nothing happens before the view loads. The record's status is changed only by a successful
// reply, so a redisplayed row shows the state before the flip.
void QVRemindListController::flipBack(const QVRemindModel* remind, bool on) {
  if (!isViewLoaded()) return;
  for (auto& visible : tableView()->visibleCells()) {
    auto cell = std::dynamic_pointer_cast<QVRemindListCell>(visible);
    if (!cell || cell->remind.get() != remind) continue;
    if (auto onOff = cell->remindSwitch.lock()) onOff->setOn(!on, true);
  }
}
