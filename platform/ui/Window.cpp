/*
 * A Window is a View flagged as a window that starts hidden and holds the root view controller. It
 * drives the root's appearance calls when the root is replaced and when the window is shown or
 * hidden. Visibility, level changes and the key window are reported to the shared Application.
 */
#include "ui/Window.h"

#include "ui/Application.h"
#include "ui/ViewController.h"

namespace ui {

Window::Window() : Window(Application::screenBounds()) {}

Window::Window(const Rect& frame) : View(frame) {
  isWindow_ = true;
  // View::setHidden is called directly rather than Window::setHidden, so construction sends no
  // appearance calls and tells the application nothing.
  View::setHidden(true);  // shown by makeKeyAndVisible / setHidden(false)
}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
  // Setting the same root again sends no appearance calls and moves no views.
  if (vc == root_) return;
  bool showing = !isHidden();
  auto old = root_;
  if (vc) vc->view();  // loaded before any appearance call
  if (old) old->tearDownPresented();
  if (showing && old) old->beginAppearanceTransition(false, false);
  root_ = vc;
  if (vc) {
    const auto& v = vc->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (showing) vc->beginAppearanceTransition(true, false);
    insertSubview(v, 0);
  }
  // The old view is removed only while it is still this window's subview, so a view already moved
  // elsewhere stays where it is.
  if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == this) old->viewIfLoaded()->removeFromSuperview();
  if (showing && old) old->endAppearanceTransition();
  if (showing && vc) vc->endAppearanceTransition();
}

void Window::setWindowLevel(double level) {
  // An unchanged level is a no-op, and only a shown window's change is passed to the application.
  if (level == level_) return;
  level_ = level;
  if (!isHidden()) Application::shared().windowLevelChanged(this);
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

void Window::makeKeyWindow() { Application::shared().setKeyWindow(this); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  // This strong reference keeps the window alive through the calls below, even if the application
  // lets go of it.
  auto keep = sharedWindow();
  if (!hidden) {
    View::setHidden(false);
    // The view is unhidden and registered before the appearance pair, so viewWillAppear already
    // finds the window showing.
    Application::shared().windowBecameVisible(keep);
    if (root_) {
      root_->beginAppearanceTransition(true, false);
      root_->endAppearanceTransition();
    }
  } else {
    // A hidden window keeps no focus: the keyboard must not type into what nobody sees.
    if (auto* fv = dynamic_cast<View*>(Application::shared().firstResponder()); fv && fv->isDescendantOf(this))
      fv->abandonFirstResponder();
    // viewWillDisappear runs while the window still shows and viewDidDisappear after it is hidden,
    // so the pair brackets the change.
    if (root_) root_->beginAppearanceTransition(false, false);
    View::setHidden(true);
    if (root_) root_->endAppearanceTransition();
    Application::shared().windowHidden(this);
  }
}

void Window::layoutSubviews() {}

}  // namespace ui
