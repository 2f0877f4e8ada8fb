#pragma once
// Window: the root of a view tree, full screen by default. The root view controller's view
// fills it and sits below every other subview, so overlays added to the window later stay
// above the screens (presented screens go just above the screen that presents them).
// Replacing the root while the window shows calls, in order: old viewWillDisappear, new
// viewWillAppear, (views swapped), old viewDidDisappear, new viewDidAppear, all unanimated;
// screens the old root presented are taken down with it. A window shows once it is made
// visible (makeKeyAndVisible or setHidden(false)); the application keeps visible windows alive.
#include <memory>

#include "ui/View.h"

namespace ui {

class ViewController;

constexpr double WindowLevelNormal = 0;
constexpr double WindowLevelStatusBar = 1000;
constexpr double WindowLevelAlert = 2000;

class Window : public View {
 public:
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;

  std::shared_ptr<Window> sharedWindow() { return std::static_pointer_cast<Window>(shared_from_this()); }

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> vc);

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  // Hiding takes the window off the screen (and out of the application's list).
  void setHidden(bool hidden) override;
  bool isVisible() const { return !isHidden(); }

  Responder* nextResponder() const override { return nullptr; }
  void layoutSubviews() override;

  // Screen ↔ window coordinates.
  Point convertFromScreen(Point p) const { return View::convertFromScreen(p); }

 private:
  std::shared_ptr<ViewController> root_;
  double level_ = WindowLevelNormal;
};

}  // namespace ui
