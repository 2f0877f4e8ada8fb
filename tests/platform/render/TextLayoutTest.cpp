#include "render/TextLayout.h"

#include <cairo-ft.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TextStyles.h"
#include "render/Bitmap.h"
#include "render/Painter.h"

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

// The first screen's fonts opened and drawn ahead on the other thread (at the screen's scale)
// leave the shared context as it was: each font measures and draws as it would without them.
TEST(TextLayoutTest, FirstScreenFontsPreparedAheadMeasureAsUsual) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        prepareFontsInBackground({Font::boldSystem(44), Font::system(13)}, 2);
        bool usual = true;
        for (auto [font, bold] : {std::pair{Font::boldSystem(44), true}, std::pair{Font::system(13), false}}) {
          TextStyle st;
          st.font = font;
          auto layout = layoutText("圈子", st);
          Face face = faceOf(*layout);
          usual = usual && layout->size().width == 2 * font.pointSize && face.family == Font::kSystemFamily &&
                  face.bold == bold && layout->size().height == std::ceil(fontMetrics(font).lineHeight);
        }
        std::exit(usual ? 0 : 1);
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

namespace {

std::vector<std::string> linesOf(const TextLayout& t, const std::string& text) {
  std::vector<std::string> lines;
  for (GSList* l = pango_layout_get_lines_readonly(t.pangoLayout()); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    lines.push_back(text.substr(std::size_t(line->start_index), std::size_t(line->length)));
  }
  return lines;
}

}  // namespace

// A wrapped Chinese paragraph takes the character before its last one down with it rather than
// leave the last alone on a line; other endings, and lines too narrow for it, wrap as before.
TEST(TextLayoutTest, AWrappedChineseParagraphEndsWithMoreThanOneCharacter) {
  struct Case {
    const char* name;
    std::string text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"a lone last character", "蓝牙血压计，随时掌握血压", 230, {"蓝牙血压计，随时掌握", "血压"}},
      {"every paragraph", "你好世界你\n你好世界你", 90, {"你好世", "界你", "你好世", "界你"}},
      {"two last characters already", "你好世界你好", 90, {"你好世界", "你好"}},
      {"a last Latin letter", "你好世界a", 90, {"你好世界", "a"}},
      {"a line too narrow", "你好", 25, {"你", "好"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = layoutText(c.text, style(20), c.width);
    EXPECT_EQ(linesOf(*t, c.text), c.lines);
    EXPECT_LE(t->size().width, c.width);
  }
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

namespace {

std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

struct Square : InlineObject {
  Size inlineSize() const override { return {16, 16}; }
  double baselineOffset() const override { return -3; }
  void drawInline(Painter&, const Rect&) const override {}
};

// The text as the emoticon parser leaves it: runs of another font and colour, pictures in
// their lines, emoji the system font lacks.
AttributedString markedUp(std::size_t bytes) {
  AttributedString out;
  auto square = std::make_shared<Square>();
  TextAttributes name{.font = Font::system(15, FontWeight::Bold), .color = Color::rgba(0.2f, 0.4f, 0.8f)};
  for (int k = 0; out.string().size() < bytes; ++k) {
    out.append("今天和", {});
    out.append("@健康小贝", name);
    out.append(" walked 两万步 ", {});
    out.appendAttachment(square, {});
    out.append(k % 7 ? "😀 晚霞太美了 " : "😀\n", {});
  }
  return out;
}

// Height and lines of the whole text laid out by Pango at once.
std::pair<double, int> wholeLayout(const TextLayout& layout) {
  PangoLayout* whole = layout.pangoLayout();
  int lines = pango_layout_get_line_count(whole);
  PangoLayoutIter* it = pango_layout_get_iter(whole);
  while (pango_layout_iter_next_line(it)) {
  }
  PangoRectangle logical;
  pango_layout_iter_get_line_extents(it, nullptr, &logical);
  pango_layout_iter_free(it);
  return {std::ceil(double(logical.y + logical.height) / PANGO_SCALE - 1e-4), lines};
}

}  // namespace

// A long text is measured without laying it all out; its height and lines are the ones the whole
// text laid out at once has.
TEST(TextLayoutTest, LongTextsMeasureAsTheWholeLayout) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"short", "今天走了一万步，晚霞太美了"},
      {"paragraphs", repeated("第一段 some words to wrap 健康圈\n\n第二段 a line of its own\n", 40000)},
      {"one paragraph", repeated("lorem ipsum dolor sit amet, consectetur adipiscing elit ", 60000)},
      {"cjk", repeated("健康圈今天和小贝一起走了两万步，晚霞太美了。「真的吗？」", 60000)},
      {"long words", repeated("Pneumonoultramicroscopicsilicovolcanoconiosis_and_then_some_more_letters ", 40000)},
      {"brackets", std::string(100000, '[')},
      {"trailing newline", repeated("一万步 ok\n", 20000) + "\n"},
  };
  for (double width : {355.0, 200.0}) {
    for (const auto& c : cases) {
      auto layout = layoutText(c.text, style(13), width);
      EXPECT_EQ(layout->isLazy(), c.text.size() > 16 * 1024) << c.name;
      auto [height, lines] = wholeLayout(*layout);
      EXPECT_EQ(layout->size().height, height) << c.name << " at " << width;
      EXPECT_EQ(layout->lineCount(), lines) << c.name << " at " << width;
    }
    auto rich = layoutText(markedUp(60000), style(13), width);
    EXPECT_TRUE(rich->isLazy());
    auto [height, lines] = wholeLayout(*rich);
    EXPECT_EQ(rich->size().height, height) << "markup at " << width;
    EXPECT_EQ(rich->lineCount(), lines) << "markup at " << width;
  }
}

