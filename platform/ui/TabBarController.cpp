/*
 * Keeps a tab bar in step with the controller's child controllers and swaps the selected child's
 * view into a container view. `tabs_` is a copy of `childViewControllers()` that `syncTabs()`
 * refreshes lazily, and every public query, `loadView`, `viewWillAppear` and each container layout
 * calls it first, so a child added with `addChildViewController` becomes a tab at the next such
 * call. `show()` puts the selected tab's view under the bar and wraps the swap in appearance
 * transitions while the controller is appearing or on screen. Taps reach `userSelected` through
 * the bar's selection handler, and the container's layout calls back into `layoutContent`. Both
 * callbacks hold a lifetime token, so they do nothing once the controller is gone.
 */
#include "ui/TabBarController.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/View.h"

namespace ui {

class TabBarController::ContainerView : public View {
 public:
  // `owner_` is a raw pointer, so `alive_` (a weak lifetime token) decides whether it may still be
  // used.
  ContainerView(const Rect& frame, TabBarController* owner) : View(frame), owner_(owner), alive_(owner->lifetimeToken()) {}
  void layoutSubviews() override {
    if (!alive_.expired()) owner_->layoutContent();
  }

 private:
  TabBarController* owner_;
  std::weak_ptr<const void> alive_;
};

TabBarController::TabBarController() {
  // This is a provisional frame against the screen; `loadView` and `layoutContent` move the bar to
  // the bottom of the container's bounds.
  tabBar_ = std::make_shared<TabBar>(Rect{0, Application::screenSize().height - TabBar::kHeight,
                                          Application::screenSize().width, TabBar::kHeight});
  tabBar_->setIdentifier("tabBar");
  tabBar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  auto token = lifetimeToken();
  // The handler captures raw `this`; the token check turns a tap that arrives after destruction
  // into a no-op.
  tabBar_->setSelectionHandler([this, token](int i) {
    if (!token.expired()) userSelected(i);
  });
}

TabBarController::~TabBarController() {
  // Each tab still parented here loses its back-link to this controller; a tab that has moved to
  // another parent is left alone.
  for (auto& vc : tabs_)
    if (vc->parentViewController() == this) ViewController::setTabBarController(*vc, {});
}

void TabBarController::loadView() {
  auto v = std::make_shared<ContainerView>(Application::screenBounds(), this);
  setView(v);
  Rect b = v->bounds();
  tabBar_->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
  v->addSubview(tabBar_);
  // Children added before the view loaded become tabs here, and the selected one is shown.
  syncTabs();
}

void TabBarController::viewWillAppear(bool animated) {
  // Tabs added in viewDidLoad get their view in before the appearance reaches them.
  syncTabs();
  ViewController::viewWillAppear(animated);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool) {
  // Null entries are dropped, so the indices below count only real controllers.
  std::erase(vcs, nullptr);
  // The shown tab is remembered before its controller is detached.
  auto keep = shown_;
  // This iterates over a copy because `removeFromParentViewController` changes
  // `childViewControllers()` during the loop.
  for (auto& old : std::vector<std::shared_ptr<ViewController>>(childViewControllers())) {
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
    ViewController::setTabBarController(*old, {});
  }
  for (auto& vc : vcs) {
    // A controller that still has a parent after the removals belongs to another container; it is
    // not added as a tab.
    if (vc->parentViewController()) continue;
    addChildViewController(vc);
    vc->didMoveToParentViewController(this);
  }
  // The shown tab keeps its place when it stays; otherwise the first tab shows.
  auto it = std::find(vcs.begin(), vcs.end(), keep);
  // For example, if B is shown, the list [A, B, C] selects index 1 and the list [C, D] selects
  // index 0.
  selected_ = it == vcs.end() ? 0 : int(it - vcs.begin());
  if (it == vcs.end() && keep) {
    if (View* kv = keep->viewIfLoaded(); kv && kv->superview() == viewIfLoaded()) {
      // When the controller is on screen, the dropped tab's view is removed inside a disappearing
      // transition, so it gets its will/did-disappear calls.
      bool live = appearanceState() == AppearanceState::Appeared;
      if (live) keep->beginAppearanceTransition(false, false);
      kv->removeFromSuperview();
      if (live) keep->endAppearanceTransition();
    }
    // Clearing `shown_` makes `syncTabs` show the new selection instead of treating it as already
    // shown.
    shown_.reset();
  }
  // An empty `tabs_` always differs from the children, so `syncTabs` rebuilds the bar's items and
  // back-links even when the list is unchanged.
  tabs_.clear();
  syncTabs();
}

const std::vector<std::shared_ptr<ViewController>>& TabBarController::viewControllers() {
  syncTabs();
  return tabs_;
}

void TabBarController::syncTabs() {
  const auto& kids = childViewControllers();
  if (kids != tabs_) {
    tabs_ = kids;
    auto self = std::static_pointer_cast<TabBarController>(shared_from_this());
    for (auto& vc : tabs_) ViewController::setTabBarController(*vc, self);
    // A stale index falls back to the first tab; for example, 3 becomes 0 when only 2 tabs remain.
    if (selected_ >= int(tabs_.size())) selected_ = 0;
    refreshItems();
  }
  // Before the view loads, only the index is kept; `loadView` shows it later.
  if (!tabs_.empty() && isViewLoaded() && shown_ != tabs_[std::size_t(selected_)]) show(selected_);
}

void TabBarController::refreshItems() {
  std::vector<std::shared_ptr<TabBarItem>> items;
  // `shared_from_this` requires each item to be owned by a `shared_ptr` already.
  for (auto& vc : tabs_) items.push_back(vc->tabBarItem().shared_from_this());
  tabBar_->setItems(std::move(items));
  if (!tabs_.empty()) tabBar_->setSelectedIndex(selected_);
}

int TabBarController::selectedIndex() {
  syncTabs();
  return tabs_.empty() ? -1 : selected_;
}

void TabBarController::setSelectedIndex(int index) {
  syncTabs();
  // An out-of-range index is ignored, and the selection stays as it was.
  if (index < 0 || index >= int(tabs_.size())) return;
  selected_ = index;
  tabBar_->setSelectedIndex(index);
  if (isViewLoaded()) show(index);
  updateTabBarVisibility();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() {
  syncTabs();
  return tabs_.empty() ? nullptr : tabs_[std::size_t(selected_)];
}

void TabBarController::setSelectedViewController(const ViewController* vc) {
  syncTabs();
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].get() == vc) return setSelectedIndex(int(i));
}

