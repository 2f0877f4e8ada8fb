/*
 * Implements a single-line editable text control whose text is stored as UTF-8 while the
 * selection, the caret and the maximum length count UTF-16 units, so every edit, draw and hit test
 * converts between the two. Input from insertText and deleteBackward ends in replace, which asks
 * the delegate, changes the text, moves the caret, then calls textFieldDidChange, sends
 * EditingChanged and posts a notification. becomeFirstResponder sets editing_ and starts keyboard
 * input, and resigning, abandoning or leaving the window all end in endEditingState. Drawing,
 * caret placement and tap mapping all lay out displayedText on one line and apply the same
 * textShift, so the caret and the taps line up with the drawn glyphs.
 */
#include "ui/TextField.h"

#include <pango/pango.h>

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "foundation/Text.h"
#include "render/Painter.h"
#include "ui/Keyboard.h"
#include "ui/TextEditing.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace ui {

using namespace textedit;

namespace {

// Secure mode turns a code-point count into a byte offset in the bullet string by multiplying by
// 3, so this glyph must stay three UTF-8 bytes long.
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022, three bytes

// Returns the leading x of the character at byteIndex in points, since Pango reports positions in
// Pango units.
double layoutX(const gfx::TextLayout& l, std::size_t byteIndex) {
  PangoRectangle pos;
  pango_layout_index_to_pos(l.pangoLayout(), int(byteIndex), &pos);
  return double(pos.x) / PANGO_SCALE;
}

}  // namespace

TextField::TextField() : TextField(Rect{0, 0, 100, 30}) {}
TextField::TextField(const Rect& frame) : Control(frame) { setContentVerticalAlignment(ContentVerticalAlignment::Center); }

// A field destroyed while editing still ends its keyboard input, because endEditingState is not
// run from here.
TextField::~TextField() {
  if (editing_) Keyboard::shared().inputDidEnd(*this);
}

void TextField::setText(std::string_view text) {
  // Equal text leaves the selection alone; otherwise the caret moves to the end, e.g. "né" (3
  // bytes, 2 units) gives {2, 0}. No delegate call or control event is sent.
  if (text == text_) return;
  text_ = std::string(text);
  std::size_t n = fnd::utf16Length(text_);
  selection_ = {n, 0};
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string_view p) {
  placeholder_ = std::string(p);
  setNeedsDisplay();
}

void TextField::setPlaceholderColor(const Color& c) {
  placeholderColor_ = c;
  setNeedsDisplay();
}

void TextField::setFont(const Font& f) {
  font_ = f;
  setNeedsDisplay();
}

void TextField::setTextColor(const Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s) {
  secure_ = s;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
  border_ = s;
  // Only a clear background is replaced with white, so a colour set earlier survives the border
  // change.
  if (s == TextBorderStyle::RoundedRect && backgroundColor().isClear()) setBackgroundColor(Color::white());
  setNeedsDisplay();
}

void TextField::setSelectedRange(TextRange r) {
  // Clamps to the text, e.g. with "abc" (n = 3), {5, 2} becomes {3, 0}.
  std::size_t n = fnd::utf16Length(text_);
  r.location = std::min(r.location, n);
  r.length = std::min(r.length, n - r.location);
  // Never inside a character.
  r.location = fnd::utf16OffsetFromUtf8(text_, fnd::utf8OffsetFromUtf16(text_, r.location));
  selection_ = r;
  setNeedsDisplay();
}

