/*
 * Finds controllers either by walking a view's superview chain and reading each next responder, or
 * from the application's windows when no view is given. Controllers found as raw responder
 * pointers are turned back into shared pointers through weak_from_this.
 */
#include "Core/UIViewExtension.h"

#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace UIViewExtension {

namespace {

// A responder in the tree is always owned by a shared_ptr; an unowned one gives null.
template <class T>
std::shared_ptr<T> owned(ui::Responder* r) {
  // dynamic_pointer_cast gives null when the owned object is not a T, so a plain view responder is
  // never returned as a controller.
  return r ? std::dynamic_pointer_cast<T>(r->weak_from_this().lock()) : nullptr;
}

}  // namespace

std::shared_ptr<ui::NavigationController> getCurrentNavController(const ui::View& view) {
  for (ui::View* v = view.superview(); v; v = v->superview())
    if (auto* nav = dynamic_cast<ui::NavigationController*>(v->nextResponder()))
      return owned<ui::NavigationController>(nav);
  return nullptr;
}

std::shared_ptr<ui::ViewController> getCurrentViewController(const ui::View& view) {
  return getCurrentNavController(view);
}

std::shared_ptr<ui::ViewController> getCurrentVC() {
  auto& app = ui::Application::shared();
  std::shared_ptr<ui::Window> window = app.keyWindowShared();
  if (!window) return nullptr;
  if (window->windowLevel() != ui::WindowLevelNormal) {
    for (const auto& w : app.windows())
      if (w->windowLevel() == ui::WindowLevelNormal) {
        window = w;
        break;
      }
  }
  if (!window->subviews().empty())
    if (auto vc = owned<ui::ViewController>(window->subviews().front()->nextResponder())) return vc;
  return window->rootViewController();
}

}  // namespace UIViewExtension
