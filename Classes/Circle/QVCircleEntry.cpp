/*
 * Factory functions that create circle pages and configure them through their setters. Other
 * subsystems get plain view controllers without including the concrete circle classes. Each call
 * returns a new controller.
 */
#include "Circle/QVCircleEntry.h"

#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/QVHealthCircleController.h"
#include "Circle/QVPulishController.h"
#include "Circle/Trends/QVMyTrendsController.h"

std::shared_ptr<ui::ViewController> QVMakeHealthCircle(int64_t circleID) {
  auto circle = std::make_shared<QVHealthCircleController>();
  circle->setCircleID(circleID);
  return circle;
}

std::shared_ptr<ui::ViewController> QVMakeCompose(int64_t circleID, const fnd::Json& ti, int publishFrom,
                                                  QVPhotoList photos, std::function<void()> afterPost) {
  // Only configures the page: nothing is sent until the user posts, and `afterPost` is stored
  // through detailVCMethod.
  auto compose = std::make_shared<QVPulishController>();
  compose->setPublishFrom(publishFrom);
  compose->setCircle_id(circleID);
  compose->setTi(ti);
  compose->setSelectedPhotos(std::move(photos));
  compose->detailVCMethod(std::move(afterPost));
  return compose;
}

std::shared_ptr<ui::ViewController> QVMakeTrendsPage(int64_t userID, std::string portrait, std::string name,
                                                     int sex) {
  // Header values are set before the page is shown; the page fetches the user's posts on its own.
  auto trends = std::make_shared<QVMyTrendsController>();
  trends->setUserid(userID);
  trends->setPp(std::move(portrait));
  trends->setPn(std::move(name));
  trends->setPsex(sex);
  return trends;
}

std::shared_ptr<ui::TextView> QVMakeEmotionTextView(const ui::Rect& frame) {
  return std::make_shared<QVEmotionTextView>(frame);
}