std::string TextField::displayedText() const {
  if (!secure_) return text_;
  std::string out;
  // One bullet per count from codePointsBefore over the whole text, so a surrogate pair gets one
  // bullet and not two.
  std::size_t n = codePointsBefore(text_, fnd::utf16Length(text_));
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

// An empty field reports its placeholder; a secure one reports bullets, never its text.
std::string TextField::visibleText() const { return text_.empty() ? placeholder_ : displayedText(); }

// ---- editing ----

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // The delegate can veto before any state changes.
  if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  // Holds a strong reference so that a callback below which drops the last owner does not destroy
  // the field mid-call.
  auto self = weak_from_this().lock();
  Keyboard::Handoff handoff;
  if (!Control::becomeFirstResponder()) return false;
  editing_ = true;
  // Each new editing session starts with the caret at the end of the text.
  selection_ = {fnd::utf16Length(text_), 0};
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEvents::EditingDidBegin);
  fnd::NotificationCenter::defaultCenter().post(TextDidBeginEditingNotification, self);
  // A delegate may have moved the focus on already.
  if (isFirstResponder()) Keyboard::shared().inputDidBegin(*this, *this);
  return true;
}

bool TextField::resignFirstResponder() {
  // A field that is not first responder skips the delegate and defers to Control.
  if (!isFirstResponder()) return Control::resignFirstResponder();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
  // The responder state is dropped before endEditingState, so its callbacks already see the field
  // as not first responder.
  Control::resignFirstResponder();
  endEditingState();
  return true;
}

void TextField::endEditingState() {
  // The guard makes repeated ends (a resign followed by a window removal) notify only once.
  if (!editing_) return;
  auto self = weak_from_this().lock();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEvents::EditingDidEnd);
  fnd::NotificationCenter::defaultCenter().post(TextDidEndEditingNotification, self);
  Keyboard::shared().inputDidEnd(*this);
}

// Unlike resignFirstResponder this never asks textFieldShouldEndEditing; the end is forced.
void TextField::abandonFirstResponder() {
  if (!isFirstResponder()) return;
  Control::resignFirstResponder();
  endEditingState();
}

void TextField::didMoveToWindow() {
  Control::didMoveToWindow();
  if (!window()) abandonFirstResponder();
}

bool TextField::replace(TextRange range, std::string_view text) {
  std::size_t n = fnd::utf16Length(text_);
  // Clamps the range, e.g. with "hello", {3, 10} becomes {3, 2}.
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  std::string replacement(text);
  if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
  // The delegate may have changed the text itself.
  n = fnd::utf16Length(text_);
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  std::size_t b0 = fnd::utf8OffsetFromUtf16(text_, range.location);
  std::size_t b1 = fnd::utf8OffsetFromUtf16(text_, range.location + range.length);
  text_.replace(b0, b1 - b0, replacement);
  // The caret lands after the replacement: inserting "é" at 3 gives {4, 0}.
  selection_ = {range.location + fnd::utf16Length(replacement), 0};
  setNeedsDisplay();
  auto self = weak_from_this().lock();
  if (auto d = delegate_.lock()) d->textFieldDidChange(*this);
  sendActionsForControlEvents(ControlEvents::EditingChanged);
  fnd::NotificationCenter::defaultCenter().post(TextDidChangeNotification, self);
  return true;
}

void TextField::insertText(std::string_view text) {
  auto self = weak_from_this().lock();
  // The text is split at each '\n': every line segment is filtered and inserted, and each break
  // acts as the return key.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view part = text.substr(0, nl);
    // Typed text replaces the selection; a field holds one line, and a number pad's field what
    // its pad can type, pasted or not.
    std::string clean = typableOn(keyboardType_, fnd::withoutControlCharacters(part, false));
    bool heldBack = false;
    if (maxLength_ > 0) {
      const std::size_t n = fnd::utf16Length(text_);
      // kept is how many units remain once the selection is replaced. With maxLength 5, 4 units of
      // text and 1 selected, kept is 3, so "abc" is cut to "ab" and heldBack is set.
      const std::size_t kept = n - std::min(n, selection_.length);
      std::string fits = fnd::truncateUtf16(clean, maxLength_ > kept ? maxLength_ - kept : 0);
      heldBack = fits.size() < clean.size();
      clean = std::move(fits);
    }
    // Input that filtering empties causes no delegate call and no events.
    if (!clean.empty()) replace(selection_, clean);
    if (heldBack && limitHandler_) limitHandler_(*this);
    // Only a segment that ended at '\n' goes on to the return-key step; the text after the break
    // goes round the loop again.
    if (nl == std::string_view::npos) break;
    bool ret = true;
    if (auto d = delegate_.lock()) ret = d->textFieldShouldReturn(*this);
    if (ret) sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
    text.remove_prefix(nl + 1);
  }
}