// Drawn a screen at a time, a long text shows its lines where they are: the first screen as the
// whole layout draws it, and the end of the text at its end.
TEST(TextLayoutTest, LongTextsDrawTheirStartAndTheirEnd) {
  const auto text = markedUp(40000);
  auto lazy = layoutText(text, style(13), 300);
  ASSERT_TRUE(lazy->isLazy());
  auto shot = [&](double top, bool whole) {
    auto bitmap = Bitmap::create(300, 400);
    Painter p(bitmap, 1);
    if (whole) {
      cairo_set_source_rgba(p.cairo(), 0, 0, 0, 1);
      cairo_move_to(p.cairo(), 0, -top);
      pango_cairo_show_layout(p.cairo(), lazy->pangoLayout());
    } else {
      lazy->draw(p, {0, -top}, Color::black());
    }
    return bitmap;
  };
  auto inkedRows = [](const Bitmap& b, int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < 300; ++x)
        if (b.pixel(x, y).a > 0) {
          ++rows;
          break;
        }
    return rows;
  };
  auto first = shot(0, false), firstWhole = shot(0, true);
  int differ = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x) differ += !(first->pixel(x, y) == firstWhole->pixel(x, y));
  EXPECT_EQ(differ, 0);
  EXPECT_GT(inkedRows(*first, 0, 400), 200);

  // The last screen: its last line (the text ends in a picture and an emoji) is drawn.
  const double height = lazy->size().height;
  auto end = shot(height - 400, false);
  EXPECT_GT(inkedRows(*end, 0, 400), 200);
  EXPECT_GT(inkedRows(*end, 380, 400), 5);
}

// Emoji in the user's text are drawn in colour from the emoji font at the text's size, a sequence
// (skin tone, flag, family) as one glyph, also amid Chinese text in the system font.
TEST(TextLayoutTest, EmojiAreColourGlyphsAndSequencesStayWhole) {
  struct Case {
    const char* text;
    int glyphs;  // of the emoji run
  } cases[] = {{"😀", 1}, {"🍎", 1}, {"👍🏽", 1}, {"🇨🇳", 1}, {"👨‍👩‍👧", 1}, {"☺️", 1}, {"😀🍎👍🏽🇨🇳", 4}};
  for (const auto& c : cases) {
    for (const std::string prefix : {"", "好"}) {
      const std::string text = prefix + c.text;
      auto layout = layoutText(text, style(17));
      SCOPED_TRACE(text);
      EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout->pangoLayout()), 0);
      PangoLayoutLine* line = pango_layout_get_line_readonly(layout->pangoLayout(), 0);
      ASSERT_TRUE(line && line->runs);
      auto* run = static_cast<PangoGlyphItem*>(g_slist_last(line->runs)->data);
      cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
      std::string family;
      if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
        family = face->family_name;
        cairo_ft_scaled_font_unlock_face(scaled);
      }
      EXPECT_EQ(family, "Noto Color Emoji");
      EXPECT_EQ(run->glyphs->num_glyphs, c.glyphs);

      auto bitmap = Bitmap::create(200, 40);
      Painter p(bitmap, 1);
      layout->draw(p, {0, 0}, Color::black());
      // Text drawn in black has only black pixels (of any alpha); the emoji font brings its own.
      int ownColours = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
          auto px = bitmap->pixel(x, y);
          ownColours += px.a > 128 && px.r + px.g + px.b > 150;
        }
      EXPECT_GT(ownColours, 20);
    }
  }
}


