#pragma once
// KeyInput: what a text input (TextField, TextView) offers the hosts and the simulated
// keyboard. The hosts type into the first responder through it:
//   if (auto* in = dynamic_cast<ui::KeyInput*>(ui::Application::shared().firstResponder())) …
// The return key is insertText("\n"): a text field turns it into textFieldShouldReturn and
// does not insert it; a text view inserts a line break (its delegate may refuse it).
#include <memory>
#include <string_view>

namespace ui {

class View;

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual void insertText(std::string_view text) = 0;
  virtual void deleteBackward() = 0;
  virtual bool hasText() const = 0;

  // How the simulated keyboard looks for this input.
  virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
  virtual ReturnKeyType returnKeyType() const { return ReturnKeyType::Default; }
  // A view shown in the keyboard's place (an emoticon keyboard), or null.
  virtual std::shared_ptr<View> inputView() const { return nullptr; }
};

}  // namespace ui
