#pragma once
// TextField: one line of editable text.
//
// Editing: a tap (or becomeFirstResponder) asks the delegate textFieldShouldBeginEditing, makes
// the field first responder (the previous one resigns), calls textFieldDidBeginEditing, sends
// EditingDidBegin and brings up the keyboard (Keyboard.h). Typing goes through insertText and
// deleteBackward (the hosts and the key grid call them): the delegate's
// textFieldShouldChangeCharacters(range, replacement) may refuse a change; an accepted one
// updates the text, calls textFieldDidChange, sends EditingChanged and posts
// "UITextFieldTextDidChangeNotification" (object: the field). insertText("\n") is the return
// key: textFieldShouldReturn, then EditingDidEndOnExit; nothing is inserted. Resigning asks
// textFieldShouldEndEditing, then calls textFieldDidEndEditing and sends EditingDidEnd; the
// keyboard goes down unless another input takes over. Setting the text in code sends nothing.
// A field that leaves its window resigns.
//
// What the user types holds no control characters: they are dropped as they come in (a field
// is one line, so a line break is the return key, never text), and a field with a number pad
// takes only what the pad types (digits; the decimal pad's point, the phone pad's plus), from
// the pad, a keyboard or a paste alike. With a maximum length, typing
// and pasting stop at it between whole characters as the user sees them (grapheme clusters):
// what does not fit is held back whole, and the limit handler hears of it so the page can say
// where the limit is. Text set in code is taken as it is.
//
// Ranges and the caret count UTF-16 units (TextRange). The caret is drawn (no blinking) in the
// tint colour while the field is first responder; a tap puts it at the tapped character.
// secureTextEntry draws one bullet per character (dumps show the bullets too).
// The delegate is held weakly (DelegateRef: shared/weak pointer, or a raw responder pointer).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/AttributedString.h"
#include "ui/Control.h"
#include "ui/DelegateRef.h"
#include "ui/KeyInput.h"

namespace ui {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool textFieldShouldChangeCharacters(TextField&, TextRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual void textFieldDidChange(TextField&) {}
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

class TextField : public Control, public KeyInput {
 public:
  static constexpr const char* TextDidChangeNotification = "UITextFieldTextDidChangeNotification";
  static constexpr const char* TextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
  static constexpr const char* TextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  const std::string& text() const { return text_; }
  virtual void setText(std::string_view text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string_view p);
  Color placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const Color& c);
  const Font& font() const { return font_; }
  virtual void setFont(const Font& f);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool s);
  TextBorderStyle borderStyle() const { return border_; }
  void setBorderStyle(TextBorderStyle s);
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const override { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
  std::shared_ptr<View> inputView() const override { return inputView_; }
  void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }

  // In UTF-16 units; 0: none.
  std::size_t maxLength() const { return maxLength_; }
  void setMaxLength(std::size_t units) { maxLength_ = units; }
  // Called when typed or pasted text was held back at the maximum length.
  void setLimitHandler(std::function<void(TextField&)> handler) { limitHandler_ = std::move(handler); }

  const DelegateRef<TextFieldDelegate>& delegate() const { return delegate_; }
  void setDelegate(DelegateRef<TextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  // Caret position and selection in UTF-16 units (length 0: a caret).
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange r);

  // KeyInput.
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  bool hasText() const override { return !text_.empty(); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void abandonFirstResponder() override;

  // The text's box inside the bounds (after the border's insets).
  virtual Rect textRectForBounds(const Rect& bounds) const;
  // The caret's rect in the field's coordinates (empty when not editing).
  Rect caretRect() const;
  // The text as drawn (bullets when secure).
  std::string displayedText() const;

  void touchesEnded(const TouchSet& touches) override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  void didMoveToWindow() override;
  Size sizeThatFits(Size size) const override;
  std::string visibleText() const override;

 private:
  // Replaces `range` with `text` when the delegate agrees; true when it changed.
  bool replace(TextRange range, std::string_view text);
  void endEditingState();
  double textShift(const Rect& textRect) const;
  std::size_t indexAt(Point p) const;

  std::string text_;
  std::string placeholder_;
  Color placeholderColor_ = Color::white(0.7f);
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  bool secure_ = false;
  TextBorderStyle border_ = TextBorderStyle::None;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::shared_ptr<View> inputView_;
  DelegateRef<TextFieldDelegate> delegate_;
  bool editing_ = false;
  TextRange selection_;
  std::size_t maxLength_ = 0;
  std::function<void(TextField&)> limitHandler_;
};

}  // namespace ui
