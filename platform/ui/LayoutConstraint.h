#pragma once
// LayoutConstraint: the one number of an interface file's constraint that code changes at run
// time (a grid's height, the distance of an input bar above the keyboard). The view it belongs
// to reads constant() in layoutSubviews; setting a new constant asks that view to lay out again.
// Owners hold it strongly (std::shared_ptr), the interface file's builder sets it up.
#include <functional>
#include <memory>

namespace ui {

class View;

class LayoutConstraint {
 public:
  explicit LayoutConstraint(double constant = 0) : constant_(constant) {}

  double constant() const { return constant_; }
  // Marks the view for layout (a caller that animates calls layoutIfNeeded in its animation).
  void setConstant(double constant);

  // The view whose layout reads this constraint.
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  std::shared_ptr<View> view() const { return view_.lock(); }

 private:
  double constant_;
  std::weak_ptr<View> view_;
};

}  // namespace ui
