/*
 * Checks setButtonImageTitleStyle, which sets a button's title and image edge insets so that,
 * after layout, image and title sit in the arrangement the style number selects, with a gap
 * between them. Styles 0 and 2 place them side by side; 3 to 8 stack or pin them vertically with
 * the image centred; 9 and 10 push them to opposite sides. The other styles tested, and any button
 * lacking a title or an image, get zero insets. Applying a style twice gives the same layout.
 */
#include "Core/UIButtonQVImageTitleStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

using UIButtonQVImageTitleStyle::setButtonImageTitleStyle;

namespace {

// Tolerance for comparing laid-out positions as doubles.
constexpr double kEps = 1e-6;

// The system font size whose title label is 20 points high.
double fontSizeForTwentyPointTitle() {
  // Tries 10, 10.5, … up to 20 and returns the first size whose text height is exactly 20; 0 means
  // none matched, and SetUp then fails the test.
  for (double size = 10; size <= 20; size += 0.5)
    if (ui::textSize("签到", ui::Font::system(size)).height == 20) return size;
  return 0;
}

// A 100 × 100 button with a 40 × 40 image and a 20-point-high title.
std::shared_ptr<ui::Button> shortcutButton(double fontSize, std::string title = "签到") {
  auto b = std::make_shared<ui::Button>(ui::Rect{0, 0, 100, 100});
  // A 40 × 40 point image drawn at scale 2.
  b->setImage(ui::Image::fromColor(ui::Color::red(), {40, 40}, 2));
  b->setTitle(title);
  b->titleLabel()->setFont(ui::Font::system(fontSize));
  return b;
}

}  // namespace

class UIButtonQVImageTitleStyleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The worked numbers below assume a 20-point title height, so a test stops early if no font
    // size gives one.
    fontSize = fontSizeForTwentyPointTitle();
    ASSERT_GT(fontSize, 0) << "no font size gives a 20-point title";
  }
  double fontSize = 0;
};

TEST_F(UIButtonQVImageTitleStyleTest, StyleThreeStacksTheImageAboveTheTitle) {
  auto b = shortcutButton(fontSize);
  setButtonImageTitleStyle(*b, 3, 8);
  b->layoutIfNeeded();
  ui::Rect image = b->imageView()->frame(), title = b->titleLabel()->frame();
  // ASSERT keeps the numbers below, which assume a height of 20, from being checked against any
  // other height.
  ASSERT_EQ(title.height(), 20);
  // (100 − (40 + 8 + 20)) / 2 = 16 above the image, the title 8 below it.
  EXPECT_NEAR(image.y(), 16, kEps);
  EXPECT_NEAR(title.y(), image.maxY() + 8, kEps);
  EXPECT_NEAR(image.midX(), 50, kEps);
  EXPECT_NEAR(title.midX(), 50, kEps);
  EXPECT_EQ(image.size, (ui::Size{40, 40}));

  // Applying it again starts from zero insets, so it does not drift.
  setButtonImageTitleStyle(*b, 3, 8);
  b->layoutIfNeeded();
  // Equal frames after the second call show the insets are recomputed from zero, not added to
  // those of the first call.
  EXPECT_EQ(b->imageView()->frame(), image);
  EXPECT_EQ(b->titleLabel()->frame(), title);
}

