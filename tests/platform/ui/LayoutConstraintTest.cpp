/*
 * Checks that a `LayoutConstraint`'s constant drives a view's layout. `BottomBarHost` reads the
 * constraint in `layoutSubviews` to place its bar and counts its layouts. With that count the
 * tests can see that `setConstant` causes one relayout only when the value changes. They also
 * check that the constraint lets go of its view once the view is destroyed.
 */
#include "ui/LayoutConstraint.h"

#include <gtest/gtest.h>

#include "ui/View.h"

namespace {

// A bar whose distance from the bottom of its parent is the constraint's constant.
class BottomBarHost : public ui::View {
 public:
  explicit BottomBarHost(std::shared_ptr<ui::LayoutConstraint> c) : ui::View(ui::Rect{0, 0, 375, 667}), bottom(std::move(c)) {
    bar = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 50});
  }
  void layoutSubviews() override {
    ++layouts;
    // The bar's top is the height less the bar's 50 points less the constant. At constant 0 that
    // is 667 − 50 − 0 = 617, and at 216 it is 401.
    bar->setFrame({0, bounds().height() - 50 - bottom->constant(), 375, 50});
  }
  std::shared_ptr<ui::LayoutConstraint> bottom;
  std::shared_ptr<ui::View> bar;
  int layouts = 0;
};

TEST(LayoutConstraint, ANewConstantLaysTheViewOutAgain) {
  auto constraint = std::make_shared<ui::LayoutConstraint>();
  auto host = std::make_shared<BottomBarHost>(constraint);
  host->addSubview(host->bar);
  constraint->setView(host);
  host->layoutIfNeeded();
  EXPECT_EQ(host->bar->frame().y(), 617);

  const int before = host->layouts;
  constraint->setConstant(216);
  host->layoutIfNeeded();
  EXPECT_EQ(host->layouts, before + 1);
  EXPECT_EQ(host->bar->frame().y(), 401);

  constraint->setConstant(216);  // unchanged: no extra layout
  host->layoutIfNeeded();
  EXPECT_EQ(host->layouts, before + 1);
}

TEST(LayoutConstraint, OutlivesItsView) {
  auto constraint = std::make_shared<ui::LayoutConstraint>(3);
  {
    auto host = std::make_shared<BottomBarHost>(constraint);
    constraint->setView(host);
  }
  // The host has gone out of scope, so the constraint no longer reports it. `setConstant` still
  // just stores the new value, with no view to lay out.
  EXPECT_EQ(constraint->view(), nullptr);
  constraint->setConstant(10);
  EXPECT_EQ(constraint->constant(), 10);
}

}  // namespace
