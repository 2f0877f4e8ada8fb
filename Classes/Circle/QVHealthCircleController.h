#pragma once
// The circle tab ("圈子"). For now an empty screen with its title that counts circle-comment
// pushes itself; setCircleID takes the circle a page wants shown first.
#include <cstdint>

#include "foundation/NotificationCenter.h"
#include "ui/ViewController.h"

class QVHealthCircleController : public ui::ViewController {
 public:
  QVHealthCircleController();
  void viewDidLoad() override;

  void setCircleID(int64_t circleID) { circleID_ = circleID; }
  int64_t circleID() const { return circleID_; }

  // Circle-comment pushes ("pushNotification" of type "10") seen by this screen.
  int unreadNoticeCount() const { return unreadNotices_; }

 private:
  int64_t circleID_ = 0;
  int unreadNotices_ = 0;
  fnd::NotificationCenter::Token pushObservation_;
};
