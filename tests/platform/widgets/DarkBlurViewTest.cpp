#include "widgets/DarkBlurView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "PixelCompare.h"
#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "ui/Compositor.h"
#include "ui/Label.h"

namespace {

using DarkBlurViewTest = UiTest;

TEST_F(DarkBlurViewTest, AloneItIsADarkTranslucentLayerInsideItsCorners) {
  auto blur = std::make_shared<ui::DarkBlurView>(ui::Rect{0, 0, 40, 40});
  auto shot = blur->snapshotImage(1);
  ASSERT_NE(shot, nullptr);
  gfx::Pixel p = shot->bitmap()->pixel(20, 20);
  EXPECT_GE(p.a, 0.6 * 255);
  EXPECT_LE(p.a, 0.75 * 255);
  EXPECT_LT(int(p.r) + p.g + p.b, 3 * 40);

  blur->setCornerRadius(12);
  EXPECT_EQ(blur->snapshotImage(1)->bitmap()->pixel(0, 0).a, 0);
  EXPECT_GT(blur->snapshotImage(1)->bitmap()->pixel(20, 0).a, 0);
}

// A sheet over a page: the page's words must not read through, the sheet's own must stay sharp,
// and the blur is redone when the page changes, not when the sheet does.
TEST_F(DarkBlurViewTest, BlursWhatLiesBeneathAndRedoesItOnlyWhenThatChanges) {
  showKeyWindow();
  window->setBackgroundColor(ui::Color::white());
  auto words = std::make_shared<ui::Label>(ui::Rect{20, 100, 330, 40});
  words->setFont(ui::Font::boldSystem(24));
  words->setText("我的习惯 早睡早起 每天走路");
  window->addSubview(words);
  auto blur = std::make_shared<ui::DarkBlurView>(ui::Rect{0, 0, 375, 667});
  window->addSubview(blur);
  auto own = std::make_shared<ui::Label>(ui::Rect{20, 300, 330, 40});
  own->setFont(ui::Font::boldSystem(24));
  own->setTextColor(ui::Color::white());
  own->setText("推荐任务");
  blur->addSubview(own);

  ui::Compositor compositor;
  // The largest step between neighbouring pixels along the rows of a rect: edges of letters.
  auto sharpness = [&](ui::Rect r) {
    const double s = compositor.scale();
    const auto& b = *compositor.bitmap();
    int most = 0;
    for (int y = int(r.y() * s); y < int(r.maxY() * s); ++y)
      for (int x = int(r.x() * s); x + 1 < int(r.maxX() * s); ++x)
        most = std::max(most, std::abs(int(b.pixel(x + 1, y).r) - int(b.pixel(x, y).r)));
    return most;
  };
  auto at = [&](double x, double y) {
    return compositor.bitmap()->pixel(int(x * compositor.scale()), int(y * compositor.scale()));
  };
  compositor.renderNow();
  EXPECT_LT(sharpness({20, 100, 330, 40}), 8);
  EXPECT_GT(sharpness({20, 300, 330, 40}), 100);
  // White beneath, darkened.
  const gfx::Pixel plain = at(10, 600);
  EXPECT_NEAR(plain.r, 91, 3);
  EXPECT_EQ(plain.a, 255);
  EXPECT_EQ(blur->blurCount(), 1u);

  compositor.renderNow();
  own->setText("换一批");
  compositor.renderNow();
  EXPECT_EQ(blur->blurCount(), 1u);

  window->setBackgroundColor(ui::Color::rgb255(255, 0, 0));
  compositor.renderNow();
  EXPECT_EQ(blur->blurCount(), 2u);
  const gfx::Pixel red = at(10, 600);
  EXPECT_GT(int(red.r) - int(red.b), 50);
}

// A frame draws again only where something changed; the blur shows all the pixels beneath it,
// so a change to some of them has all of it drawn again.
TEST_F(DarkBlurViewTest, AChangeBeneathHasTheWholeBlurDrawnAgain) {
  showKeyWindow();
  window->setBackgroundColor(ui::Color::white());
  auto words = std::make_shared<ui::Label>(ui::Rect{20, 330, 200, 40});
  words->setFont(ui::Font::boldSystem(24));
  words->setText("早睡早起");
  window->addSubview(words);
  auto blur = std::make_shared<ui::DarkBlurView>(ui::Rect{0, 300, 375, 120});
  window->addSubview(blur);
  ui::Compositor compositor;
  compositor.render();
  ASSERT_FALSE(compositor.render());

  words->setText("每天走路");
  ASSERT_TRUE(compositor.render());
  EXPECT_TRUE(compositor.drawnArea().contains(ui::Rect{0, 600, 750, 240}));
  ui::Compositor whole;
  whole.renderNow();
  EXPECT_EQ(pixelsApartByMoreThanALevel(*compositor.bitmap(), *whole.bitmap()), 0);
}

}  // namespace
