/*
 * Manages a controller's view, its child controllers and its modal presentations. The view is
 * built lazily by view(), and the view keeps a back-pointer to its controller through controller_.
 * Children form a tree through parent_ and children_, and adding a child refuses cycles.
 * Appearance runs in two steps: beginAppearanceTransition moves the state to Appearing or
 * Disappearing, endAppearanceTransition completes it, and both are passed on to children whose
 * views lie inside this view. Presenting goes through the root of the parent chain, which holds at
 * most one presented_ controller; the presented one points back through the weak presenting_.
 */
#include "ui/ViewController.h"

#include <algorithm>

#include "foundation/Log.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

// The view's back-pointer is cleared only while it still names this controller, since setView may
// have given the view to another one. Children's parent pointers are cleared so none is left
// pointing at a destroyed parent.
ViewController::~ViewController() {
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  for (auto& c : children_) c->parent_ = nullptr;
}

// loadView() may leave view_ empty; a screen-sized plain view is then used. viewDidLoad() runs
// once, because view_ is set from then on.
const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>(Application::screenBounds()));
    viewDidLoad();
  }
  return view_;
}

// Only the back-pointer of an outgoing view that still names this controller is cleared.
void ViewController::setView(std::shared_ptr<View> v) {
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  view_ = std::move(v);
  if (view_) view_->controller_ = this;
}

void ViewController::loadView() { setView(std::make_shared<View>(Application::screenBounds())); }

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  markDisplayChanged();  // a bar showing this title redraws
}

std::string ViewController::className() const { return shortTypeName(typeid(*this)); }

// ---- containment ----

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  // Null, self and a child already ours are ignored. The walk up parent_ refuses an ancestor: with
  // A parent of B parent of C, C adding A finds A above itself and returns.
  if (!child || child.get() == this || child->parent_ == this) return;
  for (ViewController* p = parent_; p; p = p->parent_)
    if (p == child.get()) return;  // no cycles
  // A child of another parent is detached first, so it gets didMoveToParentViewController(nullptr)
  // before willMoveToParentViewController(this).
  if (child->parent_) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
  ViewController* p = parent_;
  if (!p) return;
  auto it = std::find_if(p->children_.begin(), p->children_.end(), [this](auto& c) { return c.get() == this; });
  // `keep` holds the child alive past the erase, so this controller is not destroyed before
  // didMoveToParentViewController runs on it.
  std::shared_ptr<ViewController> keep;
  if (it != p->children_.end()) {
    keep = *it;
    p->children_.erase(it);
  }
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

// A directly set navigation controller wins; otherwise the parent chain is asked, and the root
// yields null.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  if (auto n = navigationController_.lock()) return n;
  return parent_ ? parent_->navigationController() : nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  if (auto t = tabBarController_.lock()) return t;
  return parent_ ? parent_->tabBarController() : nullptr;
}

// Children are searched newest first; the first whose loaded view is shown and lies inside this
// view is chosen.
ViewController* ViewController::childViewControllerForStatusBarStyle() const {
  if (!view_) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    View* v = (*it)->viewIfLoaded();
    if (v && !v->isHidden() && v->isDescendantOf(view_.get())) return it->get();
  }
  return nullptr;
}

// A presented controller passes events to its presenter before any superview.
Responder* ViewController::nextResponder() const {
  if (auto p = presenting_.lock()) return p.get();
  if (view_ && view_->superview()) return view_->superview();
  return nullptr;
}

// ---- appearance ----

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // A repeated begin in the same direction does nothing. view() loads the view before
  // viewWillAppear, and the insets are adjusted after it.
  if (appearing) {
    if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing) return;
    view();
    appearance_ = AppearanceState::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
    adjustScrollViewInsets();
  } else {
    if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing) return;
    appearance_ = AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  if (!shouldAutomaticallyForwardAppearanceMethods()) return;
  // A copy is walked so callbacks that add or remove children do not break the loop; only children
  // whose views sit in this view's subtree are told.
  auto kids = children_;
  for (auto& c : kids)
    if (c->isViewLoaded() && view_ && c->viewIfLoaded()->isDescendantOf(view_.get()))
      c->beginAppearanceTransition(appearing, animated);
}

