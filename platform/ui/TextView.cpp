/*
 * Implements a scrolling multi-line text editor whose text is stored as sanitized UTF-8, while the
 * selection and the attachment locations count UTF-16 units. Attachments live in a map keyed by
 * location, and each stands on a kAttachmentCharacter in the text. apply is the one path that
 * changes the text and the attachment map; userReplace wraps it with the delegate's consent and
 * its notifications, while setText and replaceRange call no delegate. A ContentView child, sized
 * by layoutSubviews, draws the text and the caret through drawContent, and the view's own drawRect
 * draws only the placeholder. textLayout rebuilds the Pango layout on each call, wrapped to
 * wrapWidth, and caret, hit-test and attachment geometry all read positions from it.
 */
#include "ui/TextView.h"

#include <pango/pango.h>

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "foundation/Text.h"
#include "render/Painter.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/TextEditing.h"

namespace ui {

using namespace textedit;

namespace {

// A double, so Pango unit divisions yield fractional points.
constexpr double PS = PANGO_SCALE;

// Natural alignment is drawn as Left, and lines wrap at word boundaries.
gfx::TextStyle viewStyle(const Font& f, TextAlignment a) {
  gfx::TextStyle st;
  st.font = f;
  st.alignment = a == TextAlignment::Natural ? TextAlignment::Left : a;
  st.lineBreak = LineBreakMode::WordWrap;
  st.maxLines = 0;
  return st;
}

}  // namespace

// Draws the text, its attachments and the caret; scrolls with the content.
class TextView::ContentView : public View {
 public:
  // owner_ is raw, so drawRect calls back into it only while the owner's lifetime token has not
  // expired. The view takes no touches, which leaves them to the TextView.
  ContentView(TextView* owner) : owner_(owner), alive_(owner->lifetimeToken()) { setUserInteractionEnabled(false); }
  void drawRect(gfx::Painter& p, const Rect&) override {
    if (!alive_.expired()) owner_->drawContent(p);
  }
  std::string className() const override { return "TextContainerView"; }

 private:
  TextView* owner_;
  std::weak_ptr<const void> alive_;
};

TextView::TextView() : TextView(Rect{0, 0, 240, 128}) {}

// The content view is kept as wide as the bounds (see layoutSubviews), so horizontal scrolling is
// never needed.
TextView::TextView(const Rect& frame) : ScrollView(frame) {
  content_ = std::make_shared<ContentView>(this);
  addSubview(content_);
  setShowsHorizontalScrollIndicator(false);
  setBackgroundColor(Color::white());
}

TextView::~TextView() {
  if (editing_) Keyboard::shared().inputDidEnd(*this);
}

void TextView::setText(std::string_view text) {
  // Byte offsets into the text are the layout's: keep it as the layout shows it.
  text_ = gfx::sanitizedText(text);
  // Attachment locations refer to the old text, so they are all dropped; the caret goes to the end
  // and no delegate is called.
  attachments_.clear();
  selection_ = {fnd::utf16Length(text_), 0};
  textChanged();
}

void TextView::setFont(const Font& f) {
  font_ = f;
  textChanged();
}

void TextView::setTextColor(const Color& c) {
  textColor_ = c;
  textChanged();
}

void TextView::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  textChanged();
}

void TextView::setEditable(bool e) {
  editable_ = e;
  // Resigning can still be refused by textViewShouldEndEditing, leaving a non-editable view first
  // responder.
  if (!e && isFirstResponder()) resignFirstResponder();
}

void TextView::setPlaceholder(std::string_view p) {
  placeholder_ = std::string(p);
  setNeedsDisplay();
}

void TextView::setPlaceholderColor(const Color& c) {
  placeholderColor_ = c;
  setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& e) {
  containerInset_ = e;
  textChanged();
}

void TextView::setDelegate(DelegateRef<TextViewDelegate> d) {
  textDelegate_ = d;
  // The same object is also registered as the scroll view delegate, so it hears scroll callbacks
  // too.
  ScrollView::setDelegate(DelegateRef<ScrollViewDelegate>(d));
}

void TextView::setSelectedRange(TextRange r) {
  std::size_t n = fnd::utf16Length(text_);
  r.location = std::min(r.location, n);
  r.length = std::min(r.length, n - r.location);
  r.location = fnd::utf16OffsetFromUtf8(text_, fnd::utf8OffsetFromUtf16(text_, r.location));
  // An unchanged selection returns early, so textViewDidChangeSelection fires only on a real
  // change; apply sets selection_ directly and never fires it.
  if (r == selection_) return;
  selection_ = r;
  content_->setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidChangeSelection(*this);
}

