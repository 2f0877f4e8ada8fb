#include "QVHealthCircleController.h"

#include "ui/View.h"

#include <nlohmann/json.hpp>

QVHealthCircleController::QVHealthCircleController() {
  setTitle("圈子");
  // Posted on the main thread; the token ends the observation with the screen.
  pushObservation_ =
      fnd::NotificationCenter::defaultCenter().addObserver("pushNotification", [this](const fnd::Notification& n) {
        if (fnd::textValue(n.userInfo, "type") == "10") ++unreadNotices_;
      });
}

void QVHealthCircleController::viewDidLoad() { view()->setBackgroundColor(ui::Color::white()); }