// The scroll view is either the controller's view or its first subview. The top inset covers
// status and navigation bar only for a shown, translucent bar the view extends under. The bottom
// inset covers a translucent tab bar unless the navigation's top controller hides it.
void ViewController::adjustScrollViewInsets() {
  if (!adjustsInsets_ || !view_) return;
  auto* scroll = dynamic_cast<ScrollView*>(view_.get());
  if (!scroll && !view_->subviews().empty()) scroll = dynamic_cast<ScrollView*>(view_->subviews().front().get());
  if (!scroll) return;
  auto nav = navigationController();
  double top = 0, bottom = 0;
  if (nav && !nav->isNavigationBarHidden() && nav->navigationBar()->isTranslucent() && extendsUnderTopBar_)
    top = NavigationBar::kStatusBarHeight + NavigationBar::kHeight;
  if (auto tabs = tabBarController(); tabs && tabs->tabBar()->isTranslucent()) {
    auto shown = nav ? nav->topViewController() : nullptr;
    if (!(shown && shown->hidesBottomBarWhenPushed())) bottom = TabBar::kHeight;
  }
  EdgeInsets inset = scroll->contentInset();
  if (inset.top == top && inset.bottom == bottom) return;
  // Content resting at its top edge stays there: it moves with the new top inset.
  const bool atTop = scroll->contentOffset().y == -inset.top;
  inset.top = top;
  inset.bottom = bottom;
  scroll->setContentInset(inset);
  if (atTop) scroll->setContentOffset({scroll->contentOffset().x, -top});
}

// Only a pending transition is ended; any other state returns without callbacks.
void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  if (!shouldAutomaticallyForwardAppearanceMethods()) return;
  // Children still in either pending state are ended, whatever their direction.
  auto kids = children_;
  for (auto& c : kids)
    if (c->appearance_ == AppearanceState::Appearing || c->appearance_ == AppearanceState::Disappearing)
      c->endAppearanceTransition();
}

// ---- presentation ----