void TextView::textChanged() {
  // Layout refreshes the content size, the view's own display refreshes the placeholder, and the
  // content view redraws the text.
  setNeedsLayout();
  setNeedsDisplay();
  content_->setNeedsDisplay();
}

// ---- text and attachments ----

void TextView::apply(TextRange range, std::string_view text) {
  std::size_t n = fnd::utf16Length(text_);
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  std::size_t b0 = fnd::utf8OffsetFromUtf16(text_, range.location);
  std::size_t b1 = fnd::utf8OffsetFromUtf16(text_, range.location + range.length);
  std::string clean = gfx::sanitizedText(text);
  text_.replace(b0, b1 - b0, clean);
  std::size_t added = fnd::utf16Length(clean);
  std::map<std::size_t, std::shared_ptr<TextAttachment>> moved;
  // Attachments before the range stay, those inside it are dropped, and those after it move by
  // added minus the range length. With attachments at 2 and 8, replacing {3, 4} with "xy" keeps 2
  // and moves 8 to 6.
  for (auto& [loc, att] : attachments_) {
    if (loc < range.location)
      moved.emplace(loc, att);
    else if (loc >= range.location + range.length)
      moved.emplace(loc - range.length + added, att);
  }
  attachments_ = std::move(moved);
  selection_ = {range.location + added, 0};
  textChanged();
}

void TextView::replaceRange(TextRange range, std::string_view text) { apply(range, text); }

void TextView::insertAttachment(std::shared_ptr<TextAttachment> attachment, std::size_t location) {
  // The location is clamped and snapped to a character start before the placeholder character goes
  // in.
  location = std::min(location, fnd::utf16Length(text_));
  location = fnd::utf16OffsetFromUtf8(text_, fnd::utf8OffsetFromUtf16(text_, location));
  apply({location, 0}, kAttachmentCharacter);
  // apply moved any attachment already at this location past the new character, so this entry
  // overwrites nothing; a null attachment still inserts the character but leaves no entry.
  if (attachment) attachments_[location] = std::move(attachment);
}

std::shared_ptr<TextAttachment> TextView::attachmentAt(std::size_t location) const {
  auto it = attachments_.find(location);
  return it == attachments_.end() ? nullptr : it->second;
}

std::vector<TextViewRun> TextView::runs() const {
  std::vector<TextViewRun> out;
  std::string plain;
  std::size_t u = 0;
  // A character becomes an attachment run only when the map has an entry at its unit offset and
  // its bytes are the attachment character. Plain text before it is flushed first, so an
  // attachment at 2 between "ab" and "c" yields "ab", the attachment, then "c".
  for (std::size_t b = 0; b < text_.size();) {
    std::size_t next = nextCharByte(text_, b);
    auto it = attachments_.find(u);
    if (it != attachments_.end() && text_.compare(b, next - b, kAttachmentCharacter) == 0) {
      if (!plain.empty()) out.push_back({std::move(plain), nullptr}), plain.clear();
      out.push_back({{}, it->second});
    } else {
      plain.append(text_, b, next - b);
    }
    u += fnd::utf16Length(std::string_view(text_).substr(b, next - b));
    b = next;
  }
  if (!plain.empty()) out.push_back({std::move(plain), nullptr});
  return out;
}

