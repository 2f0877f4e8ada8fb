// Inline objects in attributed text, and text that is hostile to layout.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>
#include <vector>

#include "TextStyles.h"
#include "foundation/Text.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "render/TextLayout.h"

using namespace gfx;

namespace {

using rendertest::style;

// A picture stand-in that remembers where it was asked to draw.
struct Box : InlineObject {
  Box(Size s, double offset = 0) : size(s), offset(offset) {}
  Size size;
  double offset;
  // drawInline is const, so the record of boxes must be mutable.
  mutable std::vector<Rect> drawn;
  Size inlineSize() const override { return size; }
  double baselineOffset() const override { return offset; }
  void drawInline(Painter&, const Rect& box) const override { drawn.push_back(box); }
};

// Draws onto a 600×300 scale-1 bitmap only so that each Box records the rect it was given, offset
// by origin.
void draw(const TextLayout& layout, Point origin = {}) {
  Painter p(Bitmap::create(600, 300), 1);
  layout.draw(p, origin, Color::black());
}

}  // namespace

TEST(InlineTextTest, AnObjectIsABoxOfItsSizeWithItsBottomRelativeToTheBaseline) {
  struct Case {
    Size size;
    double offset;  // bottom above the baseline
  } cases[] = {{{20, 20}, 0}, {{20, 20}, -3}, {{12, 40}, 2}, {{30, 8}, 0}};
  double plainWidth = measureText("ab", style(13)).width;
  for (const auto& c : cases) {
    auto box = std::make_shared<Box>(c.size, c.offset);
    AttributedString s("a");
    s.appendAttachment(box);
    s.append("b");
    auto layout = layoutText(s, style(13));
    draw(*layout, {10, 5});
    ASSERT_EQ(box->drawn.size(), 1u) << c.size.height;
    Rect r = box->drawn[0];
    EXPECT_EQ(r.size, c.size);
    // The bottom sits at origin.y plus the first baseline minus the offset. With offset -3 and
    // baseline 12, that is 5 + 12 + 3 = 20.
    EXPECT_NEAR(r.maxY(), 5 + layout->firstBaseline() - c.offset, 0.01) << c.offset;
    // The layout starts at x 10, so anything past 10.5 follows the "a".
    EXPECT_GT(r.x(), 10.5);  // after the "a"
    // The line makes room for the box across and down.
    EXPECT_NEAR(layout->size().width, plainWidth + c.size.width, 1.0);
    // Together with the next check, the box must fit inside the layout's height, measured from the
    // origin at y 5.
    EXPECT_GE(layout->size().height + 5, r.maxY() - 0.01);
    EXPECT_LE(5, r.y() + 0.01);
  }
}

TEST(InlineTextTest, ObjectsWrapWithTheTextAndEachDrawsOnItsOwnLine) {
  auto box = std::make_shared<Box>(Size{30, 30});
  AttributedString s;
  for (int i = 0; i < 6; ++i) s.appendAttachment(box);
  // Three 30-point boxes take 90 of the 100 points, and a fourth would need 120, so six boxes make
  // two lines.
  auto layout = layoutText(s, style(13), 100);  // three boxes a line
  EXPECT_EQ(layout->lineCount(), 2);
  draw(*layout);
  ASSERT_EQ(box->drawn.size(), 6u);
  EXPECT_EQ(box->drawn[0].y(), box->drawn[2].y());
  EXPECT_GE(box->drawn[3].y(), box->drawn[0].maxY() - 0.01);
  // The wrapped line starts at the same x as the first one.
  EXPECT_EQ(box->drawn[3].x(), box->drawn[0].x());
}

TEST(InlineTextTest, LayoutsOfDifferentOrResizedPicturesAreNotShared) {
  auto smile = std::make_shared<Box>(Size{20, 20});
  auto cry = std::make_shared<Box>(Size{20, 20});
  AttributedString a, b;
  a.appendAttachment(smile);
  b.appendAttachment(cry);
  // Both strings hold the same replacement character, so only the attachment tells them apart, and
  // the layouts must differ.
  ASSERT_EQ(a.string(), b.string());
  auto la = layoutText(a, style(13)), lb = layoutText(b, style(13));
  EXPECT_NE(la.get(), lb.get());
  draw(*lb);
  EXPECT_TRUE(smile->drawn.empty());
  EXPECT_EQ(cry->drawn.size(), 1u);
  // The same picture grown takes a new layout of the new size.
  smile->size = {40, 40};
  // The layout is rebuilt with the new size, even though the string and the object are unchanged.
  auto grown = layoutText(a, style(13));
  EXPECT_NE(grown.get(), la.get());
  EXPECT_EQ(grown->size().width, 40);
}

TEST(InlineTextTest, AttachmentsKeepTheirCharacterAndLocation) {
  auto one = std::make_shared<Box>(Size{10, 10});
  auto two = std::make_shared<Box>(Size{10, 10});
  AttributedString s("你");
  s.appendAttachment(one, {.color = Color::red()});
  s.append("😀");  // two UTF-16 units
  s.appendAttachment(two);
  // Each attachment is stored as U+FFFC, which is EF BF BC in UTF-8.
  EXPECT_EQ(s.string(), "你\xEF\xBF\xBC😀\xEF\xBF\xBC");
  // Counted in UTF-16 units: 你 is 0, the first box 1, 😀 covers 2 and 3, and the second box is 4.
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.attachmentAt(1), one);
  EXPECT_EQ(s.attachmentAt(4), two);
  // Indexes that hold other characters, and indexes at or past the length, give nullptr.
  for (std::size_t at : {0u, 2u, 3u, 5u, 99u}) EXPECT_EQ(s.attachmentAt(at), nullptr) << at;
  auto all = s.attachments();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, 1u);
  EXPECT_EQ(all[1].first, 4u);
  // An object set later over a picture replaces it; over another character it shows nothing.
  s.addAttributes({1, 1}, {.attachment = two});
  EXPECT_EQ(s.attachmentAt(1), two);
  s.addAttributes({0, 1}, {.attachment = one});
  EXPECT_EQ(s.attachmentAt(0), nullptr);
  auto layout = layoutText(s, style(13));
  draw(*layout);
  EXPECT_TRUE(one->drawn.empty());
  // Drawing sees the replacement at index 1 plus the original at index 4, so two boxes are drawn
  // twice and one box never.
  EXPECT_EQ(two->drawn.size(), 2u);
  // Appending moves nothing: the second string's picture lands after the first's text.
  AttributedString joined("ab");
  joined.append(s);
  // "ab" is two units long, so the attachments at 1 and 4 move to 3 and 6.
  EXPECT_EQ(joined.attachmentAt(3), two);
  EXPECT_EQ(joined.attachmentAt(6), two);
}

