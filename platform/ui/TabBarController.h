#pragma once
// TabBarController: screens side by side behind a tab bar at the bottom (0, H − 49, W, 49).
//
// Its tabs are its child controllers in order: setViewControllers() sets them, and adding a
// child controller (addChildViewController) adds a tab, as on the phone. The selected tab's view
// fills the whole view (under the tab bar); the others are off the view. Tab item i is
// viewControllers()[i]->tabBarItem() (for a navigation controller, its root screen's item
// unless it has its own).
//
// Selection: setSelectedIndex / setSelectedViewController, or a tap on the bar, which asks the
// delegate (shouldSelect) first and tells it afterwards (didSelect); a tap on the selected tab
// of a navigation stack pops that stack to its root. While the controller is on screen,
// switching gives the old tab viewWillDisappear, the new one viewWillAppear, then the
// did-calls, unanimated.
//
// The tab bar hides while the selected tab is a navigation controller whose top screen has
// hidesBottomBarWhenPushed (the navigation controller tells us at each change of its stack),
// and shows again when such a screen is popped.
#include <memory>
#include <vector>

#include "ui/ViewController.h"
#include "ui/DelegateRef.h"

namespace ui {

class TabBar;
class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelect(TabBarController&, ViewController&) { return true; }
  virtual void tabBarControllerDidSelect(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
 public:
  TabBarController();
  ~TabBarController() override;

  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
  // The tabs (picks up children added with addChildViewController).
  const std::vector<std::shared_ptr<ViewController>>& viewControllers();

  int selectedIndex();
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController();
  void setSelectedViewController(const ViewController* vc);

  const std::shared_ptr<TabBar>& tabBar() { return tabBar_; }
  DelegateRef<TabBarControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(DelegateRef<TabBarControllerDelegate> d) { delegate_ = std::move(d); }

  // Shows or hides the bar for the selected tab (see above).
  void updateTabBarVisibility();

  void loadView() override;
  // Subclasses that override it call this first: tabs added in viewDidLoad join here.
  void viewWillAppear(bool animated) override;

 private:
  class ContainerView;
  void syncTabs();
  void refreshItems();
  void show(int index);
  void userSelected(int index);
  void layoutContent();

  std::vector<std::shared_ptr<ViewController>> tabs_;
  std::shared_ptr<TabBar> tabBar_;
  std::shared_ptr<ViewController> shown_;
  int selected_ = 0;
  DelegateRef<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
