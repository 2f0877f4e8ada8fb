/*
 * Keeps a stack of view controllers, together with a NavigationBar, inside a container view. Push,
 * the pops and setViewControllers all follow the same order: they check their input, finish any
 * running slide, change stack_, and then call transition. transition updates the bar items, puts
 * in the new top view and makes the appearance calls. It then either finishes at once or starts a
 * slide and keeps the finish step in pendingFinish_. finishTransition runs that step once, either
 * from the animation's completion or from the next stack change. shown_ names the controller whose
 * view is in place, and it can lag behind stack_ while a slide runs.
 */
#include "ui/NavigationController.h"

#include <algorithm>

#include "foundation/Log.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/TabBarController.h"
#include "ui/View.h"

namespace ui {

// The controller's view: lays out the bar and the top screen's view.
class NavigationController::ContainerView : public View {
 public:
  // alive_ guards the raw owner_ pointer, so a layout pass after the controller is gone does
  // nothing.
  ContainerView(const Rect& frame, NavigationController* owner) : View(frame), owner_(owner), alive_(owner->lifetimeToken()) {}
  void layoutSubviews() override {
    if (!alive_.expired()) owner_->layoutContent();
  }

 private:
  NavigationController* owner_;
  std::weak_ptr<const void> alive_;
};

// The bar is made before the view exists, so it takes its width from the screen.
NavigationController::NavigationController() {
  bar_ = std::make_shared<NavigationBar>(barFrame(false));
  bar_->setIdentifier("navigationBar");
  auto token = lifetimeToken();
  bar_->setBackAction([this, token] {
    if (!token.expired()) popViewController(true);
  });
}

// The root is only stored here. adoptPendingRoot attaches it on the first read of the stack or
// when the view loads.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
  pendingRoot_ = std::move(root);
}

// Clears the navigation controller of each child that is still parented here.
NavigationController::~NavigationController() {
  for (auto& vc : stack_)
    if (vc->parentViewController() == this) ViewController::setNavigationController(*vc, {});
}

// pendingRoot_ is cleared before setViewControllers, so a nested read during that call finds
// nothing pending.
void NavigationController::adoptPendingRoot() {
  if (!pendingRoot_) return;
  auto root = std::move(pendingRoot_);
  pendingRoot_.reset();
  setViewControllers({root}, false);
}

// The hidden frame sits just above the top edge at y −44, so moving between the two frames slides
// the bar in from above.
Rect NavigationController::barFrame(bool hidden) const {
  double w = isViewLoaded() ? viewIfLoaded()->bounds().width() : Application::screenSize().width;
  return hidden ? Rect{0, -NavigationBar::kHeight, w, NavigationBar::kHeight}
                : Rect{0, NavigationBar::kStatusBarHeight, w, NavigationBar::kHeight};
}

void NavigationController::loadView() {
  auto v = std::make_shared<ContainerView>(Application::screenBounds(), this);
  setView(v);
  bar_->setFrame(barFrame(barHidden_));
  bar_->setHidden(barHidden_);
  bar_->setAutoresizingMask(FlexibleWidth);
  v->addSubview(bar_);
  adoptPendingRoot();
  // Covers a stack built before the view loaded, whose transition returned early. The shown_ check
  // skips this when adoptPendingRoot's transition has already put a view in. Index 0 keeps the bar
  // above the content.
  if (!stack_.empty() && !shown_) {
    shown_ = stack_.back();
    const auto& tv = shown_->view();
    tv->setFrame(contentFrame(shown_.get()));
    tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->insertSubview(tv, 0);
  }
}

void NavigationController::viewDidLoad() {}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() { return bar_; }

