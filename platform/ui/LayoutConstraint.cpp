/*
 * Stores a new constant and, only when the value differs, marks the attached view for layout if
 * that view still exists.
 */
#include "ui/LayoutConstraint.h"

#include "ui/View.h"

namespace ui {

void LayoutConstraint::setConstant(double constant) {
  if (constant == constant_) return;
  constant_ = constant;
  if (auto view = view_.lock()) view->setNeedsLayout();
}

}  // namespace ui