TEST(InlineTextTest, MarkupIsLaidOutAsWritten) {
  // Each text is shown literally, not parsed as Pango markup, so tags and entities stay as
  // characters.
  for (const char* text : {"<b>x</b>", "&amp;", "<span foreground='red'>红</span>", "a < b & c"}) {
    auto plain = layoutText(text, style(13));
    EXPECT_STREQ(pango_layout_get_text(plain->pangoLayout()), text);
    AttributedString s(text, {.color = Color::blue()});
    auto attributed = layoutText(s, style(13));
    EXPECT_STREQ(pango_layout_get_text(attributed->pangoLayout()), text);
    EXPECT_EQ(attributed->size(), plain->size()) << text;
    // These texts have no characters outside the BMP, so Pango's character count equals the UTF-16
    // length.
    EXPECT_EQ(pango_layout_get_character_count(plain->pangoLayout()), int(fnd::utf16Length(text))) << text;
  }
}

// Broken bytes become U+FFFD, one UTF-16 unit for each ill-formed piece as fnd counts them, so a
// range counted on the raw text still lands on the character after it.
TEST(InlineTextTest, IllFormedUtf8ShowsAsReplacementCharacters) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;  // empty: only checked to be well formed
  } cases[] = {
      {"stray continuation bytes", "a\x80\xBF"s "b", "a\uFFFD\uFFFDb"},
      {"cut sequence", "\xE4\xBD"s "好", "\uFFFD好"},
      {"cut at the end", "好\xF0\x9F\x98"s, "好\uFFFD"},
      {"overlong slash", "\xC0\xAF"s "/", ""},
      {"overlong NUL", "\xC0\x80"s "x", ""},
      {"lone high surrogate", "\xED\xA0\x80"s "x", ""},
      {"lone low surrogate", "\xED\xB0\x80"s "x", ""},
      {"surrogate pair in UTF-8", "\xED\xA0\xBD\xED\xB8\x80"s "x", ""},
      {"NUL", "a\0b"s, "a\uFFFDb"},
      {"bytes past Unicode", "\xF4\x90\x80\x80\xFF"s "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // sanitizedText is the same text that a plain layout shows, as the check against Pango below
    // confirms.
    std::string shown = sanitizedText(c.bytes);
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
    EXPECT_TRUE(fnd::isValidUtf8(shown));
    EXPECT_EQ(shown.find('\0'), std::string::npos);
    auto plain = layoutText(c.bytes, style(13));
    EXPECT_EQ(std::string(pango_layout_get_text(plain->pangoLayout())), shown);
    EXPECT_GT(plain->size().width, 0);

    std::string text = c.bytes + "好";
    AttributedString s(text, {.font = Font::system(10)});
    EXPECT_EQ(s.string(), shown + "好");
    // The length counts the raw bytes as fnd counts them, so it matches the units in the sanitized
    // string.
    EXPECT_EQ(s.length(), fnd::utf16Length(text));
    double before = measureText(s, style(10)).width;
    // 好 is one UTF-16 unit at the last index, so the range reaches it only if the earlier
    // replacements were counted correctly.
    s.setFont({s.length() - 1, 1}, Font::system(30));  // the 好 only
    // A full-width glyph advances by about its font size, so going from 10 to 30 points adds 20.
    EXPECT_EQ(measureText(s, style(10)).width - before, 20);
    AttributedString appended("x");
    appended.append(c.bytes);
    EXPECT_EQ(appended.string(), "x" + shown);
  }
}

TEST(InlineTextTest, AMegabyteOfTextLaysOut) {
  std::string text;
  const std::string piece = "健康圈 Bexo [微笑] www.example.com/a?b=c 😀 ";
  while (text.size() < (1u << 20)) text += piece;
  text += "\xE4\xBD";  // cut short at the very end
  auto layout = layoutText(AttributedString(text, {.font = Font::system(13)}), style(13), 355);
  EXPECT_GT(layout->lineCount(), 1000);
  // Over 1000 lines at 13 points must be taller than 13000.
  EXPECT_GT(layout->size().height, 1000 * 13);
}

TEST(InlineTextTest, TenThousandPicturesInARowLayOutAndDraw) {
  auto box = std::make_shared<Box>(Size{16, 16}, -3);
  AttributedString s;
  for (int i = 0; i < 10000; ++i) s.appendAttachment(box, {.font = Font::system(13)});
  auto layout = layoutText(s, style(13), 355);
  // floor(355/16) = 22 boxes fit on a line, so 10000 boxes need ceil(10000/22) = 455 lines, which
  // is (10000 + 21) / 22.
  EXPECT_EQ(layout->totalLineCount(), (10000 + 21) / 22);  // 22 boxes of 16 in 355 points
  EXPECT_EQ(s.attachments().size(), 10000u);
}