const std::vector<std::shared_ptr<ViewController>>& NavigationController::viewControllers() {
  adoptPendingRoot();
  return stack_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() {
  adoptPendingRoot();
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
  auto top = topViewController();
  if (!top) return nullptr;
  auto p = top->presentedViewController();
  return p ? p : top;
}

// Example on a 375×667 screen: with an opaque visible bar the frame is (0, 64, 375, 603). A
// translucent bar under a screen that extends under the top bar gives the whole bounds. A null vc
// falls back to the top of the stack.
Rect NavigationController::contentFrame(const ViewController* vc) {
  Rect b = isViewLoaded() ? viewIfLoaded()->bounds() : Application::screenBounds();
  if (!vc && !stack_.empty()) vc = stack_.back().get();
  bool under = bar_->isTranslucent() && (!vc || vc->extendsUnderTopBar());
  if (barHidden_ || under) return b;
  double top = NavigationBar::kStatusBarHeight + NavigationBar::kHeight;
  return {b.x(), b.y() + top, b.width(), std::max(0.0, b.height() - top)};
}

// Rejects null, the controller itself, duplicates, and any controller that already has a parent or
// presenter, logging the reason.
bool NavigationController::accept(const std::shared_ptr<ViewController>& vc) {
  if (!vc) return false;
  auto self = static_cast<ViewController*>(this);
  if (vc.get() == self || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) {
    fnd::log("navigation: " + vc->className() + " is already on this stack");
    return false;
  }
  if (vc->parentViewController() || vc->presentingViewController()) {
    fnd::log("navigation: " + vc->className() + " already belongs to another controller");
    return false;
  }
  return true;
}

void NavigationController::attach(const std::shared_ptr<ViewController>& vc) {
  ViewController::setNavigationController(*vc, std::static_pointer_cast<NavigationController>(shared_from_this()));
  addChildViewController(vc);
  vc->didMoveToParentViewController(this);
}

// Leaves alone any controller whose parent is no longer this one.
void NavigationController::detach(const std::shared_ptr<ViewController>& vc) {
  if (vc->parentViewController() != this) return;
  vc->willMoveToParentViewController(nullptr);
  vc->removeFromParentViewController();
  ViewController::setNavigationController(*vc, {});
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
  adoptPendingRoot();
  if (!accept(vc)) return;
  // Settling the running slide first makes shown_ the screen actually in place.
  finishTransition();
  auto from = shown_;
  attach(vc);
  stack_.push_back(std::move(vc));
  transition(from, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  adoptPendingRoot();
  // The root is never popped. The popped controller stays attached until transition's finish
  // detaches it.
  if (stack_.size() < 2) return nullptr;
  finishTransition();
  auto vc = stack_.back();
  stack_.pop_back();
  transition(shown_, false, animated, {vc});
  return vc;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  adoptPendingRoot();
  if (stack_.size() < 2) return {};
  return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc,
                                                                                      bool animated) {
  adoptPendingRoot();
  auto it = std::find_if(stack_.begin(), stack_.end(), [vc](auto& x) { return x.get() == vc; });
  // Returns empty when vc is not on the stack or is already the top.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  finishTransition();
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  transition(shown_, false, animated, removed);
  return removed;
}

// Null and repeated entries are dropped. Controllers already on the stack skip accept, since this
// is already their parent. Example: [A,B] to [A,C] removes B and counts as a push. [A,B,C] to
// [A,B] is a pop.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
  if (pendingRoot_) {
    // An explicit stack replaces the root given at construction.
    pendingRoot_.reset();
  }
  std::vector<std::shared_ptr<ViewController>> next;
  for (auto& vc : vcs) {
    if (!vc || std::find(next.begin(), next.end(), vc) != next.end()) continue;
    bool mine = std::find(stack_.begin(), stack_.end(), vc) != stack_.end();
    if (!mine && !accept(vc)) continue;
    next.push_back(vc);
  }
  finishTransition();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (auto& old : stack_)
    if (std::find(next.begin(), next.end(), old) == next.end()) removed.push_back(old);
  bool push = !next.empty() && std::find(stack_.begin(), stack_.end(), next.back()) == stack_.end();
  for (auto& vc : next)
    if (vc->parentViewController() != this) attach(vc);
  stack_ = std::move(next);
  transition(shown_, push, animated, std::move(removed));
}

void NavigationController::stackChanged() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (auto& vc : stack_) items.push_back(vc->navigationItem().shared_from_this());
  bar_->setItems(std::move(items));
  if (auto tab = tabBarController()) tab->updateTabBarVisibility();
}