void TextField::deleteBackward() {
  if (selection_.length > 0) {
    replace(selection_, "");
    return;
  }
  // A non-empty selection is deleted whole; with a caret at 0 there is nothing to delete.
  // Otherwise the span from previousCharStart back to the caret is removed, so a surrogate pair
  // loses both units.
  if (selection_.location == 0) return;
  std::size_t start = previousCharStart(text_, selection_.location);
  replace({start, selection_.location - start}, "");
}

// ---- drawing ----

Rect TextField::textRectForBounds(const Rect& b) const {
  // sizeThatFits measures these insets by applying them to a 100×100 box, so it follows any change
  // made here.
  switch (border_) {
    case TextBorderStyle::RoundedRect: return b.inset({0, 7, 0, 7});
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel: return b.inset({0, 3, 0, 3});
    case TextBorderStyle::None: break;
  }
  return b;
}

// The layout is always left-aligned with no break; alignment is applied afterwards as textShift,
// so layout x positions start at 0.
static gfx::TextStyle fieldStyle(const Font& f) {
  gfx::TextStyle st;
  st.font = f;
  st.alignment = TextAlignment::Left;
  st.lineBreak = LineBreakMode::Clip;
  st.maxLines = 1;
  return st;
}

double TextField::textShift(const Rect& tr) const {
  std::string shown = displayedText();
  // An empty field puts the caret where its alignment would start the text; Natural falls through
  // to 0.
  if (shown.empty()) {
    if (alignment_ == TextAlignment::Center) return tr.width() / 2;
    if (alignment_ == TextAlignment::Right) return tr.width();
    return 0;
  }
  auto layout = gfx::layoutText(shown, fieldStyle(font_));
  double w = layout->size().width;
  if (w <= tr.width()) {
    // For example, 80 points of text in a 200-point box shifts by 60 centred or by 120
    // right-aligned.
    if (alignment_ == TextAlignment::Center) return (tr.width() - w) / 2;
    if (alignment_ == TextAlignment::Right) return tr.width() - w;
    return 0;
  }
  // Text too long for the box shows its start when not editing.
  if (!editing_) return 0;
  // Too long to show whole while editing: keep the caret in view.
  std::size_t byte = secure_ ? codePointsBefore(text_, selection_.location) * 3
                             : fnd::utf8OffsetFromUtf16(text_, selection_.location);
  double cx = layoutX(*layout, byte);
  // Shifts left just enough to keep the caret 2 points inside the right edge, e.g. caret x 250 in
  // a 200-point box gives -52.
  return -std::max(0.0, cx - tr.width() + 2);
}

Rect TextField::caretRect() const {
  if (!editing_) return {};
  Rect tr = textRectForBounds(bounds());
  double x = tr.x() + textShift(tr);
  std::string shown = displayedText();
  if (!shown.empty()) {
    auto layout = gfx::layoutText(shown, fieldStyle(font_));
    std::size_t byte = secure_ ? codePointsBefore(text_, selection_.location) * 3
                               : fnd::utf8OffsetFromUtf16(text_, selection_.location);
    x += layoutX(*layout, byte);
  }
  double h = gfx::fontMetrics(font_).lineHeight;
  // Clamps the caret inside the text box while leaving its 2-point width; the max keeps the bounds
  // ordered in boxes narrower than 2.
  x = std::clamp(x, tr.minX(), std::max(tr.minX(), tr.maxX() - 2));
  return {x, tr.midY() - h / 2, 2, h};
}

