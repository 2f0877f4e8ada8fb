/*
 * Tests QVRichText. Splitting a text gives parts that cover it in order, with ranges in UTF-16
 * units and flags for special and emoticon parts. Each record kind styles its text with its own
 * font size and highlight colour, and known emoticon codes become picture attachments. Markup in
 * user text stays plain. Malformed or very large input still gives contiguous parts and valid
 * UTF-8 output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Circle/Emotion/QVTextAttachment.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/Model/QVCommentModel.h"
#include "Circle/Model/QVNotiListModel.h"
#include "Circle/Model/QVRichText.h"
#include "Core/QVPalette.h"
#include "AttributesAt.h"
#include "UiTestSupport.h"
#include "foundation/Text.h"
#include "render/TextLayout.h"

namespace {

// Each known emoticon code is replaced in the shown string by this one character, which carries
// the picture.
const std::string kFFFC = gfx::kObjectReplacementCharacter;
// Expected in the shown text wherever sanitizeUtf8 had to change the input's bytes.
const std::string kFFFD = "\xEF\xBF\xBD";

class QVRichTextTest : public UiTest {};

TEST_F(QVRichTextTest, PartsCoverTheTextInOrder) {
  struct Expected {
    std::string text;
    std::size_t location, length;
    bool special, emotion;
  };
  // Ranges count UTF-16 units: "[微笑]" is 4 units from 1, so "和" starts at 5. "#没关" has no closing
  // mark and stays plain, while "[abc]" is still flagged as an emoticon part.
  const std::string text = "早[微笑]和@小红_1 说 #早睡# 看 http://a.cn/x 与 #没关 [abc]";
  const std::vector<Expected> expected = {
      {"早", 0, 1, false, false},        {"[微笑]", 1, 4, true, true},   {"和", 5, 1, false, false},
      {"@小红_1", 6, 5, true, false},    {" 说 ", 11, 3, false, false}, {"#早睡#", 14, 4, true, false},
      {" 看 ", 18, 3, false, false},     {"http://a.cn/x", 21, 13, true, false},
      {" 与 #没关 ", 34, 7, false, false}, {"[abc]", 41, 5, true, true},
  };
  const std::vector<QVTextPart> parts = QVRichText::parts(text);
  ASSERT_EQ(parts.size(), expected.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE(expected[k].text);
    EXPECT_EQ(parts[k].text, expected[k].text);
    EXPECT_EQ(parts[k].range, (fnd::TextRange{expected[k].location, expected[k].length}));
    EXPECT_EQ(parts[k].isSpecical(), expected[k].special);
    EXPECT_EQ(parts[k].isEmotion(), expected[k].emotion);
  }
  EXPECT_EQ(parts[1].description(), "[微笑] - {1, 4}");
  // Empty text gives no parts, and text with nothing special gives a single plain part.
  EXPECT_TRUE(QVRichText::parts("").empty());
  ASSERT_EQ(QVRichText::parts("平常的一句话").size(), 1u);
}

TEST_F(QVRichTextTest, EachRecordKindHasItsStyle) {
  const std::string text = "好[微笑]@小红 #话题# www.a.cn [不存在]";
  struct Case {
    const char* kind;
    ui::AttributedString shown;
    double size;
    ui::Color highlight;
  };
  // The last case must match the post style exactly, so building from parts taken earlier gives
  // the same result as parsing again.
  const std::vector<Case> cases = {
      {"post", QVCircleMessage::fromJson({{"m", text}})->attributedText(), 13, QVPalette::kAccent},
      {"comment", QVCommentModel::fromJson({{"com", text}})->attributedText(), 15,
       QVPalette::kAccent},
      {"notice", QVNotiListModel::fromJson({{"mc", text}})->attributedText(), 10, ui::Color::red()},
      {"post from parts taken before",
       QVRichText::attributedTextWithParts(QVRichText::parts(text), QVRichTextStyle::post()), 13, QVPalette::kAccent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const ui::AttributedString& s = c.shown;
    // Only the known code is replaced; "[不存在]" is left as text.
    EXPECT_EQ(s.string(), "好" + kFFFC + "@小红 #话题# www.a.cn [不存在]");
    // The font covers every unit, the picture's character included.
    for (std::size_t u = 0; u < s.length(); ++u) EXPECT_EQ(attributesAt(s, u).font, ui::Font::system(c.size)) << u;
    // The known code is a picture of the line's height, 3 points below the baseline.
    const auto picture = std::dynamic_pointer_cast<const QVTextAttachment>(attributesAt(s, 1).attachment);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->emotion().face_name, "[微笑]");
    ASSERT_TRUE(picture->image());
    // The picture is a square one line high, at y −3.
    const double line = gfx::fontMetrics(ui::Font::system(c.size)).lineHeight;
    EXPECT_EQ(picture->bounds(), (ui::Rect{0, -3, line, line}));
    // Mention (2..4), topic (6..9) and address (11..18) coloured; plain text and the unknown
    // code not.
    for (std::size_t u : {2u, 4u, 6u, 9u, 11u, 18u}) EXPECT_EQ(attributesAt(s, u).color, c.highlight) << u;
    // Counting units gives 0 "好", 1 picture, 2–4 mention, 5 space, 6–9 topic, 10 space, 11–18
    // address, 19 space and 20–24 the unknown code. So 20 and 24 show that the unknown code gets
    // neither colour nor a picture.
    for (std::size_t u : {0u, 5u, 10u, 20u, 24u}) EXPECT_FALSE(attributesAt(s, u).color) << u;
    EXPECT_FALSE(attributesAt(s, 20).attachment);
  }
}

TEST_F(QVRichTextTest, CodesBackToBackGiveOnePicturePerCode) {
  const ui::AttributedString s = QVRichText::attributedTextWithText("[微笑][微笑][大笑]", QVRichTextStyle::post());
  // Adjacent codes are not merged: three codes give three characters, and attachments lists them
  // in text order.
  EXPECT_EQ(s.string(), kFFFC + kFFFC + kFFFC);
  const auto pictures = s.attachments();
  ASSERT_EQ(pictures.size(), 3u);
  std::vector<std::string> codes;
  for (const auto& [location, object] : pictures)
    codes.push_back(std::dynamic_pointer_cast<const QVTextAttachment>(object)->emotion().face_name);
  EXPECT_EQ(codes, (std::vector<std::string>{"[微笑]", "[微笑]", "[大笑]"}));
  EXPECT_TRUE(QVRichText::attributedTextWithText("", QVRichTextStyle::post()).empty());
}

TEST_F(QVRichTextTest, UserTextIsNeverMarkup) {
  // Markup-like strings come back unchanged, so the text is never parsed as markup.
  for (const char* text : {"<b>x</b>", "&amp;", "<span foreground='red'>y</span>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(QVRichText::attributedTextWithText(text, QVRichTextStyle::comment()).string(), text);
  }
}

// How long these take is measured by bench/bench_hostile_text.cpp.
TEST_F(QVRichTextTest, HostileTextsStayInsideTheText) {
  // The inputs are 10000 codes, 100000 unclosed brackets, about 1 MiB of mixed text, 50000 "a-"
  // pairs and 3000 address starts each followed by 20 punctuation marks.
  std::string codes, brackets(100000, '['), megabyte, backtrack, addresses;
  for (int k = 0; k < 10000; ++k) codes += "[微笑]";
  while (megabyte.size() < (1u << 20)) megabyte += "今天走了一万步 walk@home #tag# [微笑] (ok) ";
  for (int k = 0; k < 50000; ++k) backtrack += "a-";
  for (int k = 0; k < 3000; ++k) addresses += "www.x" + std::string(20, '!') + " ";
  struct Case {
    const char* name;
    std::string text;
    std::size_t pictures;  // of the known code (0: not checked)
  };
  const std::vector<Case> cases = {
      {"unclosed", "[微笑 #话题 @ ( [ # www.", 0},
      {"codes back to back", codes, 0},  // pictures, or plain when out of time
      {"brackets", brackets, 0},
      {"stray continuation bytes", "a\x80\x80[微笑]b", 1},
      {"cut sequence", "[微\xE5\xBE", 0},
      {"overlong", "\xC0\xAF[\xE0\x80\xAF]", 0},
      {"lone surrogate", "x\xED\xA0\x80y", 0},
      {"paired surrogates", "\xED\xA0\xBD\xED\xB8\x80", 0},
      {"NUL", std::string("a\0[微笑]\0b", 12), 1},
      {"1 MB", megabyte, 0},
      {"address pattern backtracking", backtrack, 0},
      {"many addresses", addresses, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QVTextPart> parts = QVRichText::parts(c.text);
    const ui::AttributedString shown = QVRichText::attributedTextWithText(c.text, QVRichTextStyle::post());
    // Parts are compared with the repaired text, since invalid bytes are replaced before
    // splitting.
    const std::string repaired = fnd::sanitizeUtf8(c.text);
    std::string joined;
    std::size_t next = 0;
    for (const QVTextPart& part : parts) {
      // Each part must start where the previous one ended, so there are no gaps or overlaps.
      EXPECT_EQ(part.range.location, next);
      next = part.range.location + part.range.length;
      joined += part.text;
    }
    // The last part ends at the repaired text's UTF-16 length, so nothing is dropped at the end.
    EXPECT_EQ(next, fnd::utf16Length(repaired));
    EXPECT_EQ(joined, repaired);
    EXPECT_TRUE(fnd::isValidUtf8(shown.string()));
    // The shown string holds no NUL byte, even for the input that contains two.
    EXPECT_EQ(shown.string().find('\0'), std::string::npos);
    for (const auto& run : shown.runs()) EXPECT_LE(run.range.location + run.range.length, shown.length());
    // When repair changed the input, at least one replacement character must appear.
    if (c.text != repaired) {
      EXPECT_NE(shown.string().find(kFFFD), std::string::npos);
    }
    // The stray-byte and NUL inputs still expect exactly one picture, so a code is still found
    // after bad bytes.
    if (c.pictures) {
      EXPECT_EQ(shown.attachments().size(), c.pictures);
    }
  }
}

}  // namespace
