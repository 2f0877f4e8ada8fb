#include "render/TextLayout.h"

#include <cairo-ft.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <string>

#include "TextStyles.h"

using namespace gfx;

namespace {

using rendertest::style;

struct Face {
  std::string family, style;
  bool bold = false;
};

// The font face that draws the first character of a laid-out text.
Face faceOf(const TextLayout& layout) {
  Face out;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout.pangoLayout(), 0);
  if (!line || !line->runs) return out;
  auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
  if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
    out = {face->family_name, face->style_name, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0};
    cairo_ft_scaled_font_unlock_face(scaled);
  }
  return out;
}
}  // namespace

// Bold text takes a face drawn bold. A regular face thickened while drawing (all WenQuanYi Micro
// Hei has) runs the strokes of dense characters such as 圈 together.
TEST(TextLayoutTest, BoldSystemTextUsesATrueBoldFace) {
  struct Case {
    FontWeight weight;
    bool bold;
  } cases[] = {{FontWeight::Regular, false}, {FontWeight::Medium, false}, {FontWeight::Semibold, true},
               {FontWeight::Bold, true}};
  for (const auto& c : cases) {
    TextStyle st;
    st.font = Font::system(17, c.weight);
    Face face = faceOf(*layoutText("圈子", st));
    EXPECT_EQ(face.family, Font::kSystemFamily) << int(c.weight);
    EXPECT_EQ(face.bold, c.bold) << int(c.weight) << " " << face.style;
  }
}

// Symbols the platform draws as text (the keyboard's delete key, the alert's ticks) have a glyph
// in the app's fonts, not an empty box.
TEST(TextLayoutTest, SymbolsThePlatformDrawsHaveGlyphs) {
  for (const char* text : {"⌫", "✓", "…", "¥", "登录 Bexo 123"}) {
    auto layout = layoutText(text, style(17));
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout->pangoLayout()), 0) << text;
  }
}

