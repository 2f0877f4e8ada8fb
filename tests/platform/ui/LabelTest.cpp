#include "ui/Label.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "render/TextLayout.h"
#include "ui/TextAttachment.h"

using namespace ui;

namespace {

// An emoticon as the circle's texts carry them: a picture of the line's height, 3 points down.
std::shared_ptr<TextAttachment> emoticon(Color c, double side) {
  auto a = std::make_shared<TextAttachment>(Image::fromColor(c, {side, side}));
  a->setBounds({0, -3, side, side});
  return a;
}

// Records where it is drawn, for checking a row's picture falls inside the measured height.
struct InlineRecorder : gfx::InlineObject {
  Size size;
  mutable std::vector<Rect> drawn;
  explicit InlineRecorder(Size s) : size(s) {}
  Size inlineSize() const override { return size; }
  double baselineOffset() const override { return -3; }
  void drawInline(gfx::Painter&, const Rect& box) const override { drawn.push_back(box); }
};

AttributedString post(const std::shared_ptr<const gfx::InlineObject>& picture) {
  Font f = Font::system(13);
  AttributedString s("今天跑了五公里", {.font = f});
  s.appendAttachment(picture, {.font = f});
  s.append("，感觉很好 feeling great ", {.font = f});
  s.appendAttachment(picture, {.font = f});
  s.appendAttachment(picture, {.font = f});
  s.append("明天继续加油！Keep going every single day.", {.font = f});
  s.appendAttachment(picture, {.font = f});
  return s;
}

}  // namespace

class LabelTest : public UiTest {};

// What a row measures at a width is what the label draws at that width: every picture falls
// inside the measured height, and the label's own measure agrees.
TEST_F(LabelTest, MeasuredHeightIsTheDrawnHeightAtEveryWidth) {
  auto picture = std::make_shared<InlineRecorder>(Size{22, 22});  // taller than the 13-point line
  AttributedString text = post(picture);
  for (double width : {40.0, 97.5, 150.0, 231.0, 355.0, 1000.0}) {
    SCOPED_TRACE(width);
    Size measured = textSize(text, {width, 1e9}, Font::system(13));
    auto label = std::make_shared<Label>(Rect{0, 0, width, measured.height});
    label->setNumberOfLines(0);
    label->setFont(Font::system(13));
    label->setAttributedText(text);
    EXPECT_EQ(label->sizeThatFits({width, 1e9}).height, measured.height);
    EXPECT_EQ(label->textRectForBounds({0, 0, width, 1e4}, 0).height(), measured.height);
    picture->drawn.clear();
    gfx::Painter p(gfx::Bitmap::create(int(width) + 1, int(measured.height) + 1), 1);
    label->drawRect(p, label->bounds());
    ASSERT_EQ(picture->drawn.size(), 4u);
    for (const Rect& r : picture->drawn) {
      EXPECT_GE(r.y(), -0.01);
      EXPECT_LE(r.maxY(), measured.height + 0.01);
      EXPECT_LE(r.maxX(), width + 0.01);
    }
    // The last picture ends the last line: nothing below it is left unmeasured.
    EXPECT_GT(picture->drawn.back().maxY(), measured.height - 8);
  }
}

TEST_F(LabelTest, DrawsThePicturesOfAttributedText) {
  showKeyWindow()->setBackgroundColor(Color::white());
  auto label = std::make_shared<Label>(Rect{10, 100, 200, 40});
  label->setFont(Font::system(15));
  AttributedString s("跑步", {.font = Font::system(15)});
  s.appendAttachment(emoticon(Color::red(), 18));
  s.append("完成");
  label->setAttributedText(s);
  window->addSubview(label);
  auto shot = label->snapshotImage(1);
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      auto px = shot->bitmap()->pixel(x, y);
      if (px.a > 200 && px.r > 200 && px.g < 60 && px.b < 60) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
  ASSERT_GE(maxX, 0) << "no picture drawn";
  // Edges on fractional points blend: a point either way.
  EXPECT_NEAR(maxX - minX + 1, 18, 1);
  EXPECT_NEAR(maxY - minY + 1, 18, 1);
  EXPECT_NEAR(minX, 30, 1.5);  // after two 15-point characters
  // Its bottom 3 points below the baseline of the vertically centred line (give or take the
  // blended edge and Pango's alignment of the picture's run to the Han baseline, under a point).
  gfx::TextStyle st;
  st.font = Font::system(15);
  st.lineBreak = LineBreakMode::TruncateTail;
  st.maxLines = 1;
  auto layout = gfx::layoutText(s, st, 200);
  double baseline = (40 - layout->size().height) / 2 + layout->firstBaseline();
  EXPECT_NEAR(maxY + 1, baseline + 3, 1.5);
  EXPECT_EQ(label->text(), "跑步\xEF\xBF\xBC完成");
}

TEST_F(LabelTest, TextIsShownAsWrittenWithBrokenBytesReplaced) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"<b>x</b>", "<b>x</b>"},
      {"&amp;", "&amp;"},
      {"<span foreground='red'>", "<span foreground='red'>"},
      {std::string("a\x80", 2), "a\uFFFD"},
      {std::string("a\0b", 3), "a\uFFFDb"},
  };
  for (const auto& c : cases) {
    Label label;
    label.setText(c.in);
    EXPECT_EQ(label.text(), c.shown);
    EXPECT_EQ(label.visibleText(), c.shown);
    gfx::TextStyle st;
    st.font = label.font();
    EXPECT_EQ(label.sizeThatFits({1e9, 1e9}), gfx::measureText(c.shown, st)) << c.shown;
  }
}
