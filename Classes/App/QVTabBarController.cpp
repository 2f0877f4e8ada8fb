/*
 * Builds the app's tab frame and keeps two of its tab badges current. The constructor subscribes
 * to two notifications. Loading the view sets the tab title colours and wraps each of four screens
 * in its own navigation controller. The handlers load the view first, so the tabs exist, then set
 * a badge from a count kept in user defaults.
 */
#include "App/QVTabBarController.h"

#include "Circle/QVHealthCircleController.h"
#include "Core/QVNavigationController.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "Mine/QVMineController.h"
#include "Task/Home/QVNewTaskViewController.h"
#include "foundation/UserDefaults.h"
#include "ui/AttributedString.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/TabBar.h"

#include <nlohmann/json.hpp>

namespace {

constexpr ui::Color kTabTitle = ui::Color::gray();               // an unchosen tab's title
constexpr ui::Color kChosenTabTitle = ui::Color::hex(0x683fb7);  // the chosen tab's

}  // namespace

QVTabBarController::QVTabBarController() {
  // Posts come on the main thread and the tokens die with the frame, so `this` stays valid.
  auto& center = fnd::NotificationCenter::defaultCenter();
  pushObservation_ =
      center.addObserver("pushNotification", [this](const fnd::Notification& n) { myNotificationReceived(n); });
  reportObservation_ =
      center.addObserver("myHealthReportInfo", [this](const fnd::Notification&) { myHealthReportClick(); });
}

QVTabBarController::~QVTabBarController() = default;

void QVTabBarController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  // Scroll views of the tabs keep their insets as they are (nothing here adjusts them).

  ui::TabBarItem::setAppearanceTitleTextAttributes({.font = ui::Font::system(12), .color = kTabTitle},
                                                   ui::ControlState::Normal);
  // Both title styles are set before the tabs below are made.
  ui::TabBarItem::setAppearanceTitleTextAttributes(
      {.font = ui::Font::system(12), .color = kChosenTabTitle}, ui::ControlState::Selected);

  // The order of these four calls is the tab order: task, circle, discovery, mine. The badge
  // handlers find their tabs by position in this order.
  setupChildVc(std::make_shared<QVNewTaskViewController>(), "任务", "ic_home_mission_normal", "ic_home_mission_select");
  setupChildVc(std::make_shared<QVHealthCircleController>(), "圈子", "ic_circle_default", "ic_circle_selected");
  setupChildVc(std::make_shared<QVNewDiscoveryController>(), "发现", "ic_find_default", "ic_find_selected");
  setupChildVc(std::make_shared<QVMineController>(), "我的", "ic_home_my_normal", "ic_home_my_select");
}

void QVTabBarController::setupChildVc(std::shared_ptr<ui::ViewController> childVc, const std::string& title,
                                      const std::string& image, const std::string& selectedImage) {
  auto& item = childVc->tabBarItem();
  item.setTitle(title);
  item.setImage(ui::Image::named(image));
  item.setSelectedImage(ui::Image::named(selectedImage));
  // Each tab is a navigation controller around its screen, so viewControllers() returns these
  // wrappers.
  auto nav = std::make_shared<QVNavigationController>(std::move(childVc));
  addChildViewController(nav);
  // This is called after addChildViewController to finish adding the child.
  nav->didMoveToParentViewController(this);
}

void QVTabBarController::myNotificationReceived(const fnd::Notification& notification) {
  // Only pushes of type "10" add to the count, and every other push is ignored.
  if (fnd::textValue(notification.userInfo, "type") != "10") return;
  auto& defaults = fnd::UserDefaults::standard();
  // The count is a running total kept across launches. A stored 4 becomes 5, is saved, and shows
  // as the badge "5".
  discoverySumCount = defaults.integerForKey("discoverySumCount") + 1;
  defaults.setInteger("discoverySumCount", discoverySumCount);
  view();  // the tabs are made with the view
  const auto& tabs = viewControllers();
  // The size check skips the badge if the circle tab was never made.
  if (tabs.size() > kCircleTab) tabs[kCircleTab]->tabBarItem().setBadgeValue(std::to_string(discoverySumCount));
}

void QVTabBarController::myHealthReportClick() {
  // This count is shown as stored and is not incremented.
  int64_t count = fnd::UserDefaults::standard().integerForKey("physicalNum");
  view();
  const auto& tabs = viewControllers();
  if (tabs.size() > kMineTab) tabs[kMineTab]->tabBarItem().setBadgeValue(std::to_string(count));
}
