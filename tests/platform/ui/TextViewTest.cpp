/*
 * Exercises TextView typing, delegate and notification calls, filtering of typed characters,
 * whole-character deletion, attachments, scrolling, the placeholder and invalid UTF-8, all on one
 * 300×80 view with a 15-point font in the key window. Attachments count as one character of the
 * text, and tests read them back as their codes by walking the view's runs. Drawing is checked by
 * sampling pixels from snapshots taken at scale 1.
 */
#include "ui/TextView.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "render/Bitmap.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// The comment input's delegate: the return key sends instead of breaking the line.
class CommentDelegate : public TextViewDelegate {
 public:
  // sent keeps the text as it was each time a line break was refused, and changes counts didChange
  // calls.
  std::vector<std::string> sent;
  int changes = 0;
  bool textViewShouldChangeText(TextView& tv, TextRange, const std::string& replacement) override {
    // Refusing the line break keeps it out of the text, so it never reaches didChange.
    if (replacement == "\n") {
      sent.push_back(tv.text());
      return false;
    }
    return true;
  }
  void textViewDidChange(TextView&) override { ++changes; }
};

// Builds an attachment with a solid 20×20 image of the given color, offset 4 points in y, and
// stores the code it stands for.
std::shared_ptr<TextAttachment> codedEmoticon(const std::string& code, Color c) {
  struct Emoticon : TextAttachment {
    std::string code;
  };
  auto a = std::make_shared<Emoticon>();
  a->code = code;
  a->setImage(Image::fromColor(c, {20, 20}));
  a->setBounds({0, -4, 20, 20});
  return a;
}

std::string codeOf(const TextAttachment& a) {
  struct Emoticon : TextAttachment {
    std::string code;
  };
  return static_cast<const Emoticon&>(a).code;
}

// The text with every attachment written back as its code.
std::string fullText(const TextView& tv) {
  std::string out;
  // An attachment run adds its code in place of its character, and a text run adds its own text.
  for (auto& run : tv.runs()) out += run.attachment ? codeOf(*run.attachment) : run.text;
  return out;
}

}  // namespace

class TextViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Keyboard::shared().reset();
    showKeyWindow();
    tv = std::make_shared<TextView>(Rect{10, 100, 300, 80});
    tv->setFont(Font::system(15));
    window->addSubview(tv);
  }
  void TearDown() override {
    Keyboard::shared().reset();
    UiTest::TearDown();
  }
  std::shared_ptr<TextView> tv;
};

TEST_F(TextViewTest, TypingGoesThroughTheDelegateAndTheBroadcast) {
  auto d = std::make_shared<CommentDelegate>();
  tv->setDelegate(d);
  int broadcasts = 0;
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      TextView::TextDidChangeNotification, [&](const fnd::Notification&) { ++broadcasts; }, tv);
  Application::shared().tap(tv->convertToScreen({100, 20}));
  ASSERT_TRUE(tv->isFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  // One change and one broadcast show that the two characters arrive in a single insertion and the
  // refused line break adds neither.
  Keyboard::shared().type("好的\n");
  EXPECT_EQ(tv->text(), "好的");
  EXPECT_EQ(d->sent, (std::vector<std::string>{"好的"}));
  EXPECT_EQ(d->changes, 1);
  EXPECT_EQ(broadcasts, 1);
  tv->setText("");  // in code: no delegate, no broadcast
  EXPECT_EQ(d->changes, 1);
  EXPECT_EQ(broadcasts, 1);
}

TEST_F(TextViewTest, LineBreaksAreTextWithoutADelegateThatRefuses) {
  tv->becomeFirstResponder();
  tv->insertText("a\nb");
  EXPECT_EQ(tv->text(), "a\nb");
  // At a 15-point font, a caret below y 15 means it moved to the second line.
  EXPECT_GT(tv->caretRect().y(), 15);  // the caret went down a line
}

