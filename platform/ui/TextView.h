#pragma once
// TextView: multi-line editable text that scrolls (a ScrollView: drags scroll it and reach the
// delegate's scroll calls; a tap puts the caret there and starts editing).
//
// Editing works as in TextField (see there): textViewShouldBeginEditing, first responder,
// textViewDidBeginEditing, keyboard up; typing through insertText / deleteBackward asks
// textViewShouldChangeText(range, replacement) (a line break is "\n"), then calls
// textViewDidChange and posts "UITextViewTextDidChangeNotification" (object: the view). Typed
// control characters other than the line break are dropped before the delegate sees them;
// resigning asks textViewShouldEndEditing and calls textViewDidEndEditing. Code that sets the
// text or inserts an attachment goes through neither the delegate nor the broadcast. The
// delegate is also the scroll view's delegate.
//
// Attachments: an inline picture (an emoticon) is one character, U+FFFC, in text(), with its
// TextAttachment kept by position; it is laid out and drawn as labels do (TextAttachment.h),
// and deleted backward as one character. runs() gives the text back as plain pieces and attachments, in
// order, for writing the pictures back as codes.
//
// Layout as on the phone: the text starts textContainerInset (8 top and bottom) plus a line
// fragment padding of 5 points on either side in from the bounds, wraps at the width left, and
// the content size follows its height. The caret is drawn (no blinking) while editing, and
// kept in view. drawRect draws the placeholder while there is no text, in the view's font and
// placeholderColor, at (5, 8, width − 10, height − 16); the text itself is drawn by a content
// subview, so a subclass may override drawRect to draw its own placeholder instead.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/AttributedString.h"
#include "ui/TextAttachment.h"
#include "ui/Image.h"
#include "ui/KeyInput.h"
#include "ui/ScrollView.h"

namespace gfx {
class TextLayout;
}

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  virtual bool textViewShouldChangeText(TextView&, TextRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual void textViewDidChange(TextView&) {}
  virtual void textViewDidChangeSelection(TextView&) {}
};

struct TextViewRun {
  std::string text;                            // a plain piece (empty for an attachment)
  std::shared_ptr<TextAttachment> attachment;  // or one attachment
};

class TextView : public ScrollView, public KeyInput {
 public:
  static constexpr const char* TextDidChangeNotification = "UITextViewTextDidChangeNotification";
  static constexpr const char* TextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
  static constexpr const char* TextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";
  static constexpr const char* kAttachmentCharacter = gfx::kObjectReplacementCharacter;
  static constexpr double kLineFragmentPadding = 5;

  TextView();
  explicit TextView(const Rect& frame);
  ~TextView() override;

  const std::string& text() const { return text_; }
  // Replaces everything (attachments go).
  virtual void setText(std::string_view text);
  const Font& font() const { return font_; }
  virtual void setFont(const Font& f);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  bool isEditable() const { return editable_; }
  void setEditable(bool e);
  const std::string& placeholder() const { return placeholder_; }
  virtual void setPlaceholder(std::string_view p);
  Color placeholderColor() const { return placeholderColor_; }
  virtual void setPlaceholderColor(const Color& c);
  EdgeInsets textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& e);
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
  std::shared_ptr<View> inputView() const override { return inputView_; }
  void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }

  // Also the scroll view's delegate.
  const DelegateRef<TextViewDelegate>& delegate() const { return textDelegate_; }
  void setDelegate(DelegateRef<TextViewDelegate> d);

  bool isEditing() const { return editing_; }
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange r);

  // Attachments (positions in UTF-16 units).
  void insertAttachment(std::shared_ptr<TextAttachment> attachment, std::size_t location);
  std::shared_ptr<TextAttachment> attachmentAt(std::size_t location) const;
  const std::map<std::size_t, std::shared_ptr<TextAttachment>>& attachments() const { return attachments_; }
  std::vector<TextViewRun> runs() const;
  // Replaces a range in code: no delegate, no broadcast; the caret goes after the new text.
  void replaceRange(TextRange range, std::string_view text);

  // KeyInput.
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  bool hasText() const override { return !text_.empty(); }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void abandonFirstResponder() override;

  // In content coordinates (empty when not editing).
  Rect caretRect() const;
  // Where an attachment at `location` is drawn, in content coordinates (empty: none there).
  Rect attachmentRect(std::size_t location) const;
  void scrollRangeToVisible(TextRange range);
  // Height of the laid-out text plus the container insets.
  double textHeight() const;

  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  // Touches stay with the text view (a tap edits, a drag scrolls).
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;
  void didMoveToWindow() override;
  std::string visibleText() const override { return text_; }

 private:
  class ContentView;
  friend class ContentView;
  struct Laid;
  std::shared_ptr<const gfx::TextLayout> textLayout() const;
  double wrapWidth() const;
  Point textOrigin() const;
  Rect caretRectAt(std::size_t utf16) const;
  std::size_t indexAt(Point contentPoint) const;
  bool userReplace(TextRange range, std::string_view text);
  void apply(TextRange range, std::string_view text);
  void endEditingState();
  void textChanged();
  void drawContent(gfx::Painter& p);

  std::string text_;
  std::map<std::size_t, std::shared_ptr<TextAttachment>> attachments_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  bool editable_ = true;
  std::string placeholder_;
  Color placeholderColor_ = Color::white(0.7f);
  EdgeInsets containerInset_{8, 0, 8, 0};
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::shared_ptr<View> inputView_;
  DelegateRef<TextViewDelegate> textDelegate_;
  bool editing_ = false;
  TextRange selection_;
  std::shared_ptr<View> content_;
};

}  // namespace ui
