/*
 * Builds the task intro page in code and runs its target flow. viewDidLoad loads the intro web
 * page and requests the task's targets. applyTargetReply stores those targets, and judgeIsDoing
 * sets up the join button from them. A tap on the button either joins a lone target at once or
 * opens a QVTargetSheetView on the key window, whose group pick, row choice and confirm call back
 * into this page. Joins and target changes pass through targetGate_ and run under a full-screen
 * dimmer; after a join, the dimmer carries the reminder prompt that leads to queryUserRemind.
 */
#include "Task/Library/QVGetTaskController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Remind/QVRemindController.h"
#include "Task/Remind/QVRemindListController.h"
#include "foundation/Weakly.h"
#include "net/WebView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

namespace {

// Wraps the chosen target's description in the reminder text that the reminder editor starts from.
std::string reminderText(const std::string& targetDesc) {
  return "主人，说好的" + targetDesc + "，准备好了就过来打卡吧~";
}

// If there is no key window, the view is not added anywhere and no error is raised.
void putOnKeyWindow(const std::shared_ptr<ui::View>& view) {
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(view);
}

}  // namespace

// The introduction fills the page above the join button.
std::vector<ui::NibObject> buildGetTaskPage(ui::Responder* owner) {
  // The owner can be something other than this page; in that case the views are built but no
  // outlets or tap action are wired.
  auto* page = dynamic_cast<QVGetTaskController*>(owner);
  // The layout assumes a 375 by 603 content area (667 minus 64). Autoresizing then stretches it to
  // the real size.
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(QVPalette::kBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  // The bar is 44 plus 16, so 60 points. The web view takes 603 minus 60, which is 543 points, and
  // the button sits 8 points into the bar at y 551, 345 wide, with a corner radius of 22.
  const double barHeight = QVGetTaskController::kJoinButtonHeight + 16;
  auto web = ui::Nib::outlet(std::make_shared<net::WebView>(ui::Rect{0, 0, W, H - barHeight}), "webView");
  web->setBackgroundColor(ui::Color::white());
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(web);

  auto join = ui::Nib::outlet(
      std::make_shared<ui::Button>(ui::Rect{15, H - barHeight + 8, W - 30, QVGetTaskController::kJoinButtonHeight}),
      "getTaskBtn");
  join->setTitle("领取任务");
  join->setTitleColor(ui::Color::white());
  join->titleLabel()->setFont(ui::Font::system(17));
  join->setBackgroundColor(QVPalette::kAccent);
  join->setCornerRadius(QVGetTaskController::kJoinButtonHeight / 2);
  join->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(join);

  if (page) {
    page->webView = web;
    page->getTaskBtn = join;
    join->addTarget(page, &QVGetTaskController::getTaskBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVGetTaskController) { return buildGetTaskPage(owner); }

QVGetTaskController::QVGetTaskController() = default;

QVGetTaskController::~QVGetTaskController() {
  // The overlays live on the key window, not in this page's view.
  if (coverView_) coverView_->removeFromSuperview();
  if (coverView2_) coverView2_->removeFromSuperview();
}

void QVGetTaskController::loadView() { ui::Nib::loadView(*this, "QVGetTaskController"); }

void QVGetTaskController::viewDidLoad() {
  // The intro page loads before the targets are requested, so it shows even when the target
  // request fails.
  if (auto web = webView.lock()) web->loadRequest(url_);
  view()->setBackgroundColor(QVPalette::kBackground);
  getTaskTaskRequest();
}

// Opaque on every appearance, not only the first: a screen pushed over this one leaves the bar
// translucent when it goes.
void QVGetTaskController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
}

void QVGetTaskController::viewWillDisappear(bool) {
  // Leaving the page makes the bar translucent again for the screens this page returns to.
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(true);
}

// A null id, or one whose text form is empty, counts as no task.
bool QVGetTaskController::hasTaskId() const { return !task_id_.is_null() && !fnd::textValue(task_id_).empty(); }

void QVGetTaskController::getTaskTaskRequest() {
  if (!hasTaskId()) {
    // Nothing can be asked for or joined without the task.
    setJoinButtonDisabled();
    return;
  }
  fnd::Json params = {{"task_id", task_id_}, {"token", QVAccount::currentToken()}};
  // Both handlers are built around the weak page, so the request does not keep the page alive.
  std::weak_ptr<QVGetTaskController> weakSelf = sharedAs<QVGetTaskController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/target/", params, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyTargetReply(reply);
      }),
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->targetFailed(nullptr);
      }));
}

