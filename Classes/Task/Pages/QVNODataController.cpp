/*
 * Builds and runs the no-data-source page. buildNoDataPage lays the page out in code and hands its
 * outlets to the controller. viewDidLoad then styles the buttons, fills the labels from the task
 * that setNoDataUserModel copied, and prepares a clear full-screen cover. handOverViewBtnClick
 * fills that cover with a two-item menu on the key window. Quitting runs an alert, then a
 * reminders read, then the quit PUT, with one quitGate_ pass carried through both requests. Both
 * data-source buttons push QVTaskDataSourceController for the task.
 */
#include "Task/Pages/QVNODataController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UIBarButtonItemExtension.h"
#include "Task/Home/QVRemindNotification.h"
#include "Task/Home/QVRemindRequest.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

namespace {
// A PUT on this path ends the user's task.
constexpr const char* kQuitPath = "/rest/3.0/task/user/";
// Shown for every failure on the quit path that brings no server message of its own.
constexpr const char* kQuitFailed = "操作失败";

// Builds one 111×40 menu row at height `y` inside the 111×88 menu image; the rows at 8 and 48 fill
// its 88-point height.
std::shared_ptr<ui::Button> menuButton(double y, const char* image, const char* title) {
  auto button = std::make_shared<ui::Button>(ui::Rect{0, y, 111, 40});
  button->setImage(ui::Image::named(image));
  button->setTitle(title);
  button->setTitleColor(QVPalette::kTextPrimary);
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setTitleEdgeInsets({0, 9, 0, 0});
  return button;
}

// Builds a filled button with a white title and registers it under the outlet name `outlet`.
std::shared_ptr<ui::Button> pageButton(const ui::Rect& frame, const char* outlet, const char* title,
                                       ui::Color colour) {
  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(frame), outlet);
  button->setTitle(title);
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(15));
  button->setBackgroundColor(colour);
  return button;
}

}  // namespace

