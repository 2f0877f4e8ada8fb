#pragma once
// The signed-in user's home: four tabs (任务, 圈子, 发现, 我的), each a QVNavigationController
// around its root screen. Keeps two badges in step with broadcasts: the circle tab counts
// circle-comment pushes ("pushNotification" of type "10"), the me tab shows the user default
// "physicalNum" on every "myHealthReportInfo".
#include <memory>
#include <string>

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "ui/TabBarController.h"

class QVTabBarController : public ui::TabBarController {
 public:
  // Registers for "pushNotification" and "myHealthReportInfo"; the registrations end with the frame.
  QVTabBarController();
  ~QVTabBarController() override;

  void viewDidLoad() override;

  // One tab: the root screen's tab item gets the title and the two bundle images, and the
  // screen, wrapped in a new QVNavigationController, becomes the next tab.
  void setupChildVc(std::shared_ptr<ui::ViewController> childVc, const std::string& title, const std::string& image,
                    const std::string& selectedImage);

  // "pushNotification": a type "10" push raises the circle badge and the stored count.
  void myNotificationReceived(const fnd::Notification& notification);
  // "myHealthReportInfo": the me badge shows the stored "physicalNum".
  void myHealthReportClick();

  static constexpr int kCircleTab = 1;
  static constexpr int kMineTab = 3;

 private:
  // The circle badge count last shown.
  int64_t discoverySumCount = 0;

  fnd::NotificationCenter::Token pushObservation_;
  fnd::NotificationCenter::Token reportObservation_;
};
