/*
 * Implements the label. Each setter stores its value and, when it differs, calls changed() to ask
 * for a redraw. Every measuring and drawing path builds a gfx text layout through layoutFor, from
 * a width, a font and a line count, and uses the attributed string whenever one is set.
 * effectiveFont works out the shrunken single-line font before drawTextInRect, textRectForBounds,
 * lineCount and characterIndexAt lay the text out, so they all see the same layout. The free
 * textSize functions measure text with no label involved.
 */
#include "ui/Label.h"

#include <algorithm>
#include <cmath>

#include <pango/pango.h>

#include "foundation/Text.h"
#include "render/Painter.h"
#include "render/TextLayout.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }
Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
Label::~Label() = default;

void Label::changed() { setNeedsDisplay(); }

void Label::setText(std::string_view text) {
  // The early return is skipped while attributed text is set, so setting the same plain string
  // still drops the attributed text.
  if (!attributed_ && text == text_) return;
  text_ = gfx::needsSanitizing(text) ? gfx::sanitizedText(text) : std::string(text);
  attributed_.reset();
  changed();
}

void Label::setFont(const Font& f) {
  if (f == font_) return;
  font_ = f;
  changed();
}

void Label::setTextColor(const Color& c) {
  if (c == textColor_) return;
  textColor_ = c;
  changed();
}

void Label::setTextAlignment(TextAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  changed();
}

void Label::setNumberOfLines(int n) {
  // A negative count is stored as 0, so it never reaches the layout's maxLines.
  n = std::max(0, n);
  if (n == lines_) return;
  lines_ = n;
  changed();
}

void Label::setLineBreakMode(LineBreakMode m) {
  if (m == lineBreak_) return;
  lineBreak_ = m;
  changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool a) {
  if (a == adjusts_) return;
  adjusts_ = a;
  changed();
}

void Label::setMinimumScaleFactor(double s) {
  // effectiveFont treats both ends of this range, 0 and 1, as no shrinking.
  s = std::clamp(s, 0.0, 1.0);
  if (s == minScale_) return;
  minScale_ = s;
  changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  // The plain text mirrors the attributed string, so text(), the emptiness checks and visibleText
  // agree. There is no equality check, so every call redraws.
  text_ = attributed_ ? attributed_->string() : std::string();
  changed();
}

void Label::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  changed();
}

void Label::setHighlightedTextColor(const Color& c) {
  highlightedColor_ = c;
  changed();
}

void Label::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  changed();
}

namespace {

gfx::TextStyle labelStyle(const Font& font, TextAlignment alignment, LineBreakMode lineBreak, int lines) {
  gfx::TextStyle st;
  st.font = font;
  // Natural is mapped to Left, so the layout engine never receives Natural.
  st.alignment = alignment == TextAlignment::Natural ? TextAlignment::Left : alignment;
  st.lineBreak = lineBreak;
  st.maxLines = lines;
  return st;
}

}  // namespace

std::shared_ptr<const gfx::TextLayout> Label::layoutFor(double width, const Font& font, int lines) const {
  gfx::TextStyle st = labelStyle(font, alignment_, lineBreak_, lines);
  if (attributed_) return gfx::layoutText(*attributed_, st, width);
  return gfx::layoutText(text_, st, width);
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  // A single-line label measures one unwrapped line whatever width is proposed. A proposed width
  // of 0 or less also means unlimited.
  double w = (lines_ != 1 && size.width > 0) ? size.width : gfx::kUnlimited;
  return layoutFor(w, font_, lines_)->size();
}

Font Label::effectiveFont() const {
  double width = bounds().width();
  // Shrinking needs all of these: the flag on, one line, a positive width, a factor strictly
  // between 0 and 1, and some text.
  if (!adjusts_ || lines_ != 1 || width <= 0 || minScale_ <= 0 || minScale_ >= 1 || text_.empty()) return font_;
  double full = layoutFor(gfx::kUnlimited, font_, 1)->size().width;
  if (full <= width) return font_;
  double minSize = font_.pointSize * minScale_;
  // Start near the proportional size and step down by half points until the line fits.
  double size = std::max(minSize, std::floor(font_.pointSize * width / full * 2) / 2);
  while (size > minSize && layoutFor(gfx::kUnlimited, font_.withSize(size), 1)->size().width > width)
    size = std::max(minSize, size - 0.5);
  return font_.withSize(size);
}

