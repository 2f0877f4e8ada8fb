#pragma once
// Application: the process-wide UI state. Visible windows ordered by level (then by the order
// they became visible), the key window, the first responder, screen size (375 × 667 points)
// and scale (2), touch delivery (hit-testing through the windows from the top, gesture
// recognisers, then the responder chain), the network-activity and hidden-status-bar flags and
// the openURL hook. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class Window;
class View;
class Responder;
class Touch;
class GestureRecognizer;

class Application {
 public:
  static Application& shared();

  static constexpr Size kDefaultScreenSize{375, 667};
  static Size screenSize();
  static double screenScale();
  static Rect screenBounds() { return {{0, 0}, screenSize()}; }
  // Tests and hosts that model another phone size; new windows take this size.
  static void setScreenSize(Size size);

  Window* keyWindow() const;
  std::shared_ptr<Window> keyWindowShared() const;
  // Visible windows, lowest level first.
  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }

  Responder* firstResponder() const;

  // Deepest view under a screen point in the topmost window that has one (null: none).
  View* hitTest(Point screenPoint);
  // Lays out every visible window's pending views.
  void layoutIfNeeded();

  // Touch input from a host (screen points; one pointer). timestamp < 0: the clock's now.
  void touchBegan(Point screenPoint, double timestamp = -1);
  void touchMoved(Point screenPoint, double timestamp = -1);
  void touchEnded(Point screenPoint, double timestamp = -1);
  void touchCancelled();
  // A whole tap (began and ended at one point) and a straight drag in `steps` moves.
  void tap(Point screenPoint);
  void drag(Point from, Point to, int steps = 10, double seconds = 0.2);
  bool isTouching() const;

  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool v);
  // The hosts take the drawn status bar down while this is on.
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool h);
  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int n) { badge_ = n; }

  // openURL goes to the handler (false without one); the last URL opened is kept.
  void setOpenURLHandler(std::function<bool(const std::string&)> handler) { openURLHandler_ = std::move(handler); }
  bool openURL(const std::string& url);
  const std::string& lastOpenedURL() const { return lastURL_; }

  // Tests: hides every window and forgets key window, first responder and touches.
  void reset();

 private:
  friend class Window;
  friend class Responder;
  Application();
  ~Application();
  void windowBecameVisible(const std::shared_ptr<Window>& w);
  void windowHidden(Window* w);
  void windowLevelChanged(Window* w);
  void setKeyWindow(Window* w);
  void sortWindows();
  void resolveGestures();
  void endSequence();
  friend void gestureRecognizerChangedState(GestureRecognizer& g);

  struct TouchState;
  std::vector<std::shared_ptr<Window>> windows_;
  std::vector<unsigned long long> serials_;  // parallel to windows_: order of becoming visible
  std::weak_ptr<Window> keyWindow_;
  std::unique_ptr<TouchState> touch_;
  bool networkActivity_ = false;
  bool statusBarHidden_ = false;
  int badge_ = 0;
  std::function<bool(const std::string&)> openURLHandler_;
  std::string lastURL_;
  unsigned long long visibleSerial_ = 0;
};

}  // namespace ui