TEST_F(TextViewTest, TypedControlCharactersAreDroppedButLineBreaksStay) {
  auto d = std::make_shared<CommentDelegate>();
  tv->setDelegate(d);
  tv->becomeFirstResponder();
  // The explicit length of 12 keeps the NUL. The carriage return and line feed pair reaches the
  // delegate as one line break, so it sends once with the text typed before it, and "e" goes in
  // after.
  tv->insertText(std::string("a\0b\tc\x1b\u0085d\r\ne", 12));
  EXPECT_EQ(d->sent, (std::vector<std::string>{"abcd"}));  // the comment's send key, once
  EXPECT_EQ(tv->text(), "abcde");
  // A base delegate refuses nothing, so a bare carriage return is kept as a line feed.
  auto plain = std::make_shared<TextViewDelegate>();
  tv->setDelegate(plain);
  tv->setText("");
  tv->insertText("x\ry\nz");
  EXPECT_EQ(tv->text(), "x\ny\nz");
}

// Deleting backward takes an emoji sequence whole, never leaving half a flag or a bare skin tone.
TEST_F(TextViewTest, DeleteBackwardTakesAnEmojiSequenceWhole) {
  tv->becomeFirstResponder();
  tv->insertText("好🇨🇳👍🏽");
  tv->deleteBackward();
  EXPECT_EQ(tv->text(), "好🇨🇳");
  tv->deleteBackward();
  EXPECT_EQ(tv->text(), "好");
}

TEST_F(TextViewTest, AttachmentsAreOneCharacterEach) {
  tv->becomeFirstResponder();
  tv->insertText("abc");
  for (auto* code : {"[微笑]", "[大笑]"}) {
    // Each picture goes in at the caret, and the caret is then moved past it by hand, from 3 to 4
    // and then to 5.
    std::size_t at = tv->selectedRange().location;
    tv->insertAttachment(codedEmoticon(code, Color::red()), at);
    tv->setSelectedRange({at + 1, 0});
  }
  EXPECT_EQ(tv->text(), std::string("abc") + TextView::kAttachmentCharacter + TextView::kAttachmentCharacter);
  EXPECT_EQ(fullText(*tv), "abc[微笑][大笑]");
  auto runs = tv->runs();
  // The text run and the two attachments make three runs.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "abc");
  // Deleting backward removes the whole picture.
  tv->deleteBackward();
  EXPECT_EQ(fullText(*tv), "abc[微笑]");
  EXPECT_EQ(tv->attachments().size(), 1u);
  // Edits before an attachment move it along.
  tv->setSelectedRange({0, 0});
  tv->insertText("xy");
  // Inserting "xy" at the start moves the remaining attachment from index 3 to index 5.
  EXPECT_NE(tv->attachmentAt(5), nullptr);
  EXPECT_EQ(fullText(*tv), "xyabc[微笑]");
  // A selected range is not replaced by an inserted attachment: it goes before it.
  tv->setSelectedRange({2, 3});
  std::size_t at = tv->selectedRange().location;
  tv->insertAttachment(codedEmoticon("[哭]", Color::blue()), at);
  tv->setSelectedRange({at + 1, 0});
  EXPECT_EQ(fullText(*tv), "xy[哭]abc[微笑]");
  EXPECT_EQ(tv->selectedRange(), (TextRange{3, 0}));
  // Replacing text that holds an attachment drops it.
  tv->replaceRange({0, 4}, "");
  EXPECT_EQ(fullText(*tv), "bc[微笑]");
  EXPECT_EQ(tv->attachments().size(), 1u);
}

TEST_F(TextViewTest, AttachmentsAreDrawnInTheirPlace) {
  tv->setText("ab");
  tv->insertAttachment(codedEmoticon("[微笑]", Color::red()), 1);
  window->layoutIfNeeded();
  // The picture sits at index 1, between "a" and "b"; its size comes from the 20×20 bounds.
  Rect r = tv->attachmentRect(1);
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(r.size, (Size{20, 20}));
  EXPECT_GT(r.x(), 5);  // after the "a"
  auto shot = tv->snapshotImage(1);
  // At scale 1 a pixel in the picture's middle has to show the red image.
  auto px = shot->bitmap()->pixel(int(r.midX()), int(r.midY()));
  EXPECT_GT(px.r, 200);
  EXPECT_LT(px.g, 50);
  // The "b" after it is pushed past the picture.
  tv->becomeFirstResponder();
  tv->setSelectedRange({2, 0});
  // The caret after the picture starts at its right edge; after "b" it is more than 4 points
  // further right.
  double beforeB = tv->caretRect().x();
  EXPECT_GE(beforeB, r.maxX() - 1);
  tv->setSelectedRange({3, 0});
  EXPECT_GT(tv->caretRect().x(), beforeB + 4);
}