TEST_F(UIButtonQVImageTitleStyleTest, EveryStylePlacesThePairAsItsArrangementSays) {
  const double g = 6, W = 100, H = 100;
  using Check = std::function<void(const ui::Rect& image, const ui::Rect& title)>;
  struct Case {
    int style;
    Check check;
  };
  // With g = 6, the vertical margin m is (100 − (40 + 6 + 20)) / 2 = 17.
  const double m = (H - (40 + g + 20)) / 2;
  const std::vector<Case> cases = {
      {0, [&](auto& i, auto& t) {
         // Style 0 puts the image, then the title, with a gap of g, and centres the pair: the span
         // from the image's left edge to the title's right edge has its midpoint at 50.
         EXPECT_NEAR(t.x(), i.maxX() + g, kEps);
         EXPECT_NEAR((i.minX() + t.maxX()) / 2, W / 2, kEps);
       }},
      {2, [&](auto& i, auto& t) {
         // Style 2 mirrors style 0, with the title first.
         EXPECT_NEAR(i.x(), t.maxX() + g, kEps);
         EXPECT_NEAR((t.minX() + i.maxX()) / 2, W / 2, kEps);
       }},
      {3, [&](auto& i, auto& t) {
         // Style 3 puts the image on top, starting at m = 17, with the title g below it; style 4
         // swaps the two.
         EXPECT_NEAR(i.y(), m, kEps);
         EXPECT_NEAR(t.y(), i.maxY() + g, kEps);
       }},
      {4, [&](auto& i, auto& t) {
         EXPECT_NEAR(t.y(), m, kEps);
         EXPECT_NEAR(i.y(), t.maxY() + g, kEps);
       }},
      {5, [&](auto&, auto& t) { EXPECT_NEAR(t.y(), g, kEps); }},
      {6, [&](auto&, auto& t) { EXPECT_NEAR(t.maxY(), H - g, kEps); }},
      {7, [&](auto& i, auto& t) { EXPECT_NEAR(t.maxY() + g, i.y(), kEps); }},
      {8, [&](auto& i, auto& t) { EXPECT_NEAR(t.y(), i.maxY() + g, kEps); }},
      {9, [&](auto& i, auto& t) {
         // Style 9 puts the title against the left edge at g and the image against the right at
         // 100 − g; style 10 swaps them.
         EXPECT_NEAR(t.x(), g, kEps);
         EXPECT_NEAR(i.maxX(), W - g, kEps);
       }},
      {10, [&](auto& i, auto& t) {
         EXPECT_NEAR(i.x(), g, kEps);
         EXPECT_NEAR(t.maxX(), W - g, kEps);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    auto b = shortcutButton(fontSize);
    setButtonImageTitleStyle(*b, c.style, g);
    b->layoutIfNeeded();
    ui::Rect image = b->imageView()->frame(), title = b->titleLabel()->frame();
    EXPECT_EQ(image.size, (ui::Size{40, 40}));
    c.check(image, title);
    // Styles 3 to 8 centre both pieces across the button.
    if (c.style >= 3 && c.style <= 8) {  // centred across
      EXPECT_NEAR(image.midX(), W / 2, kEps);
      EXPECT_NEAR(title.midX(), W / 2, kEps);
    }
    // From style 5 up, including 9 and 10, the image is also centred vertically.
    if (c.style >= 5) {
      EXPECT_NEAR(image.midY(), H / 2, kEps);  // image centred down
    }
  }
}

// A button lacking a title or an image, and the styles 1, 11, −1 and 100, all end with both insets
// at zero, even when insets were set before.
TEST_F(UIButtonQVImageTitleStyleTest, ZeroInsetsWithoutTitleOrImageAndForOtherStyles) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<ui::Button>()> make;
    std::vector<int> styles;
  };
  const std::vector<Case> cases = {
      {"no title", [&] { return shortcutButton(fontSize, ""); }, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"no image",
       [&] {
         auto b = shortcutButton(fontSize);
         b->setImage(nullptr);
         return b;
       },
       {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"platform and unknown styles", [&] { return shortcutButton(fontSize); }, {1, 11, -1, 100}},
  };
  for (const auto& c : cases)
    for (int style : c.styles) {
      SCOPED_TRACE(std::string(c.what) + ", style " + std::to_string(style));
      auto b = c.make();
      // Insets left by an earlier arrangement are cleared.
      b->setTitleEdgeInsets({1, 2, 3, 4});
      b->setImageEdgeInsets({5, 6, 7, 8});
      setButtonImageTitleStyle(*b, style, 8);
      EXPECT_EQ(b->titleEdgeInsets(), ui::EdgeInsets{});
      EXPECT_EQ(b->imageEdgeInsets(), ui::EdgeInsets{});
    }
}