void NavigationController::transition(std::shared_ptr<ViewController> from, bool push, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
  auto to = stack_.empty() ? nullptr : stack_.back();
  // The bar's items are updated before any early return.
  stackChanged();
  // Detaches a removed controller only if it is not back on the stack by the time this runs, which
  // can be after a later stack change.
  auto detachRemoved = [this, removed] {
    for (auto& r : removed)
      if (std::find(stack_.begin(), stack_.end(), r) == stack_.end()) detach(r);
  };
  if (!isViewLoaded() || from == to) {
    detachRemoved();
    return;
  }
  View* container = viewIfLoaded();
  AppearanceState state = appearanceState();
  bool live = state == AppearanceState::Appeared;
  bool appearing = state == AppearanceState::Appearing;
  // Loading may push another screen from within the load, which the next check catches.
  if (to) to->view();  // a pushed screen loads before the appearance calls
  if (to && stack_.back() != to) {
    // The screen pushed another while loading: that change went from `from` and is the one shown.
    detachRemoved();
    return;
  }
  // A leaving screen's field gives up the keyboard as the screen starts to go, not once it has gone.
  if (!push && from && from->viewIfLoaded()) from->viewIfLoaded()->endEditing(true);
  if (live || appearing) {
    // The appearance calls are marked animated only when this controller has appeared and the
    // change is animated.
    if (from) from->beginAppearanceTransition(false, live && animated);
    if (to) to->beginAppearanceTransition(true, live && animated);
  }
  Rect content = contentFrame(to.get());  // after the will-calls, which may hide or show the bar
  double w = content.width();
  View* fromView = from ? from->viewIfLoaded() : nullptr;
  // A from view that is no longer in the container is neither animated nor used as a reference for
  // insertion.
  if (fromView && fromView->superview() != container) fromView = nullptr;
  std::shared_ptr<View> toView = to ? to->view() : nullptr;
  bool slide = animated && live && fromView && toView;
  if (toView) {
    toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    performWithoutAnimation([&] {
      // Example at w 375: a push starts the new view at x 375 while the old one slides to −112.5.
      // A pop starts the new view at −112.5 while the old one slides to 375.
      toView->setFrame(slide ? content.offsetBy(push ? w : -w * 0.3, 0) : content);
    });
    if (fromView)
      push ? container->insertSubviewAbove(toView, fromView) : container->insertSubviewBelow(toView, fromView);
    else
      container->insertSubview(toView, 0);
  }

  std::weak_ptr<ViewController> weakTo = to;
  // The old view's frame is reset to content after removal, so it is ready if that screen is shown
  // again. to is held weakly in case it has been dropped meanwhile.
  auto finish = [this, from, weakTo, content, live, appearing, detachRemoved] {
    auto to = weakTo.lock();
    View* fv = from ? from->viewIfLoaded() : nullptr;
    if (fv && from != to && fv->superview() == viewIfLoaded()) {
      fv->removeFromSuperview();
      fv->removeAllAnimations();
      fv->setFrame(content);
    }
    if (to && to->viewIfLoaded()) to->viewIfLoaded()->removeAllAnimations();
    shown_ = to;
    if (live) {
      if (from && from != to) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    } else if (appearing && from && from != to) {
      // The screen leaving never got to appear; our own appearance ends the new one's.
      from->endAppearanceTransition();
    }
    detachRemoved();
  };

  if (!slide) {
    finish();
    return;
  }
  // Kept so that either the completion or the next stack change runs it.
  pendingFinish_ = std::move(finish);
  // A completion from an older animation that fires after a newer transition has started finds a
  // different serial and does nothing.
  unsigned long long serial = ++transitionSerial_;
  auto token = lifetimeToken();
  std::shared_ptr<View> fromShared = fromView->shared();
  animate(
      kTransitionDuration, 0, AnimationCurveEaseInOut,
      [&] {
        toView->setFrame(content);
        fromShared->setFrame(content.offsetBy(push ? -w * 0.3 : w, 0));
      },
      [this, token, serial](bool) {
        if (!token.expired() && serial == transitionSerial_) finishTransition();
      });
}

// The step is cleared before it is called, so a nested finishTransition inside it is a no-op.
void NavigationController::finishTransition() {
  if (!pendingFinish_) return;
  auto f = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  f();
}

// Leaves the bar alone while it animates, and the shown view while a transition or animation runs,
// so layout passes do not fight an animation. Frames are set only when they differ.
void NavigationController::layoutContent() {
  View* v = viewIfLoaded();
  if (!v) return;
  if (!bar_->hasAnimations()) {
    Rect f = barFrame(barHidden_);
    if (!(bar_->frame() == f)) bar_->setFrame(f);
  }
  if (shown_ && !isTransitioning())
    if (View* tv = shown_->viewIfLoaded(); tv && tv->superview() == v && !tv->hasAnimations()) {
      Rect c = contentFrame(shown_.get());
      if (!(tv->frame() == c)) tv->setFrame(c);
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  // Before the view loads only the hidden flag is set. loadView applies the matching frame.
  if (!isViewLoaded()) {
    bar_->setHidden(hidden);
    return;
  }
  auto apply = [this, hidden] {
    bar_->setFrame(barFrame(hidden));
    if (shown_ && !isTransitioning())
      if (View* tv = shown_->viewIfLoaded(); tv && tv->superview() == viewIfLoaded())
        tv->setFrame(contentFrame(shown_.get()));
  };
  if (!animated || appearanceState() != AppearanceState::Appeared) {
    performWithoutAnimation(apply);
    bar_->setHidden(hidden);
    return;
  }
  // The bar stays visible during the slide. At the end it is hidden only if barHidden_ still
  // matches, so a reversing call made mid-animation is not undone.
  bar_->setHidden(false);
  auto token = lifetimeToken();
  animate(kBarHideShowDuration, apply, [this, token, hidden](bool) {
    if (!token.expired() && barHidden_ == hidden) bar_->setHidden(hidden);
  });
}

}  // namespace ui