// Without the targets the join button would take a tap and do nothing: while none has come, the
// button's band says the load failed and asks again on a tap. Targets held from before stay.
void QVGetTaskController::targetFailed(const fnd::Json* reply) {
  // When QVLoadFailure::show returns no text, or targets have already loaded, no retry band is
  // offered.
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (said.empty() || targetLoaded_) return;
  // The band covers the join button's 60-point bar; with a 603-point-high view it spans y 543 to
  // 603.
  const double band = kJoinButtonHeight + 16;
  const ui::Rect bounds = view()->bounds();
  std::weak_ptr<QVGetTaskController> weakSelf = sharedAs<QVGetTaskController>();
  QVLoadFailure::offerRetryOver(*view(), {0, bounds.height() - band, bounds.width(), band}, said,
                                fnd::weakly(weakSelf, &QVGetTaskController::getTaskTaskRequest));
}

void QVGetTaskController::applyTargetReply(const fnd::Json& reply) {
  // A result is used only when the status is success and the reply carries an object; anything
  // else goes to targetFailed with the reply, so its message can be shown.
  const fnd::Json* result = QVReplyStatus::succeeded(reply) ? QVListReply::object(reply) : nullptr;
  if (!result) return targetFailed(&reply);
  // The flag is set before the band is cleared, so a later failed reload keeps the targets already
  // held and offers no band.
  targetLoaded_ = true;
  QVLoadFailure::clearRetryOver(*view());
  targetGroups_ = TargetGroupsReply::fromResult(*result);
  // The button is set up before the first target is read. When the reply has no targets, the
  // reminder time and days from earlier stay unchanged.
  judgeIsDoing();
  if (const auto* first = targetGroups_.firstTarget()) {
    defaultRemindTime_ = first->time;
    days_ = first->days;
  }
}

void QVGetTaskController::judgeIsDoing() {
  auto button = getTaskBtn.lock();
  if (!button) return;
  // When there is nothing to choose, the button is disabled whatever isDoing_ says.
  if (!targetGroups_.offersTargets()) return setJoinButtonDisabled();
  const bool single = targetGroups_.hasSingleTarget();
  if (single) button->setTitle("领取任务");
  // From here on the user has joined. A single-target task has nothing left to change, so its
  // button is disabled; with several targets the button becomes the target-reset action.
  if (isDoing_ != "1") return;
  if (single)
    setJoinButtonDisabled();
  else
    button->setTitle("重设目标");
}

void QVGetTaskController::setJoinButtonDisabled() {
  if (auto button = getTaskBtn.lock()) {
    button->setBackgroundColor(QVPalette::kInactive);
    button->setEnabled(false);
  }
}

void QVGetTaskController::getTaskBtnClick() {
  const std::size_t groupCount = targetGroups_.groups.size();
  // With two or more groups, the sheet opens on the group list, and the targets follow once a
  // group is picked.
  if (groupCount >= 2) {
    setupTableview();
    createGroupsView();
    return;
  }
  if (groupCount != 1) return;
  const auto& rows = targetGroups_.targetsOfGroup(0);
  if (rows.empty()) return;
  // The first row's target id is stored before branching, so it is also the id the reminder
  // screens receive when the task has one target.
  targetIDStr_ = rows.front().target_id;
  if (rows.size() == 1) {
    // A single target skips the sheet. If a join or change is already running, the gate gives no
    // pass and the tap does nothing.
    auto pass = targetGate_.enter();
    if (!pass) return;
    createCoverView();
    saveUsersTargetRequestWithTaskID(rows.front().task_id, rows.front().target_id, pass);
    return;
  }
  setupTableview();
  showTargets(rows);
}

void QVGetTaskController::showTargets(std::vector<TargetGroupsReply::Target> rows) {
  taskCellNum_.reset();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first row whose target id reads as defaults_ becomes pre-chosen, and its ids become the
    // ones the confirm sends. When no row matches, nothing is chosen, so the sheet's OK starts
    // disabled.
    if (fnd::intValue(fnd::Json(rows[i].target_id)) != defaults_) continue;
    taskCellNum_ = i;
    taskIDStr_ = rows[i].task_id;
    targetIDStr_ = rows[i].target_id;
    break;
  }
  if (coverView_) coverView_->showTargets(std::move(rows), taskCellNum_);
}

