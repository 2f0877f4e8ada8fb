/*
 * Runs the riding task page. viewDidLoad starts the target-groups request, then builds the scroll
 * area, the ride view, the bottom panel and the reminder bar. The reply stores the groups and
 * targets. It also forwards the groups to the ride view when one exists, and setUpRideUI passes
 * whatever groups are already stored. So either order of reply and build reaches the ride view.
 * The reminder bar is attached to the key window on appearance and detached on disappearance and
 * on destruction.
 */
#include "Task/Pages/QVRideController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <nlohmann/json.hpp>

QVRideController::QVRideController() = default;

QVRideController::~QVRideController() {
  // The bar sits on the key window, not in this page's view, so it has to be detached explicitly.
  if (setRemindBtn_) setRemindBtn_->removeFromSuperview();
}

void QVRideController::viewDidLoad() {
  resetTargetRequestOfRiding();
  setUpRideUI();
}

void QVRideController::resetTargetRequestOfRiding() {
  fnd::Json params = {{"task_id", rideTaskUserModel_.task_id},
                      {"target_group_id", rideTaskUserModel_.target_group_id},
                      {"token", QVAccount::currentToken()}};
  // The page is captured only weakly, through fnd::weakly, so a pending request does not keep it
  // alive.
  std::weak_ptr<QVRideController> weakSelf = std::static_pointer_cast<QVRideController>(shared());
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/target/", params, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // A refused reply keeps the previous groups, and a transport failure is ignored as well.
        if (!QVReplyStatus::succeeded(reply)) return;
        const TargetGroupsReply groups = TargetGroupsReply::fromResult(QVReplyStatus::result(reply));
        self->rideGroupArray_ = groups.groups;
        self->rideGroupDict_ = groups.targets;
        if (self->rideTipView_) self->rideTipView_->setRideViewGroupArray(groups.groups);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVRideController::setUpRideUI() {
  const double W = ui::Application::screenBounds().width(), H = ui::Application::screenBounds().height();
  setTitle(rideTaskUserModel_.task_name);
  rideScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, W, H});
  rideScrollView_->setIdentifier("rideScrollView");
  // Fixed content height of 640, whatever the screen height.
  rideScrollView_->setContentSize({W, 640});
  view()->addSubview(rideScrollView_);

  rideTipView_ = std::make_shared<QVRideView>(ui::Rect{0, 0, W, 158});
  rideTipView_->setIdentifier("rideTipView");
  rideTipView_->setRidSourceString(rideTaskUserModel_.task_name + "(" + rideTaskUserModel_.taskTopInfoStr() + ")");
  rideTipView_->setRideTargetString(rideTaskUserModel_.target_desc);
  rideTipView_->setRideViewGroupArray(rideGroupArray_);
  rideScrollView_->addSubview(rideTipView_);

  view()->setBackgroundColor(QVPalette::kBackground);

  // Starts 7 points below the 158-high ride view, so at y 165.
  rideBottomView_ = std::make_shared<QVRideBottomView>(ui::Rect{0, rideTipView_->frame().maxY() + 7, W, H - 158});
  rideBottomView_->setIdentifier("rideBottomView");
  rideScrollView_->addSubview(rideBottomView_);

  // Built here but not added to any view; viewWillAppear puts it on the key window.
  setRemindBtn_ = std::make_shared<ui::Button>(ui::Rect{0, H - 42, W, 42});
  setRemindBtn_->setIdentifier("setRemindBtn");
  setRemindBtn_->setBackgroundColor(QVPalette::kAccent);
  setRemindBtn_->setTitle("设置提醒");
  setRemindBtn_->setTitleColor(QVPalette::kTextOnFill);
  setRemindBtn_->titleLabel()->setFont(ui::Font::system(16));
}

// The reminder bar sits on the key window, above the navigation: it shows only while this page
// does, and leaves with it.
void QVRideController::viewWillAppear(bool) {
  // Returns early when the bar is already attached, so repeated appearances never add it twice.
  if (!setRemindBtn_ || setRemindBtn_->superview()) return;
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(setRemindBtn_);
}

void QVRideController::viewWillDisappear(bool) {
  if (setRemindBtn_) setRemindBtn_->removeFromSuperview();
}