// In a process of its own, as a host starts one: the fonts prepared on another thread serve the
// first layout, and a process that never lays text out still ends cleanly.
TEST(TextLayoutTest, FontsPreparedInTheBackgroundServeTheFirstLayout) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        prepareFontsInBackground();
        TextStyle st;
        st.font = Font::boldSystem(17);
        auto layout = layoutText("圈子", st);
        Face face = faceOf(*layout);
        std::exit(layout->size().width == 34 && face.family == Font::kSystemFamily && face.bold ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        prepareFontsInBackground();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(TextLayoutTest, CjkCharactersAreOneEmWideInTheSystemFont) {
  // The system font draws every CJK character on a full-width (1 em) advance.
  Size s = measureText("你好世界", style(20));
  EXPECT_EQ(s.width, 80);
  EXPECT_GE(s.height, 20);
  EXPECT_LE(s.height, 30);
  EXPECT_EQ(measureText("你好世界", style(10)).width, 40);
  EXPECT_EQ(measureText("", style(20)), (Size{0, 0}));
}

TEST(TextLayoutTest, WrapsWithinTheWidthAndCapsTheLines) {
  auto one = layoutText("你好世界你好世界", style(20), kUnlimited);
  EXPECT_EQ(one->lineCount(), 1);
  auto wrapped = layoutText("你好世界你好世界", style(20), 90);
  EXPECT_EQ(wrapped->lineCount(), 2);
  EXPECT_EQ(wrapped->size().width, 80);
  EXPECT_GT(wrapped->size().height, one->size().height * 1.8);
  EXPECT_FALSE(wrapped->isTruncated());

  auto capped = layoutText("你好世界你好世界你好世界", style(20, 2), 90);
  EXPECT_EQ(capped->totalLineCount(), 3);
  EXPECT_EQ(capped->lineCount(), 2);
  EXPECT_TRUE(capped->isTruncated());
  EXPECT_EQ(capped->size().height, wrapped->size().height);
}

// Word wrapping a word longer than a line is quadratic in Pango; such runs wrap by character
// (how long that takes is bench_hostile_text's). Ordinary words still move whole to the next line.
TEST(TextLayoutTest, AnEndlessWordWrapsInsideTheWidthAndShortWordsStillWrapWhole) {
  auto words = layoutText("aaaa bbbbbb", style(20), 100);
  ASSERT_EQ(words->lineCount(), 2);
  EXPECT_LT(words->size().width, 85);  // "bbbbbb" moved whole; split by character it fills a line

  const std::string endless(30000, '[');
  auto wrapped = layoutText(endless, style(13), 355);
  EXPECT_LE(wrapped->size().width, 355);
  EXPECT_GT(wrapped->lineCount(), 100);
}

TEST(TextLayoutTest, TruncationFitsOneLineInTheWidth) {
  auto t = layoutText("你好世界你好世界", style(20, 1, LineBreakMode::TruncateTail), 90);
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_LE(t->size().width, 90);
  EXPECT_TRUE(t->isTruncated());
  auto fits = layoutText("你好", style(20, 1, LineBreakMode::TruncateTail), 90);
  EXPECT_FALSE(fits->isTruncated());
}

TEST(TextLayoutTest, NewlinesStartLinesAndOneLineShowsTheFirst) {
  auto two = layoutText("第一\n第二", style(20), kUnlimited);
  EXPECT_EQ(two->lineCount(), 2);
  auto first = layoutText("第一\n第二", style(20, 1, LineBreakMode::TruncateTail), 200);
  EXPECT_EQ(first->lineCount(), 1);
  EXPECT_LT(first->size().height, two->size().height);
}

TEST(TextLayoutTest, SameArgumentsReuseTheCachedLayout) {
  clearTextLayoutCache();
  auto a = layoutText("缓存", style(15), 100);
  auto b = layoutText("缓存", style(15), 100);
  auto c = layoutText("缓存", style(16), 100);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  auto stats = textLayoutCacheStats();
  EXPECT_EQ(stats.hits, 1u);
  EXPECT_EQ(stats.misses, 2u);
  EXPECT_EQ(stats.entries, 2u);

  setTextLayoutCacheCapacity(1);
  EXPECT_EQ(textLayoutCacheStats().entries, 1u);
  setTextLayoutCacheCapacity(2048);
}

TEST(TextLayoutTest, AttributedRangesChangeFontPerRangeInUtf16Units) {
  AttributedString s("ab你好", {.font = Font::system(10)});
  Size plain = measureText(s, style(10));
  s.setFont({2, 2}, Font::system(20));  // 你好 at 20
  Size mixed = measureText(s, style(10));
  EXPECT_EQ(mixed.width - plain.width, 20);
  EXPECT_GT(mixed.height, plain.height);

  // An emoji is two UTF-16 units: a range after it still lands on the right characters.
  AttributedString e("😀你好");
  EXPECT_EQ(e.length(), 4u);
  Size before = measureText(e, style(10));
  e.setFont({2, 2}, Font::system(20));
  EXPECT_EQ(measureText(e, style(10)).width - before.width, 20);

  // A range past the end is cut, not a crash.
  AttributedString cut("你好");
  cut.setFont({1, 100}, Font::system(30));
  EXPECT_EQ(measureText(cut, style(10)).width, 40);
}

TEST(TextLayoutTest, LaterRangesOverrideEarlierOnesFieldByField) {
  AttributedString s("你好");
  s.addAttributes({0, 2}, {.font = Font::system(20), .color = Color::red()});
  s.setColor({0, 1}, Color::blue());  // font of the first range stays
  EXPECT_EQ(measureText(s, style(10)).width, 40);
  auto key1 = layoutText(s, style(10)).get();
  s.setColor({1, 1}, Color::green());
  EXPECT_NE(layoutText(s, style(10)).get(), key1);  // colours are part of the cache key
}

TEST(TextLayoutTest, FontMetricsGrowWithSize) {
  auto m10 = fontMetrics(Font::system(10)), m20 = fontMetrics(Font::system(20));
  EXPECT_GT(m10.ascent, 0);
  EXPECT_NEAR(m20.ascent, 2 * m10.ascent, 0.5);
  EXPECT_GE(m20.lineHeight, m20.ascent + m20.descent - 0.01);
}
