#pragma once
// ViewController: owns a screen's view and its life cycle.
//
// The view loads on the first call of view(): loadView() (default: a plain view of the screen's
// bounds) then viewDidLoad(). Appearance calls come in pairs with an `animated` flag:
// viewWillAppear → viewDidAppear and viewWillDisappear → viewDidDisappear, driven by the window
// (root replacement, becoming visible), by presentation and by containers through
// beginAppearanceTransition()/endAppearanceTransition(), which also forward to child
// controllers unless shouldAutomaticallyForwardAppearanceMethods() says no. A repeated call
// for the state a controller is already in is ignored.
//
// Modal presentation: presentViewController() puts the presented controller's view over the
// whole window (above the presenter, below overlays added later), sliding up over 0.3 s on the
// clock when animated; the presenter gets viewWillDisappear/viewDidDisappear and its view
// leaves the window until the dismissal, whose calls mirror these. Without animation
// everything happens before the call returns; with it, the did-calls and the completion come
// when the clock reaches the end. A controller that already presents one ignores a second.
// dismissViewController() on the presented controller, or on its presenter, dismisses it
// (and whatever it presents in turn); begun while the presentation still runs, it takes over:
// the presenter stays on the window and the presentation's completion runs all the same.
//
// Containers (navigation and tab controllers, written elsewhere) derive from this class; they
// set the back-references of their children with the protected static setters, and define
// navigationItem() and tabBarItem() (declared here, storage included) in their own sources.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Responder.h"

namespace ui {

class View;
class Window;
class NavigationController;
class TabBarController;
class NavigationItem;
class TabBarItem;

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
// FullScreen takes the presenter's screen off the window while covered; OverFullScreen (alerts,
// sheets) leaves it in place and sends it no appearance calls.
enum class ModalPresentationStyle { FullScreen, OverFullScreen };
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };
// The status bar's content: dark (for light screens) or white (for dark or coloured bars).
enum class StatusBarStyle { Default, LightContent };

class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;

  std::shared_ptr<ViewController> shared() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
  }

  // The view, loaded on first use.
  const std::shared_ptr<View>& view();
  View* viewIfLoaded() const { return view_.get(); }
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title);

  // Containment.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  // Calls willMoveToParentViewController(this) on the child; the caller adds the child's view
  // and then calls child->didMoveToParentViewController(this).
  void addChildViewController(std::shared_ptr<ViewController> child);
  // The caller calls willMoveToParentViewController(nullptr) first; this calls
  // didMoveToParentViewController(nullptr).
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

  // Nearest navigation / tab controller: the one set on this controller, else its parent's.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;
  // Defined by the navigation / tab bar controller sources.
  NavigationItem& navigationItem();
  TabBarItem& tabBarItem();
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }

  // Modal presentation.
  void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                             std::function<void()> completion = {});
  void dismissViewController(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  static constexpr double kPresentationDuration = 0.3;
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  // Asked of the controller about to be presented; false refuses (no completion runs).
  virtual bool canBePresented() const { return true; }
  // The window the controller shows in when presented: by default the presenter's.
  virtual Window* presentationWindow(Window* presenterWindow) { return presenterWindow; }
  // Whether the view starts under a translucent navigation bar (true) or below it.
  bool extendsUnderTopBar() const { return extendsUnderTopBar_; }
  void setExtendsUnderTopBar(bool e) { extendsUnderTopBar_ = e; }
  // The screen's scroll view (its view, or the view's first subview) gets its content insets
  // from the translucent bars it lies under, top and bottom, each time the screen will appear
  // (after viewWillAppear, which may change the bars). On by default.
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool a) { adjustsInsets_ = a; }

  // Status bar: the hosts ask the screen on show (a full-screen presented controller, else the
  // child named here, else this one) for its style. The default child is the last one whose
  // view shows inside this controller's (a container's current screen).
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual ViewController* childViewControllerForStatusBarStyle() const;

  // Appearance transitions.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  AppearanceState appearanceState() const { return appearance_; }
  bool isVisible() const { return appearance_ == AppearanceState::Appeared; }

  Responder* nextResponder() const override;
  virtual std::string className() const;

 protected:
  static void setNavigationController(ViewController& vc, std::weak_ptr<NavigationController> nav) {
    vc.navigationController_ = std::move(nav);
  }
  static void setTabBarController(ViewController& vc, std::weak_ptr<TabBarController> tab) {
    vc.tabBarController_ = std::move(tab);
  }
  // Storage for navigationItem() / tabBarItem(), created by their definitions.
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;

 private:
  friend class Window;
  void tearDownPresented();
  ViewController* presentationHost();

  std::shared_ptr<View> view_;
  std::string title_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::weak_ptr<NavigationController> navigationController_;
  std::weak_ptr<TabBarController> tabBarController_;
  bool hidesBottomBar_ = false;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool transitioning_ = false;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  bool extendsUnderTopBar_ = true;
  bool adjustsInsets_ = true;

  void adjustScrollViewInsets();
};

}  // namespace ui