// ---- editing ----

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Unlike the field, beginning to edit leaves the selection where it was and sends no control
  // events.
  if (auto d = textDelegate_.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
  auto self = weak_from_this().lock();
  Keyboard::Handoff handoff;
  if (!ScrollView::becomeFirstResponder()) return false;
  editing_ = true;
  content_->setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidBeginEditing(*this);
  fnd::NotificationCenter::defaultCenter().post(TextDidBeginEditingNotification, self);
  // A delegate may have moved the focus on already, so the keyboard is started only if this view
  // still holds it.
  if (isFirstResponder()) Keyboard::shared().inputDidBegin(*this, *this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return ScrollView::resignFirstResponder();
  if (auto d = textDelegate_.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
  ScrollView::resignFirstResponder();
  endEditingState();
  return true;
}

void TextView::endEditingState() {
  if (!editing_) return;
  auto self = weak_from_this().lock();
  editing_ = false;
  content_->setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidEndEditing(*this);
  fnd::NotificationCenter::defaultCenter().post(TextDidEndEditingNotification, self);
  Keyboard::shared().inputDidEnd(*this);
}

void TextView::abandonFirstResponder() {
  if (!isFirstResponder()) return;
  ScrollView::resignFirstResponder();
  endEditingState();
}

void TextView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  if (!window()) abandonFirstResponder();
}

bool TextView::userReplace(TextRange range, std::string_view text) {
  std::size_t n = fnd::utf16Length(text_);
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  std::string replacement(text);
  // apply clamps the range again itself, so a text change made by the delegate here cannot push
  // the range outside the text.
  if (auto d = textDelegate_.lock(); d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
  auto self = weak_from_this().lock();
  apply(range, replacement);
  if (auto d = textDelegate_.lock()) d->textViewDidChange(*this);
  fnd::NotificationCenter::defaultCenter().post(TextDidChangeNotification, self);
  // After the change the caret is scrolled into view, but only while editing.
  if (editing_) scrollRangeToVisible(selection_);
  return true;
}

void TextView::insertText(std::string_view typed) {
  auto self = weak_from_this().lock();
  // Control characters never reach the text; a line break stays ("\r\n" becomes one).
  const std::string clean = fnd::withoutControlCharacters(typed, true);
  std::string_view text = clean;
  // Each line break is its own change, as the return key makes it.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Each break is taken alone and the text between breaks as one piece, so "ab\ncd" becomes
    // three changes: "ab", "\n", "cd". When no break is left, take is npos, substr takes the rest
    // and the loop stops.
    std::size_t take = nl == 0 ? 1 : nl;
    userReplace(selection_, text.substr(0, take));
    if (take == std::string_view::npos) break;
    text.remove_prefix(take);
  }
}

void TextView::deleteBackward() {
  if (selection_.length > 0) {
    userReplace(selection_, "");
    return;
  }
  // As in the field, a selection is deleted whole, a caret at 0 does nothing, and otherwise one
  // whole character before the caret is removed.
  if (selection_.location == 0) return;
  std::size_t start = previousCharStart(text_, selection_.location);
  userReplace({start, selection_.location - start}, "");
}

// ---- layout ----

double TextView::wrapWidth() const {
  // The wrap width excludes the horizontal insets and the padding on both sides, and is at least 1
  // so the layout never gets a zero or negative width.
  return std::max(1.0, bounds().width() - containerInset_.horizontal() - 2 * kLineFragmentPadding);
}

Point TextView::textOrigin() const { return {containerInset_.left + kLineFragmentPadding, containerInset_.top}; }

std::shared_ptr<const gfx::TextLayout> TextView::textLayout() const {
  AttributedString as(text_, TextAttributes{.font = font_, .color = textColor_});
  // One walk over the text for all attachments (text_ is well formed: lead bytes give lengths).
  auto it = attachments_.begin();
  // The loop walks the sorted map and the text together and stops when either runs out. Entries
  // behind u (inside a character) are skipped, and an entry equal to u is marked only if the
  // attachment character is there.
  for (std::size_t b = 0, u = 0; b < text_.size() && it != attachments_.end();) {
    if (it->first < u) {
      ++it;
    } else if (it->first == u) {
      if (text_.compare(b, 3, kAttachmentCharacter) == 0) as.addAttributes({u, 1}, {.attachment = it->second});
      ++it;
    } else {
      unsigned char c = static_cast<unsigned char>(text_[b]);
      // The lead byte gives the UTF-8 length; only 4-byte sequences take 2 UTF-16 units, so 0xC3
      // (as in "é") advances b by 2 and u by 1.
      std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      u += n == 4 ? 2 : 1;
      b += n;
    }
  }
  return gfx::layoutText(as, viewStyle(font_, alignment_), wrapWidth());
}

double TextView::textHeight() const {
  // Empty text still reserves one line, then the height is rounded up after adding the vertical
  // insets.
  double h = text_.empty() ? gfx::fontMetrics(font_).lineHeight : textLayout()->size().height;
  return std::ceil(h + containerInset_.vertical());
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  Rect b = bounds();
  double h = textHeight();
  // The content width tracks the bounds, and the content view is at least as tall as the bounds so
  // the whole visible area is drawn. Both are set only when they differ.
  if (!(contentSize() == Size{b.width(), h})) setContentSize({b.width(), h});
  Rect cf{0, 0, b.width(), std::max(h, b.height())};
  if (!(content_->frame() == cf)) {
    content_->setFrame(cf);
    content_->setNeedsDisplay();
  }
}

Rect TextView::caretRectAt(std::size_t u) const {
  Point o = textOrigin();
  double lh = gfx::fontMetrics(font_).lineHeight;
  if (text_.empty()) {
    double x = o.x;
    if (alignment_ == TextAlignment::Center) x += wrapWidth() / 2;
    // With empty text the caret follows the alignment; the right edge is pulled in by the caret's
    // 2-point width.
    if (alignment_ == TextAlignment::Right) x += wrapWidth() - 2;
    return {x, o.y, 2, lh};
  }
  auto l = textLayout();
  PangoRectangle pos;
  pango_layout_index_to_pos(l->pangoLayout(), int(fnd::utf8OffsetFromUtf16(text_, u)), &pos);
  // A character rect of zero height falls back to the font's line height.
  return {o.x + pos.x / PS, o.y + pos.y / PS, 2, pos.height > 0 ? pos.height / PS : lh};
}

Rect TextView::caretRect() const { return editing_ ? caretRectAt(selection_.location) : Rect{}; }

Rect TextView::attachmentRect(std::size_t location) const {
  auto att = attachmentAt(location);
  if (!att) return {};
  std::size_t b = fnd::utf8OffsetFromUtf16(text_, location);
  // A rect is returned only if an entry exists and the attachment character is still at its byte
  // offset.
  if (text_.compare(b, 3, kAttachmentCharacter) != 0) return {};
  auto l = textLayout();
  PangoLayout* pl = l->pangoLayout();
  PangoRectangle pos;
  pango_layout_index_to_pos(pl, int(b), &pos);
  // The baseline of the picture's own run: Pango may shift a run to align the baselines of
  // different scripts, and the picture is drawn where its run is.
  double baseline = 0;
  PangoLayoutIter* it = pango_layout_get_iter(pl);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run && std::size_t(run->item->offset) <= b && b < std::size_t(run->item->offset + run->item->length)) {
      baseline = pango_layout_iter_get_run_baseline(it) / PS;
      break;
    }
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
  Size s = att->drawnSize();
  Point o = textOrigin();
  // The drawn image is centred in the character's advance, e.g. a 20-point image in a 24-point
  // advance starts 2 points in, then moved by the attachment's bounds origin. Its bottom sits on
  // the run baseline minus bounds().y(), so a positive y raises it.
  double x = o.x + pos.x / PS + (pos.width / PS - s.width) / 2 + att->bounds().x();
  double bottom = o.y + baseline - att->bounds().y();
  return {x, bottom - s.height, s.width, s.height};
}

