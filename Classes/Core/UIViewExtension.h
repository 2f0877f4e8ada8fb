#pragma once
// UIView(Extension): finding the controllers that show a view, as free functions.
//
// The category's frame accessors (x, y, width, height, origin, size, centerX, centerY and their
// setters) are generic and every screen needs them, so they are members of ui::View
// (view->setX(10), view->centerY()); they are not repeated here.
#include <memory>

namespace ui {
class View;
class ViewController;
class NavigationController;
}  // namespace ui

namespace UIViewExtension {

// The nearest navigation controller (or subclass) whose view holds `view`: walks up from the
// superview (the view's own next responder is not asked) and returns the first next responder
// that is one. Null when the view is not (yet) inside a navigation controller's view.
std::shared_ptr<ui::NavigationController> getCurrentNavController(const ui::View& view);

// The same controller as getCurrentNavController; the check-in panels present from it.
std::shared_ptr<ui::ViewController> getCurrentViewController(const ui::View& view);

// The controller in front of the normal-level window: the key window, or, when its level is not
// normal, the first visible window of normal level (the key window when there is none). The
// next responder of that window's first subview when it is a controller, else the window's root
// view controller. The receiver plays no part, so none is taken. Null without a key window; a
// window without subviews gives its root view controller.
std::shared_ptr<ui::ViewController> getCurrentVC();

}  // namespace UIViewExtension
