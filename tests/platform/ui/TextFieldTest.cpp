/*
 * Exercises TextField through a fixture that puts two fields in the key window and gives only the
 * first a delegate. That delegate and the keyboard observers write into one shared call list, so
 * each test can check delegate calls and keyboard broadcasts in their exact order. Tests drive the
 * field with taps, becomeFirstResponder, insertText, deleteBackward and the shared Keyboard, and
 * use runFor to let the animated show or hide finish. Ranges passed to the delegate are counted in
 * UTF-16 units, so a character of several units shows up as a longer range.
 */
#include "ui/TextField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

using namespace ui;

namespace {

using Calls = std::vector<std::string>;

class RecordingFieldDelegate : public TextFieldDelegate {
 public:
  explicit RecordingFieldDelegate(Calls* calls) : calls_(calls) {}
  // Each flag is the answer its should-callback returns, so a test can refuse one step without
  // subclassing.
  bool allowBegin = true, allowEnd = true, allowChange = true, allowReturn = true;
  // The comma operator records the call first and then returns the flag, so refused calls are
  // logged too.
  bool textFieldShouldBeginEditing(TextField&) override { return note("shouldBegin"), allowBegin; }
  void textFieldDidBeginEditing(TextField&) override { note("didBegin"); }
  bool textFieldShouldEndEditing(TextField&) override { return note("shouldEnd"), allowEnd; }
  void textFieldDidEndEditing(TextField&) override { note("didEnd"); }
  bool textFieldShouldChangeCharacters(TextField&, TextRange r, const std::string& s) override {
    // Logs as "shouldChange location,length 'replacement'"; a deletion shows an empty replacement.
    note("shouldChange " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
    return allowChange;
  }
  void textFieldDidChange(TextField& f) override { note("didChange " + f.text()); }
  bool textFieldShouldReturn(TextField&) override { return note("shouldReturn"), allowReturn; }

 private:
  void note(const std::string& s) { calls_->push_back(s); }
  Calls* calls_;
};

// Records every keyboard broadcast with its end frame, duration and curve.
class TextFieldTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Resetting the shared keyboard in both SetUp and TearDown keeps visibility and the current
    // input from leaking between tests.
    Keyboard::shared().reset();
    auto& nc = fnd::NotificationCenter::defaultCenter();
    for (const char* name : {Keyboard::WillShowNotification, Keyboard::DidShowNotification,
                             Keyboard::WillHideNotification, Keyboard::DidHideNotification,
                             Keyboard::WillChangeFrameNotification}) {
      // The tokens are kept so clearing them in TearDown stops these observers before the fixture
      // they capture goes away.
      tokens.push_back(nc.addObserver(name, [this](const fnd::Notification& n) {
        // Strips the fixed prefix and suffix, so "UIKeyboardWillShowNotification" is logged as
        // "kb.WillShow"; this assumes every observed name has both.
        std::string shortName = n.name.substr(std::string("UIKeyboard").size());
        shortName = shortName.substr(0, shortName.size() - std::string("Notification").size());
        calls.push_back("kb." + shortName);
        lastInfo = n.userInfo;
      }));
    }
    showKeyWindow();
    field = std::make_shared<TextField>(Rect{20, 100, 200, 40});
    other = std::make_shared<TextField>(Rect{20, 200, 200, 40});
    window->addSubview(field);
    window->addSubview(other);
    // The delegate writes into the fixture's own list, so delegate calls and keyboard broadcasts
    // interleave in the order they happen.
    delegate = std::make_shared<RecordingFieldDelegate>(&calls);
    field->setDelegate(delegate);
  }
  void TearDown() override {
    tokens.clear();
    Keyboard::shared().reset();
    UiTest::TearDown();
  }
  static Point centerOnScreen(View& v) { return v.convertToScreen(v.bounds().center()); }

  Calls calls;
  nlohmann::json lastInfo;
  std::vector<fnd::NotificationCenter::Token> tokens;
  std::shared_ptr<TextField> field, other;
  std::shared_ptr<RecordingFieldDelegate> delegate;
};