Rect Label::textRectForBounds(const Rect& b, int numberOfLines) const {
  if (text_.empty() || b.width() <= 0) return {b.origin, {0, 0}};
  Size s = layoutFor(b.width(), effectiveFont(), numberOfLines)->size();
  // The box keeps the bounds' origin rather than the vertically centred drawing position, and it
  // is capped to the bounds in both directions.
  return {b.x(), b.y(), std::min(s.width, b.width()), std::min(s.height, b.height())};
}

void Label::drawTextInRect(gfx::Painter& p, const Rect& rect) {
  if (text_.empty() || rect.width() <= 0) return;
  auto layout = layoutFor(rect.width(), effectiveFont(), lines_);
  // Example: bounds 44 high and a layout 20 high give y = 12. Taller text gives a negative offset
  // and spills over both edges equally.
  double y = rect.y() + (rect.height() - layout->size().height) / 2;
  Color c = textColor_;
  if (highlighted_ && !highlightedColor_.isClear()) c = highlightedColor_;
  // Disabled wins over highlighted: the colour becomes 0.56 grey, keeping the chosen colour's
  // alpha.
  if (!enabled_) c = Color::white(0.56f, c.a);
  layout->draw(p, {rect.x(), y}, c);
}

void Label::drawRect(gfx::Painter& p, const Rect&) { drawTextInRect(p, bounds()); }

int Label::lineCount() const {
  if (text_.empty()) return 0;
  // With zero width the count uses an unlimited width instead of giving up, unlike drawing and hit
  // testing, which return early.
  return layoutFor(bounds().width() > 0 ? bounds().width() : gfx::kUnlimited, effectiveFont(), lines_)->lineCount();
}

std::optional<std::size_t> Label::characterIndexAt(Point p) const {
  Rect rect = bounds();
  if (text_.empty() || rect.width() <= 0) return std::nullopt;
  auto layout = layoutFor(rect.width(), effectiveFont(), lines_);
  // Uses the same origin as drawTextInRect, so the point is mapped into the layout as drawn.
  Point o{rect.x(), rect.y() + (rect.height() - layout->size().height) / 2};
  double x = p.x - o.x, y = p.y - o.y;
  if (y < 0 || y >= layout->size().height || x < 0) return std::nullopt;
  int index = 0, trailing = 0;
  PangoLayout* pl = layout->pangoLayout();
  // Pango works in units of PANGO_SCALE per point. A false result means the point is not over
  // text, so no index is reported.
  if (!pango_layout_xy_to_index(pl, int(x * PANGO_SCALE), int(y * PANGO_SCALE), &index, &trailing))
    return std::nullopt;
  // Pango gives a byte offset into its own UTF-8 text, and it is converted to the UTF-16 index
  // callers expect.
  return fnd::utf16OffsetFromUtf8(pango_layout_get_text(pl), std::size_t(std::max(0, index)));
}

Size textSize(std::string_view text, const Font& font, Size max, LineBreakMode mode) {
  if (text.empty()) return {0, 0};
  gfx::TextStyle st;
  st.font = font;
  st.lineBreak = mode;
  // A width of 0 or less, or of 1e8 or more (the 1e9 default included), means no wrapping.
  double w = max.width > 0 && max.width < 1e8 ? max.width : gfx::kUnlimited;
  return gfx::measureText(text, st, w);
}

Size textSize(const AttributedString& text, Size max, const Font& baseFont) {
  if (text.empty()) return {0, 0};
  // The style of a default label with numberOfLines 0: the very layout such a label draws.
  gfx::TextStyle st = labelStyle(baseFont, TextAlignment::Natural, LineBreakMode::TruncateTail, 0);
  double w = max.width > 0 && max.width < 1e8 ? max.width : gfx::kUnlimited;
  return gfx::measureText(text, st, w);
}

}  // namespace ui
