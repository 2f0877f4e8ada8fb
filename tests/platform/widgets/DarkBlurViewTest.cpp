#include "widgets/DarkBlurView.h"

#include <gtest/gtest.h>

#include <memory>

#include "UiTestSupport.h"
#include "render/Bitmap.h"

namespace {

using DarkBlurViewTest = UiTest;

TEST_F(DarkBlurViewTest, DrawsADarkTranslucentLayerInsideItsCorners) {
  auto blur = std::make_shared<ui::DarkBlurView>(ui::Rect{0, 0, 40, 40});
  auto shot = blur->snapshotImage(1);
  ASSERT_NE(shot, nullptr);
  gfx::Pixel p = shot->bitmap()->pixel(20, 20);
  EXPECT_GE(p.a, 0.6 * 255);
  EXPECT_LE(p.a, 0.75 * 255);
  EXPECT_LT(int(p.r) + p.g + p.b, 3 * 40);

  // Over white it darkens what lies beneath without hiding it.
  auto back = std::make_shared<ui::View>(ui::Rect{0, 0, 40, 40});
  back->setBackgroundColor(ui::Color::white());
  back->addSubview(blur);
  gfx::Pixel over = back->snapshotImage(1)->bitmap()->pixel(20, 20);
  EXPECT_EQ(over.a, 255);
  EXPECT_GT(over.r, 40);
  EXPECT_LT(over.r, 110);

  blur->setCornerRadius(12);
  EXPECT_EQ(blur->snapshotImage(1)->bitmap()->pixel(0, 0).a, 0);
  EXPECT_GT(blur->snapshotImage(1)->bitmap()->pixel(20, 0).a, 0);
}

}  // namespace
