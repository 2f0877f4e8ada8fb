/*
 * Tests that RBAttributeLabel keeps its text as given and bolds every match of the patterns in the
 * accent colour, leaving every other location in the base font and colour. Matching ignores case,
 * and a pattern that fails to compile highlights nothing. The label is 300 by 20 with a 12-point
 * system font in gray, so highlighted() can tell matched locations by font and colour alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Circle/Views/RBAttributeLabel.h"
#include "Core/QVPalette.h"
#include "AttributesAt.h"
#include "UiTestSupport.h"

namespace {

class RBAttributeLabelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    label = std::make_shared<RBAttributeLabel>(ui::Rect{0, 0, 300, 20});
    label->setFont(ui::Font::system(12));
    label->setTextColor(ui::Color::gray());
  }
  // Locations whose font is bold in the accent colour.
  std::vector<std::size_t> highlighted() const {
    std::vector<std::size_t> out;
    const ui::AttributedString& shown = *label->attributedText();
    for (std::size_t u = 0; u < shown.length(); ++u) {
      const ui::TextAttributes a = attributesAt(shown, u);
      if (a.font == ui::Font::boldSystem(12) && a.color == QVPalette::kAccent) {
        out.push_back(u);
      } else {
        EXPECT_EQ(a.font, ui::Font::system(12)) << u;
        EXPECT_EQ(a.color, ui::Color::gray()) << u;
      }
    }
    return out;
  }
  std::shared_ptr<RBAttributeLabel> label;
};

TEST_F(RBAttributeLabelTest, HighlightsEveryMatchAndNothingElse) {
  struct Case {
    std::string text;
    std::vector<std::string> patterns;
    std::vector<std::size_t> bold;
  };
  const std::vector<Case> cases = {
      {"#走路 - 每天8000步 #跑步 - 每天3公里 ", {"#"}, {0, 14}},
      {"Walk walk WALK", {"walk"}, {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13}},
      {"a#b", {"#", "b"}, {1, 2}},
      {"", {"#"}, {}},
      {"#x#", {"("}, {}},  // does not compile: nothing highlighted, text still shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // configWithText returns the text it was given, unchanged.
    EXPECT_EQ(label->configWithText(c.text, c.patterns), c.text);
    EXPECT_EQ(label->text(), c.text);
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(highlighted(), c.bold);
  }
  // Patterns are joined by | inside one group.
  EXPECT_EQ(RBAttributeLabel::patternExpressionWithPatterns({"#", "@"}), "(#|@)");
}

}  // namespace