void QVGetTaskController::setupTableview() {
  // Any earlier sheet is taken off the window before a new one replaces it, so only one sheet is
  // ever shown.
  if (coverView_) coverView_->close();
  coverView_ = std::make_shared<QVTargetSheetView>(
      "设定目标", QVTargetSheetView::Names{"coverView", "close", "tableView", "btn", "groupTableView"});
  coverView_->setDelegate(this);
  coverView_->show();
}

void QVGetTaskController::createGroupsView() {
  if (coverView_) coverView_->showGroups(targetGroups_.groups);
}

// Overlays leave the window but stay held: their own buttons and tables call in here.
void QVGetTaskController::close() {
  // Only the sheet is removed here; coverView_ still holds it, so a later showTargets or
  // destructor call can still reach it.
  if (coverView_) coverView_->removeFromSuperview();
}

void QVGetTaskController::removeCoverView() {
  // Without a pass the confirm does nothing and the sheet stays open. With one, the sheet closes
  // and the dimmer goes up before the request.
  auto pass = targetGate_.enter();
  if (!pass) return;
  close();
  createCoverView();
  // A joined task sends a target change (PUT); otherwise it sends a join (POST) with the same
  // chosen ids.
  if (isDoing_ == "1")
    updateTasksTargetWithTaskID(taskIDStr_, targetIDStr_, pass);
  else
    saveUsersTargetRequestWithTaskID(taskIDStr_, targetIDStr_, pass);
}

void QVGetTaskController::createCoverView() {
  // Any earlier dimmer is removed first, so the window holds at most one dimmer.
  removeDimmer();
  coverView2_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Application::screenBounds()), "coverView2");
  coverView2_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  putOnKeyWindow(coverView2_);
}

void QVGetTaskController::removeDimmer() {
  if (coverView2_) coverView2_->removeFromSuperview();
}

void QVGetTaskController::saveUsersTargetRequestWithTaskID(const std::string& taskID, const std::string& targetID,
                                                           QVRequestGate::Pass pass) {
  fnd::Json params = {{"task_id", taskID}, {"target_id", targetID}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVGetTaskController> weakSelf = sharedAs<QVGetTaskController>();
  // The pass is captured by both handlers, so it lives as long as they do.
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/task/user/", params, false, false, true,
      fnd::weakly(weakSelf, [pass](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) {
          self->removeDimmer();
          return QVReplyStatus::showInfo(reply);
        }
        // A single-target task is disabled without isDoing_ being set. With several targets,
        // isDoing_ becomes "1", so the next confirm sends a change instead of a join.
        if (self->targetGroups_.hasSingleTarget()) {
          self->setJoinButtonDisabled();
        } else {
          if (auto button = self->getTaskBtn.lock()) button->setTitle("重设目标");
          self->isDoing_ = "1";
        }
        self->customAlertImageView();
      }),
      [weakSelf, pass](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError("服务器超时", ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->removeDimmer();
      });
}