std::size_t TextView::indexAt(Point cp) const {
  if (text_.empty()) return 0;
  Point o = textOrigin();
  auto l = textLayout();
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(l->pangoLayout(), int((cp.x - o.x) * PS), int((cp.y - o.y) * PS), &index, &trailing);
  std::size_t byte = std::size_t(std::max(0, index));
  // Each trailing count steps one whole character forward, and the min keeps the result within the
  // text.
  for (; trailing > 0; --trailing) byte = nextCharByte(text_, byte);
  return fnd::utf16OffsetFromUtf8(text_, std::min(byte, text_.size()));
}

void TextView::scrollRangeToVisible(TextRange range) {
  // Layout is updated first so the content size reflects the latest text before scrolling.
  layoutIfNeeded();
  Rect r = caretRectAt(range.location);
  // A selection is kept visible from its start caret to its end caret, grown vertically by half
  // the bottom inset.
  if (range.length > 0) r = r.unionWith(caretRectAt(range.location + range.length));
  scrollRectToVisible(r.insetBy(0, -containerInset_.bottom / 2), false);
}

// ---- touches and drawing ----

void TextView::touchesBegan(const TouchSet& touches) {
  // An editable view keeps begin, move and cancel touches from ScrollView; only touchesEnded acts,
  // placing the caret.
  if (!editable_) ScrollView::touchesBegan(touches);
}

void TextView::touchesMoved(const TouchSet& touches) {
  if (!editable_) ScrollView::touchesMoved(touches);
}

void TextView::touchesCancelled(const TouchSet& touches) {
  if (!editable_) ScrollView::touchesCancelled(touches);
}

void TextView::touchesEnded(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  // When touchStoppedScrolling() reports true, the tap neither scrolls nor moves the caret.
  if (!t || touchStoppedScrolling()) return;
  if (!editable_) {
    ScrollView::touchesEnded(touches);
    return;
  }
  auto self = weak_from_this().lock();
  std::size_t at = indexAt(t->locationIn(this));
  if (!isFirstResponder() && !becomeFirstResponder()) return;
  setSelectedRange({at, 0});
}

void TextView::drawRect(gfx::Painter& p, const Rect&) {
  // Only the placeholder is drawn here, and only for empty text, in fixed insets (5 across, 8
  // down) that ignore containerInset_.
  if (!text_.empty() || placeholder_.empty()) return;
  Rect b = bounds();
  Rect r{b.x() + 5, b.y() + 8, b.width() - 10, b.height() - 16};
  gfx::TextStyle st = viewStyle(font_, alignment_);
  p.drawText(placeholder_, st, placeholderColor_, r);
}

void TextView::drawContent(gfx::Painter& p) {
  if (!text_.empty()) {
    auto l = textLayout();
    // The caret is filled over the text only while editing.
    p.drawTextLayout(*l, textOrigin(), textColor_);  // attachments included
  }
  if (editing_) p.fillRect(caretRect(), tintColor());
}

}  // namespace ui