// The tip bar and today's target above, the way to a data source in the middle.
std::vector<ui::NibObject> buildNoDataPage(ui::Responder* owner) {
  // The owner may not be a QVNODataController. Then the views are still built, but no outlet is
  // stored and the choose button gets no action.
  auto* page = dynamic_cast<QVNODataController*>(owner);
  // Laid out for a 375×667 screen less 64 points of bars; the autoresizing masks stretch the page
  // to the real bounds.
  const double W = 375, H = 667 - 64;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto tipView = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, 36}), "topTipView");
  tipView->setBackgroundColor(QVPalette::kTipBackground);
  tipView->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(tipView);
  auto tip = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, W - 30, 36}), "topTipLabel");
  tip->setFont(ui::Font::system(13));
  tip->setTextColor(QVPalette::kTipText);
  tip->setAutoresizingMask(ui::FlexibleWidth);
  tipView->addSubview(tip);

  // The card starts at 46: below the 36-point tip bar, with a 10-point gap.
  auto card = std::make_shared<ui::View>(ui::Rect{0, 46, W, 110});
  card->setBackgroundColor(ui::Color::white());
  card->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(card);
  auto caption = std::make_shared<ui::Label>(ui::Rect{15, 14, 120, 18});
  caption->setText("今日任务");
  caption->setFont(ui::Font::system(14));
  caption->setTextColor(QVPalette::kTextHint);
  card->addSubview(caption);
  // At W - 165 and 150 wide, the label ends 15 points from the right edge; the flexible left
  // margin keeps it there as the width changes.
  auto right = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 165, 14, 150, 18}), "rightLabel");
  right->setFont(ui::Font::system(14));
  right->setTextColor(QVPalette::kTextHint);
  right->setTextAlignment(ui::TextAlignment::Right);
  right->setAutoresizingMask(ui::FlexibleLeftMargin);
  card->addSubview(right);
  auto today = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 40, W - 30, 22}), "todayTaskLabel");
  today->setFont(ui::Font::system(18));
  today->setTextColor(QVPalette::kTextPrimary);
  today->setAutoresizingMask(ui::FlexibleWidth);
  card->addSubview(today);
  auto reset = pageButton({15, 70, 80, 28}, "resetTaskBtn", "重设目标", QVPalette::kInactive);
  card->addSubview(reset);
  auto reward = pageButton({W - 95, 70, 80, 28}, "immediatelyRewardBtn", "立即领取", QVPalette::kInactive);
  reward->setAutoresizingMask(ui::FlexibleLeftMargin);
  card->addSubview(reward);

  auto none = std::make_shared<ui::Label>(ui::Rect{0, 240, W, 20});
  none->setText("还没有数据来源，选择后即可记录");
  none->setFont(ui::Font::system(16));
  none->setTextColor(QVPalette::kTextHint);
  none->setTextAlignment(ui::TextAlignment::Center);
  none->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(none);
  // 140 wide at W / 2 - 70, so it is centred; the flexible side margins keep it centred.
  auto choose = pageButton({W / 2 - 70, 280, 140, 40}, "goToSelectionBtn", "选择数据来源", QVPalette::kAccent);
  choose->titleLabel()->setFont(ui::Font::system(17));
  choose->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  root->addSubview(choose);

  if (page) {
    page->topTipView_ = tipView;
    page->topTipLabel_ = tip;
    page->rightLabel_ = right;
    page->todayTaskLabel_ = today;
    page->resetTaskBtn_ = reset;
    page->immediatelyRewardBtn_ = reward;
    page->goToSelectionBtn_ = choose;
    // Only the choose button is wired here; the reset and reward buttons get no action in this
    // file.
    choose->addTarget(page, &QVNODataController::goToSelectionBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QVNODataController) { return buildNoDataPage(owner); }

QVNODataController::QVNODataController() {
  setExtendsUnderTopBar(false);  // laid out below the bar, not beneath it
}

QVNODataController::~QVNODataController() {
  // The cover lives on the key window, not in this page's view.
  if (noDataCoverView_) noDataCoverView_->removeFromSuperview();
}

// Must run before the view loads: setupTaskDataSourceUI reads the copied description, and quitting
// and choosing a source read the ids. Without it the task id stays 0.
void QVNODataController::setNoDataUserModel(const QVTaskUserModel& model) {
  noDataUserModel_ = model;
  noDataTaskIDString_ = model.task_id;
  noDataTargetIDString_ = model.target_id;
  noDataTargetDescString_ = model.target_desc;
  noDataRemind_msgString_ = model.remind_msg;
  noDataRemindStatus_ = model.remind_status;
  noDataTargetTypeIDString_ = model.target_type_id;
  setTitle(model.task_name);
}

// The name must match the one the page builder is registered under.
void QVNODataController::loadView() { ui::Nib::loadView(*this, "QVNODataController"); }

void QVNODataController::viewDidLoad() { setupTaskDataSourceUI(); }

void QVNODataController::setupTaskDataSourceUI() {
  // The outlets are weak; a button already gone is skipped.
  for (const auto& weak : {resetTaskBtn_, immediatelyRewardBtn_, goToSelectionBtn_})
    if (auto button = weak.lock()) {
      button->setCornerRadius(2);
      button->setClipsToBounds(true);
    }
  view()->setBackgroundColor(QVPalette::kBackground);
  if (auto label = topTipLabel_.lock()) label->setText(noDataSourceString_);
  if (auto label = todayTaskLabel_.lock()) label->setText(noDataTargetDescString_);
  if (auto tip = topTipView_.lock()) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &QVNODataController::jumpRewardTask);
    tip->addGestureRecognizer(tap);
  }
  navigationItem().setRightBarButtonItem(UIBarButtonItemExtension::itemWithImage(
      "bg_taskdetails_spot", "bg_taskdetails_spot", this, &QVNODataController::handOverViewBtnClick));
  // Created once here. Until then handOverViewBtnClick does nothing and the destructor has nothing
  // to remove.
  noDataCoverView_ = std::make_shared<ui::View>(ui::Application::screenBounds());
  noDataCoverView_->setBackgroundColor(ui::Color::clear());
}

void QVNODataController::handOverViewBtnClick() {
  if (!noDataCoverView_) return;
  const double W = ui::Application::screenSize().width;
  // The menu is built anew at each opening on the one cover.
  while (!noDataCoverView_->subviews().empty()) noDataCoverView_->subviews().back()->removeFromSuperview();
  while (!noDataCoverView_->gestureRecognizers().empty())
    noDataCoverView_->removeGestureRecognizer(noDataCoverView_->gestureRecognizers().back().get());

  // A tap anywhere on the cover outside the menu's buttons closes the menu.
  auto close = std::make_shared<ui::TapGestureRecognizer>();
  close->addTarget(this, &QVNODataController::taskDataSourceRemoveCoverView);
  noDataCoverView_->addGestureRecognizer(close);

  auto menu = std::make_shared<ui::ImageView>(ui::Image::named("bg_taskdetails"));
  menu->setIdentifier("noDataMenu");
  // 117 from the right edge leaves 6 points beside the 111-wide image.
  menu->setFrame({W - 117, 50, 111, 88});
  menu->setUserInteractionEnabled(true);
  auto quit = menuButton(8, "ic_taskdetails_terminatedtask", "终止任务");
  quit->addTarget(this, &QVNODataController::dataSourceEndTask, ui::ControlEvents::TouchUpInside);
  auto source = menuButton(48, "ic_taskdetails_switchingdevice", "数据来源");
  source->addTarget(this, &QVNODataController::exchangeDeviceBtnClick, ui::ControlEvents::TouchUpInside);
  menu->addSubview(quit);
  menu->addSubview(source);
  noDataCoverView_->addSubview(menu);
  // Without a key window the menu is built but not shown.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(noDataCoverView_);
}