TEST_F(TextViewTest, LongTextScrollsToKeepTheCaretInView) {
  struct Drags : TextViewDelegate {
    int drags = 0;
    void scrollViewWillBeginDragging(ScrollView*) override { ++drags; }
  };
  auto d = std::make_shared<Drags>();
  tv->setDelegate(d);
  tv->becomeFirstResponder();
  for (int i = 0; i < 8; ++i) tv->insertText(i ? "\nline" : "line");
  window->layoutIfNeeded();
  // Eight lines at 15 points are taller than the 80-point view, so it has to scroll to keep the
  // caret visible, with half a point of slack.
  EXPECT_GT(tv->contentSize().height, tv->bounds().height());
  EXPECT_GT(tv->contentOffset().y, 0);
  Rect caret = tv->caretRect();
  EXPECT_LE(caret.maxY(), tv->contentOffset().y + tv->bounds().height() + 0.5);
  // A drag scrolls it and reaches the delegate's scroll calls; it does not move the caret.
  TextRange before = tv->selectedRange();
  double top = tv->contentOffset().y;
  // The drag runs down the view from its visible top, and runFor lets the scroll finish before it
  // is checked.
  Application::shared().drag(tv->convertToScreen({150, top + 20}), tv->convertToScreen({150, top + 70}));
  runFor(1);
  EXPECT_EQ(d->drags, 1);
  EXPECT_EQ(tv->selectedRange(), before);
}

TEST_F(TextViewTest, PlaceholderShowsOnlyWithoutText) {
  tv->setPlaceholder("评论");
  tv->setPlaceholderColor(Color::rgb255(255, 0, 0));
  window->layoutIfNeeded();
  // Looks in a fixed box near the top-left of the snapshot for any strongly red pixel, taken as
  // the red placeholder being drawn.
  auto reddish = [](const std::shared_ptr<const Image>& img) {
    auto& bm = *img->bitmap();
    for (int y = 8; y < 30; ++y)
      for (int x = 5; x < 60; ++x) {
        auto p = bm.pixel(x, y);
        if (p.r > 150 && p.g < 120 && p.b < 120) return true;
      }
    return false;
  };
  EXPECT_TRUE(reddish(tv->snapshotImage(1)));
  tv->becomeFirstResponder();
  tv->insertText("a");
  EXPECT_FALSE(reddish(tv->snapshotImage(1)));
  // Deleting the only character brings the placeholder back.
  tv->deleteBackward();
  EXPECT_TRUE(reddish(tv->snapshotImage(1)));
}

// Broken bytes are replaced as they come in, so the caret and the pictures keep to the characters
// the layout shows.
TEST_F(TextViewTest, BrokenBytesBecomeReplacementCharactersAsTheyComeIn) {
  // Each broken byte run on either side of "a" becomes one replacement character, so the text is
  // three characters.
  tv->setText(std::string("\xE4\xBD" "a\x80", 4));
  EXPECT_EQ(tv->text(), "\uFFFDa\uFFFD");
  tv->insertAttachment(codedEmoticon("[微笑]", Color::red()), 1);
  tv->becomeFirstResponder();
  // The typed text goes in at 2, after the picture; the NUL is dropped and the lone trailing byte
  // is replaced.
  tv->insertText(std::string("b\0c\xC0", 4));
  EXPECT_EQ(tv->text(), "\uFFFD\uFFFCbc\uFFFDa\uFFFD");  // typed after the picture; the NUL dropped
  EXPECT_EQ(fullText(*tv), "\uFFFD[微笑]bc\uFFFDa\uFFFD");
  window->layoutIfNeeded();
  Rect pic = tv->attachmentRect(1);
  ASSERT_FALSE(pic.isEmpty());
  double last = -1;
  // The text is 7 characters, so the caret positions run from 0 to 7. Each one must be strictly
  // right of the last, and position 2 must be past the picture.
  for (std::size_t at = 0; at <= 7; ++at) {
    tv->setSelectedRange({at, 0});
    double x = tv->caretRect().x();
    EXPECT_GT(x, last) << at;
    if (at == 2) {
      EXPECT_GE(x, pic.maxX() - 1);
    }
    last = x;
  }
  auto px = tv->snapshotImage(1)->bitmap()->pixel(int(pic.midX()), int(pic.midY()));
  EXPECT_GT(px.r, 200);
  EXPECT_LT(px.g, 50);
}
