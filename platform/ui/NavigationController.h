#pragma once
// NavigationController: a stack of screens with a navigation bar.
//
// The stack's screens are child controllers; only the top one's view is in the controller's
// view (below the bar, which is a direct subview, frame (0, 20, W, 44)). Content area: the
// whole view when the bar is hidden, or translucent and the screen extends under it (the
// phone's default: screens lay out under a translucent bar; extendsUnderTopBar false opts
// out), else the part below the bar, (0, 64, W, H − 64).
//
// push / pop / popToRoot / popTo / setViewControllers change the stack at once
// (viewControllers() and topViewController() tell the new state before the call returns).
// While the controller is on screen the old and new top screens get, in this order:
// old viewWillDisappear, new viewWillAppear, and when the transition has ended old
// viewDidDisappear, new viewDidAppear. A pushed screen's view loads before those calls.
// Animated transitions slide over 0.3 s and end on the fnd::Clock (tests: RunLoop::runFor);
// unanimated ones end before the call returns. Starting a new change while one runs ends the
// running one first. Off screen, the stack changes without appearance calls (they come with
// the controller's own appearance).
//
// A screen pushed onto a stack gets the bar's back button when its navigation item has no
// left item and does not hide the back button. hidesBottomBarWhenPushed of the top screen is
// honoured by the enclosing tab bar controller, told at every change of the stack.
//
// pushViewController and popViewController are virtual so an app's navigation controller can
// add its own steps (a back button of its own) and then call the base. A screen already on a
// stack (this or another) is refused with a log line.
//
// Construction: NavigationController() and then setViewControllers / push, or
// NavigationController(root): the root joins the stack when the controller is first used
// (the constructor cannot hand out references to itself).
#include <functional>
#include <memory>
#include <vector>

#include "ui/ViewController.h"

namespace ui {

class NavigationBar;
class View;

class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.3;
  static constexpr double kBarHideShowDuration = 0.2;

  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);
  ~NavigationController() override;

  std::shared_ptr<NavigationController> sharedNav() {
    return std::static_pointer_cast<NavigationController>(shared_from_this());
  }

  virtual void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
  // Null when only the root is left.
  virtual std::shared_ptr<ViewController> popViewController(bool animated);
  // The screens taken off, bottom first.
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  // Empty when `vc` is not on the stack or already on top.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers();
  std::shared_ptr<ViewController> topViewController();
  // The top screen, or what it presents.
  std::shared_ptr<ViewController> visibleViewController();

  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  bool isTransitioning() const { return static_cast<bool>(pendingFinish_); }
  // Ends a running transition now (its did-calls happen before this returns).
  void finishTransition();
  // Where a screen's view goes (default: the top screen's), in this controller's view.
  Rect contentFrame(const ViewController* vc = nullptr);

  void loadView() override;
  void viewDidLoad() override;

 private:
  class ContainerView;
  void adoptPendingRoot();
  bool accept(const std::shared_ptr<ViewController>& vc);
  void attach(const std::shared_ptr<ViewController>& vc);
  void detach(const std::shared_ptr<ViewController>& vc);
  // Moves from the shown top screen to the stack's new top.
  void transition(std::shared_ptr<ViewController> from, bool push, bool animated,
                  std::vector<std::shared_ptr<ViewController>> removed);
  void stackChanged();
  void layoutContent();
  Rect barFrame(bool hidden) const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<ViewController> pendingRoot_;
  std::shared_ptr<ViewController> shown_;  // the screen whose view is in ours
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::function<void()> pendingFinish_;
  unsigned long long transitionSerial_ = 0;
};

}  // namespace ui
