#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "ui/Image.h"

// Every picture the app core names is in the bundle, at the size its screens lay it out at.
TEST(BundleArt, EveryNamedImageResolvesAtItsSize) {
  fnd::RunLoop::main().bindToCurrentThread();
  struct Case {
    const char* name;
    double width, height;
  };
  const Case cases[] = {
      {"ic_home_mission_normal", 24, 24},
      {"ic_home_mission_select", 24, 24},
      {"ic_circle_default", 24, 24},
      {"ic_circle_selected", 24, 24},
      {"ic_find_default", 24, 24},
      {"ic_find_selected", 24, 24},
      {"ic_home_my_normal", 24, 24},
      {"ic_home_my_select", 24, 24},
      {"ic_top_return", 9, 18},
      {"ic_zhaopianyulan_top_return", 20, 20},
      {"ic_circle_default avatar", 80, 80},
      {"1", 375, 667},
      {"2", 375, 667},
      {"but", 103, 33},
      {"im_pop_zhucechenggong2", 248, 296},
      {"tiaozhuanjiazai2.gif", 200, 200},
  };
  for (const auto& c : cases) {
    auto image = ui::Image::named(c.name);
    ASSERT_TRUE(image) << c.name;
    EXPECT_FALSE(image->isPlaceholder()) << c.name;
    EXPECT_EQ(image->size(), (ui::Size{c.width, c.height})) << c.name;
  }
}

TEST(BundleArt, SelectedTabIconsUseTheAccentAndNormalOnesGrey) {
  fnd::RunLoop::main().bindToCurrentThread();
  const std::pair<const char*, const char*> tabs[] = {{"ic_home_mission_normal", "ic_home_mission_select"},
                                                       {"ic_circle_default", "ic_circle_selected"},
                                                       {"ic_find_default", "ic_find_selected"},
                                                       {"ic_home_my_normal", "ic_home_my_select"}};
  // The darkest opaque pixel of an icon is its stroke colour.
  auto ink = [](const char* name) {
    auto bitmap = ui::Image::named(name)->bitmap();
    gfx::Pixel best{255, 255, 255, 0};
    for (int y = 0; y < bitmap->height(); ++y)
      for (int x = 0; x < bitmap->width(); ++x) {
        auto p = bitmap->pixel(x, y);
        if (p.a == 255 && p.r + p.g + p.b < best.r + best.g + best.b) best = p;
      }
    return best;
  };
  for (auto [normal, selected] : tabs) {
    EXPECT_EQ(ink(normal), (gfx::Pixel{0x99, 0x99, 0x99, 0xff})) << normal;
    EXPECT_EQ(ink(selected), (gfx::Pixel{0x7c, 0x59, 0xc4, 0xff})) << selected;
  }
}

// The intro pages are swiped between: their page dots must not jump up or down.
TEST(BundleArt, IntroPagesShowTheirDotsAtOneHeight) {
  fnd::RunLoop::main().bindToCurrentThread();
  // The rows, in points, where the active dot (the accent pill) shows in the band above the
  // bottom where a page indicator sits.
  auto dotRows = [](const char* name) {
    auto image = ui::Image::named(name);
    auto bitmap = image->bitmap();
    const double s = image->scale();
    std::pair<int, int> rows{-1, -1};
    for (int y = int(530 * s); y < int(660 * s); ++y)
      for (int x = int(160 * s); x < int(215 * s); ++x)
        if (bitmap->pixel(x, y) == gfx::Pixel{0x7c, 0x59, 0xc4, 0xff}) {
          if (rows.first < 0) rows.first = int(y / s);
          rows.second = int(y / s);
        }
    return rows;
  };
  auto first = dotRows("1"), second = dotRows("2");
  ASSERT_GE(first.first, 0);
  ASSERT_GE(second.first, 0);
  EXPECT_EQ(first, second);
}