void TabBarController::show(int index) {
  auto to = tabs_[std::size_t(index)];
  if (to == shown_) return;
  View* container = viewIfLoaded();
  AppearanceState state = appearanceState();
  bool live = state == AppearanceState::Appeared;
  bool appearing = state == AppearanceState::Appearing;
  auto from = shown_;
  View* fromView = from ? from->viewIfLoaded() : nullptr;
  if (fromView && fromView->superview() != container) fromView = nullptr;
  // `view()` is used here instead of `viewIfLoaded()` so the new tab has a view to insert.
  const auto& toView = to->view();
  // When on screen, both tabs get begin and end. While the controller is still appearing, both
  // transitions begin but only the old tab's is ended here.
  if (live || appearing) {
    if (from) from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  toView->setFrame(container->bounds());
  toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // The view goes below the bar, so the bar keeps covering the content's bottom.
  container->insertSubviewBelow(toView, tabBar_.get());
  if (fromView) fromView->removeFromSuperview();
  shown_ = to;
  if (live) {
    if (from) from->endAppearanceTransition();
    to->endAppearanceTransition();
  } else if (appearing && from) {
    from->endAppearanceTransition();
  }
  // This also covers calls from `syncTabs`, so the bar's highlight matches the tab that is shown.
  tabBar_->setSelectedIndex(index);
  updateTabBarVisibility();
}

void TabBarController::userSelected(int index) {
  syncTabs();
  if (index < 0 || index >= int(tabs_.size())) return;
  auto vc = tabs_[std::size_t(index)];
  // A delegate veto stops both the selection and the `didSelect` call.
  if (auto d = delegate_.get(); d && !d->tabBarControllerShouldSelect(*this, *vc)) return;
  if (index == selected_) {
    // Tapping the selected tab pops a navigation stack to its root. For any other controller, only
    // `didSelect` follows.
    if (auto* nav = dynamic_cast<NavigationController*>(vc.get())) nav->popToRootViewController(true);
  } else {
    setSelectedIndex(index);
  }
  // `vc` is a local `shared_ptr`, so the tapped controller stays alive for this call even if the
  // delegate changes the tabs.
  if (auto d = delegate_.get()) d->tabBarControllerDidSelect(*this, *vc);
}

// The bar is shown unless the selected tab is a navigation controller whose top screen asks to
// hide it.
void TabBarController::updateTabBarVisibility() {
  bool hide = false;
  if (!tabs_.empty())
    if (auto* nav = dynamic_cast<NavigationController*>(tabs_[std::size_t(selected_)].get()))
      if (auto top = nav->topViewController()) hide = top->hidesBottomBarWhenPushed();
  tabBar_->setHidden(hide);
}

void TabBarController::layoutContent() {
  syncTabs();
  View* v = viewIfLoaded();
  Rect b = v->bounds();
  Rect bar{0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight};
  // Frames are set only when they differ.
  if (!(tabBar_->frame() == bar)) tabBar_->setFrame(bar);
  if (shown_)
    if (View* sv = shown_->viewIfLoaded(); sv && sv->superview() == v && !(sv->frame() == b)) sv->setFrame(b);
}

}  // namespace ui