TEST_F(TextFieldTest, TapBeginsEditingAndBringsUpTheKeyboard) {
  Application::shared().tap(centerOnScreen(*field));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(calls, (Calls{"shouldBegin", "didBegin", "kb.WillChangeFrame", "kb.WillShow"}));
  // The expectations assume a screen 375 points wide and 667 tall: the keyboard ends 216 high at y
  // 451 and starts just below the screen at y 667.
  EXPECT_EQ(Keyboard::frameFromUserInfo(lastInfo), (Rect{0, 667 - 216, 375, 216}));
  EXPECT_EQ(Keyboard::frameFromUserInfo(lastInfo, Keyboard::kFrameBeginKey), (Rect{0, 667, 375, 216}));
  EXPECT_EQ(lastInfo["duration"], 0.25);
  // The raw curve number is pinned here, and the next line checks which animation options the
  // helper maps it to.
  EXPECT_EQ(lastInfo["curve"], 7);
  EXPECT_EQ(Keyboard::animationOptionsFromUserInfo(lastInfo), AnimationCurveEaseInOut | AnimationBeginFromCurrentState);
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_EQ(Keyboard::shared().input(), field.get());
  // DidShow comes only once the whole 0.25 s duration has passed: at 0.24 s the last broadcast is
  // still WillShow.
  runFor(0.24);
  EXPECT_EQ(calls.back(), "kb.WillShow");
  runFor(0.01);
  EXPECT_EQ(calls.back(), "kb.DidShow");
  EXPECT_EQ(Keyboard::shared().view()->frame(), (Rect{0, 451, 375, 216}));
}

TEST_F(TextFieldTest, RefusedBeginLeavesEverythingAlone) {
  delegate->allowBegin = false;
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(calls, (Calls{"shouldBegin"}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
  // A disabled field refuses to begin editing even when the delegate allows it.
  field->setEnabled(false);
  delegate->allowBegin = true;
  EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(TextFieldTest, TypingAsksTheDelegateAndReportsTheChange) {
  int editingChanged = 0, broadcasts = 0;
  field->addAction([&](Control&) { ++editingChanged; }, ControlEvents::EditingChanged);
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      TextField::TextDidChangeNotification, [&](const fnd::Notification&) { ++broadcasts; }, field);
  field->becomeFirstResponder();
  calls.clear();
  field->insertText("138");
  field->insertText("00");
  EXPECT_EQ(field->text(), "13800");
  // The second insertion is asked at location 3 because the caret sits after the three characters
  // already typed.
  EXPECT_EQ(calls, (Calls{"shouldChange 0,0 '138'", "didChange 138", "shouldChange 3,0 '00'", "didChange 13800"}));
  EXPECT_EQ(editingChanged, 2);
  EXPECT_EQ(broadcasts, 2);

  calls.clear();
  delegate->allowChange = false;
  field->insertText("9");
  field->deleteBackward();
  EXPECT_EQ(field->text(), "13800");
  // With the caret at 5, deleteBackward asks to replace {4,1} with nothing; both refusals leave
  // the text as it was.
  EXPECT_EQ(calls, (Calls{"shouldChange 5,0 '9'", "shouldChange 4,1 ''"}));
  EXPECT_EQ(editingChanged, 2);

  // Text set in code goes through neither.
  field->setText("abc");
  EXPECT_EQ(editingChanged, 2);
  EXPECT_EQ(broadcasts, 2);
}

TEST_F(TextFieldTest, DeleteBackwardTakesWholeCharacters) {
  struct Case {
    const char* text;
    const char* after;
    TextRange range;  // what the delegate is asked to replace
  };
  // Each expected range is in UTF-16 units: the third CJK character is one unit at 2, and "e" plus
  // a combining accent is two units from 1.
  for (const Case& c : {Case{"ab", "a", {1, 1}}, Case{"邀请码", "邀请", {2, 1}},
                        Case{"a\xF0\x9F\x98\x80", "a", {1, 2}},  // an emoji is two UTF-16 units
                        // Characters of several code points go whole: accent, skin tone, flag, family.
                        Case{"ae\u0301", "a", {1, 2}}, Case{"a👍🏽", "a", {1, 4}}, Case{"a🇨🇳", "a", {1, 4}},
                        Case{"a👨‍👩‍👧", "a", {1, 8}}, Case{"", "", {0, 0}}}) {
    SCOPED_TRACE(c.text);
    field->setText(c.text);
    // The caret is expected at the end after setText; the log is cleared afterwards so begin
    // callbacks from the first pass do not count.
    field->becomeFirstResponder();
    calls.clear();
    field->deleteBackward();
    EXPECT_EQ(field->text(), c.after);
    // An empty field has nothing to delete, so the delegate must not be asked at all.
    if (c.range.length)
      EXPECT_EQ(calls.front(), "shouldChange " + std::to_string(c.range.location) + "," +
                                   std::to_string(c.range.length) + " ''");
    else
      EXPECT_TRUE(calls.empty());
  }
}

TEST_F(TextFieldTest, TypingReplacesTheSelection) {
  field->setText("13800000000");
  field->becomeFirstResponder();
  field->setSelectedRange({3, 4});
  calls.clear();
  field->insertText("1");
  // Replacing four of the eleven characters from index 3 with one leaves eight: "138", then "1",
  // then "0000", and the caret lands at 4.
  EXPECT_EQ(field->text(), "1381" "0000");
  EXPECT_EQ(calls.front(), "shouldChange 3,4 '1'");
  EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));
}