// A slash between two Chinese characters joins them into one unit ("次/分"): the line breaks
// before the unit, never after the slash; a no-break space keeps a number with its unit.
TEST(TextLayoutTest, AUnitWrittenWithASlashStaysOnOneLine) {
  struct Case {
    const char* name;
    std::string text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"after the slash", "心率 70 次/分", 110, {"心率 70 ", "次/分"}},
      {"a no-break space", "心率 70\u00a0次/分", 110, {"心率 ", "70\u00a0次/分"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = layoutText(c.text, style(20), c.width);
    EXPECT_EQ(linesOf(*t, c.text), c.lines);
  }
  // A long text is measured by a line breaker of its own, which keeps the unit whole too.
  std::string text;
  while (text.size() <= 17000) text += "今天心率 72 次/分，";
  int endsInSlash = 0;
  for (double width = 150; width < 260; width += 13) {
    auto whole = layoutText(text, style(20), width);
    ASSERT_TRUE(whole->isLazy());
    auto [height, lines] = wholeLayout(*whole);
    EXPECT_EQ(whole->lineCount(), lines) << width;
    EXPECT_EQ(whole->size().height, height) << width;
    for (const std::string& line : linesOf(*whole, text))
      endsInSlash += line.size() >= 4 && line.compare(line.size() - 4, 4, "次/") == 0;
  }
  EXPECT_EQ(endsInSlash, 0);
}

// A layout draws the pixels Pango's cairo renderer draws for it, at the screen's scale, at
// fractional and rotated origins, drawn twice over itself (overlapping chart labels), in several
// scripts and fonts, and with colours and lines from its attributes.
TEST(TextLayoutTest, DrawsThePixelsPangosRendererDraws) {
  auto plain = [](const char* text, TextStyle st = style(13), double width = kUnlimited) {
    return layoutText(text, st, width);
  };
  TextStyle centred = style(15);
  centred.alignment = TextAlignment::Center;
  AttributedString coloured("收缩压 ");
  coloured.append("128", {.color = Color::red()});
  coloured.append(" mmHg", {.underline = true});
  coloured.append(" 心率", {.strikethrough = true, .kern = 1.5});
  const std::shared_ptr<const TextLayout> layouts[] = {
      plain("12-31"),
      plain("血压 120/80 mmHg"),
      plain("今天 😀👍🏽 早安"),
      plain("مرحبا 123"),
      plain("早睡早起身体好，每天坚持打卡，健康生活从今天开始", centred, 120),
      plain("A tab\tand ligatures: office fluffy", style(11)),
      layoutText(coloured, style(14)),
  };
  struct Place {
    Point origin;
    double angle;
  } places[] = {{{3, 5}, 0}, {{10.3, 7.71}, 0}, {{40.5, 20.25}, M_PI / 6}};
  for (std::size_t i = 0; i < std::size(layouts); ++i)
    for (const Place& at : places) {
      SCOPED_TRACE(testing::Message() << "layout " << i << " at " << at.origin.x << "," << at.origin.y);
      const TextLayout& layout = *layouts[i];
      auto shot = [&](bool pango) {
        auto bitmap = Bitmap::create(400, 160);
        Painter p(bitmap, 2);
        p.rotate(at.angle);
        for (int twice = 0; twice < 2; ++twice) {
          if (!pango) {
            layout.draw(p, at.origin, Color::black());
            continue;
          }
          cairo_t* cr = p.cairo();
          cairo_save(cr);
          cairo_set_source_rgba(cr, 0, 0, 0, 1);
          cairo_move_to(cr, at.origin.x, at.origin.y);
          pango_cairo_show_layout(cr, layout.pangoLayout());
          cairo_restore(cr);
        }
        return bitmap;
      };
      const auto ours = shot(false), pangos = shot(true);
      int inked = 0, differ = 0;
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 400; ++x) {
          inked += pangos->pixel(x, y).a > 0;
          differ += !(ours->pixel(x, y) == pangos->pixel(x, y));
        }
      EXPECT_GT(inked, 50);
      EXPECT_EQ(differ, 0);
    }
}