std::size_t TextField::indexAt(Point p) const {
  std::string shown = displayedText();
  if (shown.empty()) return 0;
  Rect tr = textRectForBounds(bounds());
  auto layout = gfx::layoutText(shown, fieldStyle(font_));
  int index = 0, trailing = 0;
  double x = p.x - tr.x() - textShift(tr);
  // y is 0 because the layout holds one line.
  pango_layout_xy_to_index(layout->pangoLayout(), int(x * PANGO_SCALE), 0, &index, &trailing);
  // Step past the character when the point is on its trailing half.
  std::size_t byte = std::size_t(std::max(0, index));
  // A trailing value steps forward whole UTF-8 characters by skipping continuation bytes
  // (10xxxxxx).
  for (; trailing > 0 && byte < shown.size(); --trailing) {
    ++byte;
    while (byte < shown.size() && (static_cast<unsigned char>(shown[byte]) & 0xC0) == 0x80) ++byte;
  }
  // In the bullet string every character is 3 bytes, so byte / 3 gives the code point index.
  if (secure_) return utf16OfCodePoint(text_, byte / 3);
  return fnd::utf16OffsetFromUtf8(text_, byte);
}

void TextField::touchesEnded(const TouchSet& touches) {
  bool wasInside = isTouchInside();
  auto self = weak_from_this().lock();
  Control::touchesEnded(touches);
  const Touch* t = anyTouch(touches);
  if (!t || !isEnabled() || !wasInside || !bounds().contains(t->locationIn(this))) return;
  // The tap is mapped before becomeFirstResponder, which sets editing_ and moves the caret to the
  // end and so can change textShift for long text.
  std::size_t at = indexAt(t->locationIn(this));
  if (!isFirstResponder() && !becomeFirstResponder()) return;
  setSelectedRange({at, 0});
}

void TextField::drawRect(gfx::Painter& p, const Rect&) {
  Rect b = bounds();
  switch (border_) {
    case TextBorderStyle::RoundedRect:
      p.strokeRoundedRect(b.insetBy(0.25, 0.25), 5, Color::white(0.8f), 0.5);
      break;
    case TextBorderStyle::Line: p.strokeRect(b.insetBy(0.5, 0.5), Color::black(), 1); break;
    case TextBorderStyle::Bezel: p.strokeRect(b.insetBy(0.5, 0.5), Color::white(0.55f), 1); break;
    case TextBorderStyle::None: break;
  }
  Rect tr = textRectForBounds(b);
  p.save();
  p.clipRect(tr);
  std::string shown = displayedText();
  // The placeholder is shown only when there is no text, truncated at its tail, and centred
  // vertically using its own measured height.
  if (shown.empty()) {
    if (!placeholder_.empty()) {
      gfx::TextStyle st = fieldStyle(font_);
      st.alignment = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
      st.lineBreak = LineBreakMode::TruncateTail;
      Size s = textSize(placeholder_, font_);
      p.drawText(placeholder_, st, placeholderColor_, {tr.x(), tr.midY() - s.height / 2, tr.width(), s.height});
    }
  } else {
    auto layout = gfx::layoutText(shown, fieldStyle(font_));
    double h = layout->size().height;
    // A disabled field draws its text at half the colour's alpha.
    Color c = isEnabled() ? textColor_ : textColor_.withAlpha(textColor_.a * 0.5f);
    p.drawTextLayout(*layout, {tr.x() + textShift(tr), tr.midY() - h / 2}, c);
  }
  p.restore();
  // The caret is filled after restore, outside the clip.
  if (editing_) p.fillRect(caretRect(), tintColor());
}

Size TextField::sizeThatFits(Size) const {
  std::string shown = displayedText();
  // The width is the text (or placeholder) width plus the border insets plus 2 for the caret; with
  // no border, 50 points of text gives 52. The height is at least one line, plus 8 with any
  // border, rounded up.
  Size s = textSize(shown.empty() ? placeholder_ : shown, font_);
  double h = std::max(s.height, gfx::fontMetrics(font_).lineHeight);
  Rect pad = textRectForBounds({0, 0, 100, 100});
  return {s.width + (100 - pad.width()) + 2, std::ceil(h + (border_ == TextBorderStyle::None ? 0 : 8))};
}

}  // namespace ui