TEST_F(TextFieldTest, TypedControlCharactersAreDropped) {
  field->becomeFirstResponder();
  calls.clear();
  // The explicit length of 10 keeps the embedded NUL, which would otherwise end the literal. The
  // delegate is asked only about the filtered text.
  field->insertText(std::string("a\0b\tc\x1b\u0085d\x7f", 10));
  EXPECT_EQ(field->text(), "abcd");
  EXPECT_EQ(calls.front(), "shouldChange 0,0 'abcd'");
  calls.clear();
  // When filtering leaves nothing, there is no delegate call and no change at all.
  field->insertText(std::string("\0\r", 2));  // nothing left: no change at all
  EXPECT_TRUE(calls.empty());
}

TEST_F(TextFieldTest, MaxLengthStopsTypingBetweenWholeCharactersAndSaysSo) {
  struct Case {
    const char* what;
    std::string before;
    TextRange selection;
    std::string typed;
    std::string after;
    bool heldBack;
  };
  const std::string accent = "\u0301";
  const std::string thumb = "👍🏽", flag = "🇨🇳", family = "👨\u200D👩\u200D👧";
  // A limit of 6 units.
  const Case cases[] = {
      {"fits", "abc", {3, 0}, "def", "abcdef", false},
      {"ascii past the end", "abcde", {5, 0}, "fg", "abcdef", true},
      {"nothing fits", "abcdef", {6, 0}, "g", "abcdef", true},
      {"an accent stays off its full field", "abcdee", {6, 0}, accent, "abcdee", true},
      {"an accented letter whole or not at all", "abcde", {5, 0}, "e" + accent, "abcde", true},
      {"skin tone", "abc", {3, 0}, thumb, "abc", true},
      {"skin tone fits", "ab", {2, 0}, thumb, "ab" + thumb, false},
      {"flag", "abc", {3, 0}, flag + "x", "abc", true},
      {"family", "", {0, 0}, family, "", true},
      {"cjk", "一二三", {3, 0}, "四五六七", "一二三四五六", true},
      {"a selection makes room", "abcdef", {1, 4}, thumb, "a" + thumb + "f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The limit and handler are set again on every pass; heard counts how often an insertion was
    // cut short by the limit.
    field->setMaxLength(6);
    int heard = 0;
    field->setLimitHandler([&](TextField&) { ++heard; });
    // With a limit of 6 units, "ab" plus the 4-unit thumb fits exactly while "abc" plus it needs
    // 7. The 8-unit family never fits, even in an empty field. Insertion stops at the first whole
    // character that does not fit, so the "x" after the flag is held back too.
    field->setText(c.before);
    field->becomeFirstResponder();
    // The last case replaces 4 selected units, so 6 minus 4 plus the 4-unit thumb is again 6.
    field->setSelectedRange(c.selection);
    field->insertText(c.typed);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(heard, c.heldBack ? 1 : 0);
  }
  // Without a limit everything goes in.
  field->setMaxLength(0);
  field->setText("abcdef");
  field->insertText(family);
  EXPECT_EQ(field->text(), "abcdef" + family);
}

TEST_F(TextFieldTest, ReturnKeyAsksTheDelegateAndInsertsNothing) {
  int onExit = 0;
  field->addAction([&](Control&) { ++onExit; }, ControlEvents::EditingDidEndOnExit);
  field->becomeFirstResponder();
  calls.clear();
  // Typing returns true because a field is taking input. The line break goes to shouldReturn and
  // is not inserted.
  EXPECT_TRUE(Keyboard::shared().type("ab\n"));
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(calls, (Calls{"shouldChange 0,0 'ab'", "didChange ab", "shouldReturn"}));
  EXPECT_EQ(onExit, 1);
  delegate->allowReturn = false;
  // When the delegate refuses the return key, EditingDidEndOnExit is not sent.
  Keyboard::shared().pressReturn();
  EXPECT_EQ(onExit, 1);
}

TEST_F(TextFieldTest, MovingToAnotherFieldKeepsTheKeyboardUp) {
  field->becomeFirstResponder();
  runFor(0.25);
  calls.clear();
  Application::shared().tap(centerOnScreen(*other));
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  // No hide between the two: the keyboard is announced again for the new field.
  EXPECT_EQ(calls, (Calls{"shouldEnd", "didEnd", "kb.WillChangeFrame", "kb.WillShow"}));
  EXPECT_EQ(Keyboard::shared().input(), other.get());
  runFor(0.25);
  EXPECT_EQ(calls.back(), "kb.DidShow");
}

TEST_F(TextFieldTest, ResigningTakesTheKeyboardDown) {
  field->becomeFirstResponder();
  runFor(0.25);
  calls.clear();
  // The end frame reported for hiding is the keyboard fully below the screen, at y 667.
  EXPECT_TRUE(window->endEditing(false));
  EXPECT_EQ(calls, (Calls{"shouldEnd", "didEnd", "kb.WillChangeFrame", "kb.WillHide"}));
  EXPECT_EQ(Keyboard::frameFromUserInfo(lastInfo), (Rect{0, 667, 375, 216}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
  runFor(0.25);
  EXPECT_EQ(calls.back(), "kb.DidHide");
  EXPECT_TRUE(Keyboard::shared().window()->isHidden());
  EXPECT_FALSE(Keyboard::shared().type("x"));  // nobody to type into
}

TEST_F(TextFieldTest, RefusedEndKeepsEditing) {
  field->becomeFirstResponder();
  delegate->allowEnd = false;
  // The first field refuses to end, so the other field cannot take first responder, and the
  // keyboard stays bound to the first one.
  EXPECT_FALSE(other->becomeFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_EQ(Keyboard::shared().input(), field.get());
}

TEST_F(TextFieldTest, LeavingTheWindowEndsEditing) {
  field->becomeFirstResponder();
  // Removing the field from its window ends editing even though the delegate refuses.
  delegate->allowEnd = false;  // a field off the screen cannot keep the focus anyway
  calls.clear();
  field->removeFromSuperview();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  // The size check guards the back() call below; didEnd must be logged exactly once, and the last
  // broadcast is the hide.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "didEnd"), 1);
  EXPECT_EQ(calls.back(), "kb.WillHide");
}

TEST_F(TextFieldTest, SecureEntryAndPlaceholderInWhatShows) {
  field->setPlaceholder("填写邀请码");
  EXPECT_EQ(field->visibleText(), "填写邀请码");
  field->setText("abc");
  EXPECT_EQ(field->visibleText(), "abc");
  field->setSecureTextEntry(true);
  // With secure entry the displayed text no longer equals the text, and visibleText follows the
  // displayed form.
  EXPECT_EQ(field->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(field->visibleText(), field->displayedText());
}

TEST_F(TextFieldTest, CaretFollowsTheTextAndTheTap) {
  field->setFont(Font::system(17));
  // The caret has no rect until the field is editing.
  EXPECT_TRUE(field->caretRect().isEmpty());  // not editing
  field->becomeFirstResponder();
  Rect empty = field->caretRect();
  EXPECT_EQ(empty.x(), 0);
  field->insertText("1380");
  Rect after = field->caretRect();
  // At a 17-point font, four digits move the caret more than 20 points right; the caret is 2
  // points wide.
  EXPECT_GT(after.x(), empty.x() + 20);
  EXPECT_EQ(after.width(), 2);
  // A tap near the start puts the caret there.
  Application::shared().tap(field->convertToScreen({1, 20}));
  EXPECT_EQ(field->selectedRange(), (TextRange{0, 0}));
  Application::shared().tap(field->convertToScreen({190, 20}));
  EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));
  field->setTextAlignment(TextAlignment::Center);
  field->setSelectedRange({0, 0});
  // Center alignment moves even the start of a short text more than 50 points into the 200-wide
  // field.
  EXPECT_GT(field->caretRect().x(), 50);
}

TEST_F(TextFieldTest, NumberPadKeysTypeDigits) {
  field->setKeyboardType(KeyboardType::NumberPad);
  field->becomeFirstResponder();
  runFor(0.25);
  // The pad is 3 × 4 keys over the keyboard's 216 points: "5" is in the middle.
  Application::shared().tap({375 / 2.0, 451 + 216 * 1.5 / 4});
  // Bottom right is delete.
  Application::shared().tap({375 * 5 / 6.0, 451 + 216 * 3.5 / 4});
  // The middle of the bottom row types "0", so the digit 5 deleted before leaves just "0".
  Application::shared().tap({375 / 2.0, 451 + 216 * 3.5 / 4});
  EXPECT_EQ(field->text(), "0");
  // A tap above the keyboard still reaches the screen below it.
  Application::shared().tap(centerOnScreen(*other));
  EXPECT_TRUE(other->isFirstResponder());
}

TEST_F(TextFieldTest, ANumberPadFieldTakesWhatItsPadTypes) {
  struct Case {
    KeyboardType type;
    const char* typed;
    const char* after;
  } cases[] = {
      {KeyboardType::NumberPad, "13800000000abc", "13800000000"},
      {KeyboardType::NumberPad, "138 0000-0000", "13800000000"},
      {KeyboardType::NumberPad, "１２３四5", "5"},  // full-width digits are no keys of the pad
      {KeyboardType::DecimalPad, "6.5kg", "6.5"},
      {KeyboardType::PhonePad, "+86 138", "+86138"},
      {KeyboardType::Default, "13800000000abc", "13800000000abc"},
  };
  for (const Case& c : cases) {
    // Each case clears the text before changing the keyboard type, so only that case's filter
    // applies.
    field->setText("");
    field->setKeyboardType(c.type);
    field->becomeFirstResponder();
    field->insertText(c.typed);
    EXPECT_EQ(field->text(), c.after) << c.typed;
  }
  // The limit holds for a paste as for keys one at a time.
  field->setKeyboardType(KeyboardType::NumberPad);
  // Filtering comes before the limit, so letters do not use up room and only the first 11 digits
  // remain, whether pasted at once or typed one by one.
  field->setMaxLength(11);
  field->setText("");
  field->insertText("1380000000012345678");
  EXPECT_EQ(field->text(), "13800000000");
  field->setText("");
  for (char ch : std::string("13800000000abc123")) field->insertText(std::string(1, ch));
  EXPECT_EQ(field->text(), "13800000000");
}

TEST_F(TextFieldTest, InputViewReplacesTheKeys) {
  auto custom = std::make_shared<View>(Rect{0, 0, 375, 180});
  field->setInputView(custom);
  field->becomeFirstResponder();
  // The keyboard frame takes its height from the input view: 180 high places it at y 667 - 180 =
  // 487.
  EXPECT_EQ(Keyboard::frameFromUserInfo(lastInfo), (Rect{0, 667 - 180, 375, 180}));
  EXPECT_EQ(custom->superview(), Keyboard::shared().view());
}

}  // namespace
