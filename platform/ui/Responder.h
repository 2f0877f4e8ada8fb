#pragma once
// Responder: the base of views and view controllers. Touches a responder does not handle go
// to its next responder (a view's is its controller when it is that controller's view, else
// its superview; a controller's is the presenting controller or its view's superview). The
// application keeps one first responder (text input); becoming it resigns the previous one.
//
// Object model for the whole ui layer: views, controllers, layers and gesture recognisers are
// always created with std::make_shared<T>(…) and held by std::shared_ptr. Constructors may
// build and add subviews but must not call shared_from_this(). A target given as a raw
// pointer to a responder (`button->addTarget(this, &Me::tapped, …)`, allowed in constructors)
// is held weakly through the responder's lifetime token: an action whose target is gone is
// skipped.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger (the pointer) on the screen. Locations are kept in screen points, which equal
// window points (windows fill the screen).
class Touch {
 public:
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
  double timestamp = 0;  // fnd::Clock seconds
  Point screenLocation;
  Point previousScreenLocation;
  std::weak_ptr<View> view;      // the view hit when the touch began
  std::weak_ptr<Window> window;  // the window it began in

  Point locationIn(const View* v) const;  // null: window coordinates
  Point previousLocationIn(const View* v) const;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder();
  virtual ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Makes this the application's first responder, resigning the previous one first; false when
  // this cannot become it or the previous one refuses to resign.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  // Gives the focus up whatever a delegate says: the responder left the screen (its view left
  // the window, or the window was hidden).
  virtual void abandonFirstResponder() { resignFirstResponder(); }
  virtual bool isFirstResponder() const;

  // Default: pass the touches on to the next responder.
  virtual void touchesBegan(const TouchSet& touches);
  virtual void touchesMoved(const TouchSet& touches);
  virtual void touchesEnded(const TouchSet& touches);
  virtual void touchesCancelled(const TouchSet& touches);

  // Expires when this responder is destroyed; usable from its constructor on.
  std::weak_ptr<const void> lifetimeToken() const { return token_; }

  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::weak_ptr<T> weakAs() {
    return sharedAs<T>();
  }

 private:
  std::shared_ptr<const char> token_;
};

// A class name without its namespace ("ui::Label" → "Label"), for reports and dumps.
std::string shortTypeName(const std::type_info& type);

// What the first of a set of touches is (the pointer is the only touch).
inline const Touch* anyTouch(const TouchSet& touches) { return touches.empty() ? nullptr : touches.front().get(); }

}  // namespace ui
