/*
 * Checks getColor, which reads the first six characters as three hex pairs for red, green and
 * blue, in either case. It divides each pair by 255 and returns an opaque colour. Text shorter
 * than six characters, or with a non-hex character among the first six, gives opaque black.
 */
#include "Core/UIColorExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using UIColorExtension::getColor;

TEST(UIColorExtension, ReadsSixHexDigitsInEitherCase) {
  struct Case {
    std::string text;
    int r, g, b;
  };
  // "7c" is 7 × 16 + 12 = 124, so the accent's red channel is 124/255.
  const std::vector<Case> cases = {
      {"7c59c4", 124, 89, 196},  // the accent
      {"ffc11b", 255, 193, 27},  {"FFC11B", 255, 193, 27}, {"fFc11B", 255, 193, 27},
      {"cccccc", 204, 204, 204}, {"333333", 51, 51, 51},   {"000000", 0, 0, 0},
      {"ffffff", 255, 255, 255}, {"e0e0e0", 224, 224, 224},
      // Only the first six characters count.
      {"7c59c4ff", 124, 89, 196}, {"7c59c4 trailing", 124, 89, 196},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ui::Color colour = getColor(c.text);
    EXPECT_EQ(colour.r, float(c.r) / 255.0f);
    EXPECT_EQ(colour.g, float(c.g) / 255.0f);
    EXPECT_EQ(colour.b, float(c.b) / 255.0f);
    EXPECT_EQ(colour.a, 1.0f);
  }
}

TEST(UIColorExtension, MalformedTextGivesOpaqueBlack) {
  // A "#", a "0x", a leading space or a minus sign among the first six characters, or fewer than
  // six characters, all fall back to black.
  for (const char* text : {"", "7c59c", "7", "#7c59c4", "7g59c4", "7c59cz", "zzzzzz", " 7c59c", "-1-1-1", "0x7c59"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(getColor(text), ui::Color::black());
  }
}
