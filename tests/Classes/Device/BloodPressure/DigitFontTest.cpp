// The live pressure asks for "DINCondensed-Bold", which no Linux machine has: the bundle's font
// configuration must hand it a condensed bold face, not the system font.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>

#include "ui/Font.h"
#include "ui/Label.h"

TEST(DigitFontTest, DINCondensedBoldFallsBackToACondensedBoldFace) {
  ui::textSize("137", ui::Font::family("DINCondensed-Bold", 57, ui::FontWeight::Bold));  // loads the bundle's fonts

  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DINCondensed-Bold"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  int width = 0, weight = 0;
  FcChar8* file = nullptr;
  EXPECT_EQ(FcPatternGetInteger(match, FC_WIDTH, 0, &width), FcResultMatch);
  EXPECT_EQ(FcPatternGetInteger(match, FC_WEIGHT, 0, &weight), FcResultMatch);
  FcPatternGetString(match, FC_FILE, 0, &file);
  EXPECT_LE(width, FC_WIDTH_SEMICONDENSED) << (file ? reinterpret_cast<const char*>(file) : "");
  EXPECT_GE(weight, FC_WEIGHT_BOLD) << (file ? reinterpret_cast<const char*>(file) : "");
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
}