void QVGetTaskController::updateTasksTargetWithTaskID(const std::string& taskID, const std::string& targetID,
                                                      QVRequestGate::Pass pass) {
  fnd::Json params = {{"task_id", taskID}, {"new_target", targetID}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVGetTaskController> weakSelf = sharedAs<QVGetTaskController>();
  QVHTTPSessionManager::PUTWithPath(
      "/rest/3.0/task/target/", params, false, false, true,
      [weakSelf, pass](const net::TaskPtr&, const fnd::Json& reply) {
        // The dimmer comes down on every reply, successful or not.
        if (auto self = weakSelf.lock()) self->removeDimmer();
        // The target stays as it was unless the server took the change.
        if (QVReplyStatus::succeeded(reply))
          ui::ProgressHUD::showInfo("重设成功，明天开始生效", ui::ProgressHUDMaskType::Dark);
        else
          QVReplyStatus::showInfo(reply);
      },
      [weakSelf, pass](const net::TaskPtr&, const net::Error&) {
        ui::ProgressHUD::showError("服务器繁忙", ui::ProgressHUDMaskType::Dark);
        if (auto self = weakSelf.lock()) self->removeDimmer();
      });
}

void QVGetTaskController::customAlertImageView() {
  // The prompt needs the dimmer on the window. If an earlier step removed the dimmer, a new one is
  // created.
  if (!coverView2_ || !coverView2_->superview()) createCoverView();
  const ui::Size screen = ui::Application::screenSize();
  auto prompt = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("bomb_receivesuccess")),
                                "customAlertImageView");
  const double width = 260, height = 210;
  // On a 375 by 667 screen, the 260 by 210 prompt sits at about x 48.75 and y 206.8.
  prompt->setFrame({0.13 * screen.width, 0.31 * screen.height, width, height});
  // Without this, taps would not reach the two buttons inside the image view.
  prompt->setUserInteractionEnabled(true);

  // The two buttons split the 260-point width into halves of 130. They run from y 166 to 210, the
  // prompt's bottom edge.
  auto cancel = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 166, width / 2, 44}), "CancelCilck");
  cancel->setTitle("不需要");
  cancel->titleLabel()->setFont(ui::Font::system(16));
  cancel->setTitleColor(ui::Color::black());
  cancel->addTarget(this, &QVGetTaskController::CancelCilck, ui::ControlEvents::TouchUpInside);
  prompt->addSubview(cancel);

  auto remind = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{width / 2, 166, width / 2, 44}), "SetRemindClick");
  remind->setTitle("设置提醒");
  remind->titleLabel()->setFont(ui::Font::system(16));
  remind->addTarget(this, &QVGetTaskController::SetRemindClick, ui::ControlEvents::TouchUpInside);
  prompt->addSubview(remind);

  coverView2_->addSubview(prompt);
}

void QVGetTaskController::CancelCilck() { removeDimmer(); }

void QVGetTaskController::SetRemindClick() {
  removeDimmer();
  queryUserRemind();
}

void QVGetTaskController::queryUserRemind() {
  fnd::Json params = {{"task_id", task_id_}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVGetTaskController> weakSelf = sharedAs<QVGetTaskController>();
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/user/remind/", params, false, false, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        // A refused reply shows its message even when the page is gone, because this check runs
        // before the page is locked.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "查询失败");
        auto self = weakSelf.lock();
        if (!self) return;
        auto nav = self->navigationController();
        if (!nav) return;
        const fnd::Json& result = QVReplyStatus::result(reply);
        // Only a non-empty array or object counts as having reminders; an empty list, a number or
        // a string opens the editor.
        const bool hasReminders = (result.is_array() || result.is_object()) && !result.empty();
        const int taskId = int(fnd::intValue(self->task_id_));
        // The target id is the confirmed or pre-chosen row's id, or the first row's id for a
        // single-target task; text that does not read as a number goes through intValue unchanged.
        const int targetId = int(fnd::intValue(fnd::Json(self->targetIDStr_)));
        if (hasReminders) {
          auto list = std::make_shared<QVRemindListController>();
          list->setTask_id(taskId);
          list->setTarget_id(targetId);
          nav->pushViewController(list, true);
          return;
        }
        auto editor = std::make_shared<QVRemindController>();
        editor->setTask_id(taskId);
        editor->setTarget_id(targetId);
        editor->setRemind_status(self->remind_status_);
        editor->setRemind_msg(self->remind_msg_);
        editor->setDefaultRemindTime(self->defaultRemindTime_);
        editor->setDays(self->days_);
        nav->pushViewController(editor, true);
      },
      [](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("查询失败", ui::ProgressHUDMaskType::Dark); });
}

void QVGetTaskController::targetSheetDidPickGroup(QVTargetSheetView& sheet, const std::string& gid) {
  sheet.hideGroups();
  // An unknown group id shows an empty table, and the OK button stays disabled.
  auto it = targetGroups_.targets.find(gid);
  showTargets(it == targetGroups_.targets.end() ? std::vector<TargetGroupsReply::Target>{} : it->second);
}

void QVGetTaskController::targetSheetDidChooseRow(QVTargetSheetView& sheet, std::size_t row) {
  // The sheet calls this only for a row it has checked is in range.
  const auto& target = sheet.targets()[row];
  taskIDStr_ = target.task_id;
  targetIDStr_ = target.target_id;
  // With several groups the reminder speaks of the chosen target.
  if (targetGroups_.groups.size() >= 2) remind_msg_ = reminderText(target.target_desc);
}

void QVGetTaskController::targetSheetDidConfirm(QVTargetSheetView&) { removeCoverView(); }