void QVNODataController::taskDataSourceRemoveCoverView() {
  if (noDataCoverView_) noDataCoverView_->removeFromSuperview();
}

void QVNODataController::dataSourceEndTask() {
  // The menu is closed first so its cover does not lie over the alert.
  taskDataSourceRemoveCoverView();
  auto alert = std::make_shared<ui::AlertController>("提示", "您确定要终止任务吗？");
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  // The alert holds the page weakly, so an alert left open does not keep the page alive.
  std::weak_ptr<QVNODataController> weakSelf = sharedAs<QVNODataController>();
  alert->addAction(
      ui::AlertAction::make("确定", ui::AlertActionStyle::Default,
                            fnd::weakly(weakSelf, [](const auto& self, auto&) { self->quitConfirmed(); })));
  presentViewController(alert, true);
}

// The reminders are read before the task ends: the server keeps none for a task no longer joined.
void QVNODataController::quitConfirmed() {
  // Opened without a task there is nothing to quit.
  if (noDataTaskIDString_ == 0) return ui::ProgressHUD::showError(kQuitFailed, ui::ProgressHUDMaskType::Dark);
  // One pass covers both requests and is released only when the last callback holding it ends.
  // Without a pass, a repeated confirm sends nothing.
  auto pass = quitGate_.enter();
  if (!pass) return;
  std::weak_ptr<QVNODataController> weakSelf = sharedAs<QVNODataController>();
  QVRemindRequest::GETRemindsWithTaskID(
      noDataTaskIDString_,
      [weakSelf, pass](const fnd::Json& reply, std::vector<QVRemindModel> reminds) {
        // A refused reminders read stops the quit before the task is ended.
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, kQuitFailed);
        // If the page is gone by now, the quit is not sent.
        if (auto self = weakSelf.lock()) self->sendQuit(std::move(reminds), pass);
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(kQuitFailed, ui::ProgressHUDMaskType::Dark); });
}

void QVNODataController::sendQuit(std::vector<QVRemindModel> reminds, QVRequestGate::Pass pass) {
  // The ids are read at send time from the copies setNoDataUserModel made.
  fnd::Json params = {{"task_id", noDataTaskIDString_}, {"target_id", noDataTargetIDString_}, {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVNODataController> weakSelf = sharedAs<QVNODataController>();
  QVHTTPSessionManager::PUTWithPath(
      kQuitPath, params, true, true, true,
      [weakSelf, reminds = std::move(reminds), pass](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, kQuitFailed);
        // The task is gone on the server: its reminders must not fire, whatever became of the page.
        for (const auto& remind : reminds) QVRemindNotification::removeLocalNotification(remind.ct);
        // Only the page's own exit depends on the page still existing.
        if (auto self = weakSelf.lock()) self->taskQuit();
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError(kQuitFailed, ui::ProgressHUDMaskType::Dark); });
}

void QVNODataController::taskQuit() {
  ui::ProgressHUD::showImage(ui::Image::named("aaaaa"), "任务已终止", ui::ProgressHUDMaskType::Dark);
  std::weak_ptr<QVNODataController> weakSelf = sharedAs<QVNODataController>();
  // Waits kPopDelay (1.5 s) so the HUD can be read. It pops only if the page is still on top, so a
  // page already left or covered is not popped.
  fnd::dispatchAfter(kPopDelay, fnd::weakly(weakSelf, [](const auto& self) {
    auto nav = self->navigationController();
    if (nav && nav->topViewController() == self) nav->popViewController(true);
  }));
}

void QVNODataController::exchangeDeviceBtnClick() {
  // The menu is closed before pushing, so its cover does not stay on the window over the next
  // page.
  taskDataSourceRemoveCoverView();
  pushDataSourcePage();
}

void QVNODataController::goToSelectionBtnClick() { pushDataSourcePage(); }

void QVNODataController::pushDataSourcePage() {
  auto nav = navigationController();
  // Outside a navigation controller, nothing is pushed.
  if (!nav) return;
  auto page = std::make_shared<QVTaskDataSourceController>();
  // A page opened without a task passes 0.
  page->setTaskIDStr(noDataTaskIDString_);
  nav->pushViewController(page, true);
}
