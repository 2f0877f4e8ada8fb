/*
 * Draws one whole number that, when set with animation, counts from the number on screen to the
 * new one, and keeps no per-frame state. setValue stores the start number and an ease-out timing.
 * Each draw or visibleText call then works out the number to show from the clock. The style
 * setters only store a value and ask for a redraw.
 */
#include "widgets/RollingNumberView.h"

#include <cmath>

#include "foundation/RunLoop.h"
#include "render/Painter.h"
#include "render/TextLayout.h"

namespace ui {

namespace {

double clockNow() { return fnd::Clock::current().now(); }

}  // namespace

// Its drawing follows the clock while rolling, so nothing drawn is kept.
RollingNumberView::RollingNumberView() {
  setUserInteractionEnabled(false);
  setRetainsContent(false);
}

RollingNumberView::RollingNumberView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setRetainsContent(false);
}

void RollingNumberView::setValue(std::int64_t value, bool animated) {
  double now = clockNow();
  // Starting from the number shown now lets a value set mid-roll continue from the current digits
  // instead of jumping.
  std::int64_t shown = displayedValue(now);
  value_ = value;
  // A roll starts only when asked for, with a positive duration and a change to show.
  rolling_ = animated && duration_ > 0 && shown != value;
  if (rolling_) {
    from_ = shown;
    timing_ = {};
    timing_.begin = now;
    timing_.duration = duration_;
    timing_.curve = AnimationCurve::EaseOut;
    noteContentAnimation(timing_);  // the window host keeps drawing it until the roll ends
  }
  setNeedsDisplay();
}

// Non-finite or non-positive durations become 0, so later animated setValue calls show the new
// number at once.
void RollingNumberView::setDuration(double seconds) { duration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

std::int64_t RollingNumberView::displayedValue(double now) const {
  if (!isRolling(now)) return value_;
  double k = timing_.progress(now);
  // Example: rolling from 10 to 110 at progress 0.5 gives 10 + round(100 × 0.5) = 60.
  return from_ + std::int64_t(std::llround(double(value_ - from_) * k));
}

std::string RollingNumberView::visibleText() const { return std::to_string(displayedValue(clockNow())); }

void RollingNumberView::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void RollingNumberView::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void RollingNumberView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

Size RollingNumberView::sizeThatFits(Size) const {
  gfx::TextStyle style;
  style.font = font_;
  // Measured from the final value, so the size does not change during a roll.
  return gfx::measureText(std::to_string(value_), style);
}

void RollingNumberView::drawRect(gfx::Painter& painter, const Rect&) {
  gfx::TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  style.maxLines = 1;
  std::string text = std::to_string(displayedValue(clockNow()));
  Size size = gfx::measureText(text, style, bounds().width());
  Rect box = bounds();
  double y = box.y() + (box.height() - size.height) / 2;
  painter.drawText(text, style, textColor_, {box.x(), y, box.width(), size.height});
}

}  // namespace ui
