/*
 * Tests the text view that holds emoticons as picture attachments. `SetUp` makes a 300×80 view
 * with a 15-point system font for every test. Inserting an emoticon adds one attachment character
 * with a line-high picture, `fullTextView` writes each picture back as its bracketed code, and a
 * backward delete removes a picture whole. The placeholder is checked by counting red pixels in a
 * snapshot.
 */
#include <gtest/gtest.h>

#include <string>

#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Emotion/QVEmotionTools.h"
#include "Circle/Emotion/QVTextAttachment.h"
#include "UiTestSupport.h"
#include "render/TextLayout.h"

namespace {

class QVEmotionTextViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    view = std::make_shared<QVEmotionTextView>(ui::Rect{0, 0, 300, 80});
    view->setFont(ui::Font::system(15));
  }
  // Dereferences the lookup without a check, so only codes in the table may be passed.
  static const QVEmotions& emotion(const char* code) { return *QVEmotionTools::emotionWithChs(code); }

  std::shared_ptr<QVEmotionTextView> view;
};

// With "bc" selected, the picture goes in at index 1 and the selected text stays, so the caret
// lands at 2 with no selection. The picture is a square of the font's line height, lowered by 4.
TEST_F(QVEmotionTextViewTest, InsertPutsThePictureBeforeTheSelectionAndTheCaretAfterIt) {
  view->setText("abcd");
  view->setSelectedRange({1, 2});  // "bc"
  view->insertEmotion(emotion("[微笑]"));
  EXPECT_EQ(view->text(), std::string("a") + ui::TextView::kAttachmentCharacter + "bcd");
  EXPECT_EQ(view->selectedRange(), (ui::TextRange{2, 0}));
  const auto picture = std::dynamic_pointer_cast<QVTextAttachment>(view->attachmentAt(1));
  ASSERT_TRUE(picture);
  const double line = gfx::fontMetrics(ui::Font::system(15)).lineHeight;
  EXPECT_EQ(picture->bounds(), (ui::Rect{0, -4, line, line}));
  EXPECT_TRUE(picture->image());
  EXPECT_EQ(view->fullTextView(), "a[微笑]bcd");
}

// Each insert lands at the caret after the last one, and plain symbols pass through `fullTextView`
// unchanged.
TEST_F(QVEmotionTextViewTest, FullTextWritesEveryPictureBackInOrder) {
  view->insertText("abc");
  view->insertEmotion(emotion("[微笑]"));
  view->insertEmotion(emotion("[微笑]"));
  view->insertEmotion(emotion("[OK]"));
  EXPECT_EQ(view->fullTextView(), "abc[微笑][微笑][OK]");
  view->insertText("&=#+");
  EXPECT_EQ(view->fullTextView(), "abc[微笑][微笑][OK]&=#+");
}

TEST_F(QVEmotionTextViewTest, DeleteBackwardRemovesAWholePicture) {
  view->insertText("x");
  view->insertEmotion(emotion("[大笑]"));
  view->deleteBackward();
  EXPECT_EQ(view->text(), "x");
  EXPECT_EQ(view->fullTextView(), "x");
  EXPECT_TRUE(view->attachments().empty());
}

// Counts strongly red pixels (r above 200, g and b below 80) in a scale-1 snapshot; any count
// above zero means the red placeholder is drawn.
TEST_F(QVEmotionTextViewTest, PlaceholderShowsOnlyWhileEmpty) {
  view->setPlaceholder("说点什么吧");
  view->setPlaceholderColor(ui::Color::red());
  const auto redPixels = [&] {
    const auto shot = view->snapshotImage(1);
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 300; ++x) {
        const gfx::Pixel p = shot->bitmap()->pixel(x, y);
        if (p.r > 200 && p.g < 80 && p.b < 80) ++n;
      }
    return n;
  };
  EXPECT_GT(redPixels(), 0);
  view->insertText("a");
  EXPECT_EQ(redPixels(), 0);
  view->deleteBackward();
  EXPECT_GT(redPixels(), 0);
  view->insertEmotion(emotion("[微笑]"));
  EXPECT_EQ(redPixels(), 0);
}

}  // namespace
