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
  if (setRemindBtn) setRemindBtn->removeFromSuperview();
}

void QVRideController::viewDidLoad() {
  resetTargetRequestOfRiding();
  setUpRideUI();
}

void QVRideController::resetTargetRequestOfRiding() {
  fnd::Json params = {{"task_id", rideTaskUserModel.task_id},
                      {"target_group_id", rideTaskUserModel.target_group_id},
                      {"token", QVAccount::currentToken()}};
  std::weak_ptr<QVRideController> weakSelf = std::static_pointer_cast<QVRideController>(shared());
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/target/", params, false, false, true,
      fnd::weakly(weakSelf, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) return;
        const fnd::Json* result = fnd::member(reply, "result");
        const TargetGroupsReply groups = TargetGroupsReply::fromResult(result ? *result : fnd::Json());
        self->rideGroupArray = groups.groups;
        self->rideGroupDict = groups.targets;
        if (self->rideTipView) self->rideTipView->setRideViewGroupArray(groups.groups);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QVRideController::setUpRideUI() {
  const double W = ui::Application::screenBounds().width(), H = ui::Application::screenBounds().height();
  setTitle(rideTaskUserModel.task_name);
  rideScrollView = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, W, H});
  rideScrollView->setIdentifier("rideScrollView");
  rideScrollView->setContentSize({W, 640});
  view()->addSubview(rideScrollView);

  rideTipView = std::make_shared<QVRideView>(ui::Rect{0, 0, W, 158});
  rideTipView->setIdentifier("rideTipView");
  rideTipView->setRidSourceString(rideTaskUserModel.task_name + "(" + rideTaskUserModel.taskTopInfoStr() + ")");
  rideTipView->setRideTargetString(rideTaskUserModel.target_desc);
  rideTipView->setRideViewGroupArray(rideGroupArray);
  rideScrollView->addSubview(rideTipView);

  view()->setBackgroundColor(QVPalette::kBackground);

  rideBottomView = std::make_shared<QVRideBottomView>(ui::Rect{0, rideTipView->frame().maxY() + 7, W, H - 158});
  rideBottomView->setIdentifier("rideBottomView");
  rideScrollView->addSubview(rideBottomView);

  setRemindBtn = std::make_shared<ui::Button>(ui::Rect{0, H - 42, W, 42});
  setRemindBtn->setIdentifier("setRemindBtn");
  setRemindBtn->setBackgroundColor(QVPalette::kAccent);
  setRemindBtn->setTitle("设置提醒");
  setRemindBtn->setTitleColor(QVPalette::kTextOnFill);
  setRemindBtn->titleLabel()->setFont(ui::Font::system(16));
}

// The reminder bar sits on the key window, above the navigation: it shows only while this page
// does, and leaves with it.
void QVRideController::viewWillAppear(bool) {
  if (!setRemindBtn || setRemindBtn->superview()) return;
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(setRemindBtn);
}

void QVRideController::viewWillDisappear(bool) {
  if (setRemindBtn) setRemindBtn->removeFromSuperview();
}