ViewController* ViewController::presentationHost() {
  // The root of the parent chain presents, so a child inside a container presents for the
  // container.
  ViewController* h = this;
  while (h->parent_) h = h->parent_;
  return h;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
  if (!vc || vc.get() == this || !vc->canBePresented()) return;
  ViewController* host = presentationHost();
  if (host->presented_) {
    fnd::log("present: " + host->className() + " is already presenting " + host->presented_->className());
    return;
  }
  // A controller already presented or held by a parent is refused.
  if (!vc->presenting_.expired() || vc->parent_) {
    fnd::log("present: " + vc->className() + " is already on screen");
    return;
  }
  // The window comes from the host's view, else the key window; presentationWindow() may then
  // choose another.
  View* hostView = host->viewIfLoaded();
  Window* w = hostView ? hostView->window() : nullptr;
  if (!w) w = Application::shared().keyWindow();
  if (!w) {
    fnd::log("present: no window for " + vc->className());
    return;
  }
  w = vc->presentationWindow(w);
  auto hostShared = std::static_pointer_cast<ViewController>(host->shared_from_this());
  host->presented_ = vc;
  vc->presenting_ = hostShared;
  vc->transitioning_ = true;
  const auto& v = vc->view();
  Rect full = w->bounds();
  // The presented view follows the window's size through autoresizing.
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const bool coversHost = vc->presentationStyle_ == ModalPresentationStyle::FullScreen;
  // Only a full-screen presentation makes the host disappear; other styles leave it appeared.
  if (coversHost) host->beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  // The new view goes directly above the host's view when both are children of the window,
  // otherwise on top.
  if (hostView && hostView->superview() == w)
    w->insertSubviewAbove(v, hostView);
  else
    w->addSubview(v);
  std::weak_ptr<ViewController> weakHost = hostShared;
  auto finish = [weakHost, vc, coversHost, completion = std::move(completion)] {
    vc->transitioning_ = false;
    auto h = weakHost.lock();
    // A dismissal begun before this end has put the presenter back and ends the appearance calls.
    if (vc->appearance_ == AppearanceState::Appearing) {
      // The presenter's view leaves the window while it is covered.
      if (h && h->presented_ == vc && coversHost) {
        // The host's view is removed only when it shares the presented view's superview.
        if (View* hv = h->viewIfLoaded(); hv && hv->superview() && hv->superview() == vc->viewIfLoaded()->superview())
          hv->removeFromSuperview();
      }
      vc->endAppearanceTransition();
      if (h && coversHost) h->endAppearanceTransition();
    }
    if (completion) completion();
  };
  if (animated) {
    const bool fade = vc->transitionStyle_ == ModalTransitionStyle::CrossDissolve;
    // The start is set without animation: a fade starts at the full frame with alpha 0; a slide
    // starts one height below, e.g. a window of height 568 starts it at y 568.
    performWithoutAnimation([&] {
      if (fade) {
        v->setFrame(full);
        v->setAlpha(0);
      } else {
        v->setFrame(full.offsetBy(0, full.height()));
      }
    });
    animate(kPresentationDuration, 0, AnimationCurveEaseOut, [&] {
      if (fade) v->setAlpha(1);
      else v->setFrame(full);
    }, [finish](bool) { finish(); });
  } else {
    v->setFrame(full);
    finish();
  }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  ViewController* target = this;
  // The target is this controller if it presents, else the root host if it presents, else the
  // controller presenting the root, so a presented controller can dismiss itself.
  if (!target->presented_) target = presentationHost();
  if (!target->presented_) {
    auto p = presentationHost()->presenting_.lock();
    if (!p) return;
    target = p.get();
  }
  auto targetShared = std::static_pointer_cast<ViewController>(target->shared_from_this());
  auto vc = target->presented_;
  // Presentations stacked on vc are removed first, without animation.
  vc->tearDownPresented();
  View* v = vc->viewIfLoaded();
  Window* w = v ? v->window() : nullptr;
  const bool coveredHost = vc->presentationStyle_ == ModalPresentationStyle::FullScreen;
  const auto& hostView = target->view();
  // A presenter covered in its window comes back; one left in another window stays there.
  if (w && hostView->superview() != w && !hostView->window()) {
    hostView->setFrame(w->bounds());
    w->insertSubviewBelow(hostView, v);
  }
  vc->beginAppearanceTransition(false, animated);
  if (coveredHost) target->beginAppearanceTransition(true, animated);
  std::weak_ptr<ViewController> weakTarget = targetShared;
  auto finish = [weakTarget, vc, coveredHost, completion = std::move(completion)] {
    if (View* pv = vc->viewIfLoaded()) {
      pv->removeFromSuperview();
      pv->setAlpha(1);  // a faded-out view comes back opaque when presented again
    }
    auto t = weakTarget.lock();
    // presented_ is cleared only while it still names vc.
    if (t && t->presented_ == vc) t->presented_.reset();
    vc->presenting_.reset();
    vc->endAppearanceTransition();
    if (t && coveredHost) t->endAppearanceTransition();
    if (completion) completion();
  };
  // Without a loaded view there is nothing to animate, and finish runs at once.
  if (animated && v) {
    Rect f = v->frame();
    const bool fade = vc->transitionStyle_ == ModalTransitionStyle::CrossDissolve;
    animate(kPresentationDuration, 0, AnimationCurveEaseIn, [&] {
      if (fade) v->setAlpha(0);
      else v->setFrame(f.offsetBy(0, f.height()));
    }, [finish](bool) { finish(); });
  } else {
    finish();
  }
}

// Works from the deepest presentation up: each one gets disappear calls and loses its view with no
// animation, then both links are cleared.
void ViewController::tearDownPresented() {
  if (!presented_) return;
  auto vc = presented_;
  vc->tearDownPresented();
  vc->beginAppearanceTransition(false, false);
  if (View* v = vc->viewIfLoaded()) v->removeFromSuperview();
  vc->endAppearanceTransition();
  vc->presenting_.reset();
  presented_.reset();
}

}  // namespace ui
