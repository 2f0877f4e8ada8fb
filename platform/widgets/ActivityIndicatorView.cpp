/*
 * Draws the busy wheel from the clock rather than from counted ticks. currentStep derives the
 * leading spoke from the time since startAnimating, and a repeating timer at a twelfth of a second
 * only marks the view for redrawing. The timer exists only while the wheel animates inside a
 * window: didMoveToWindow reschedules it, and stopAnimating drops it. drawWheel is static, so
 * other hosts can draw the same wheel at any step.
 */
#include "widgets/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "foundation/RunLoop.h"
#include "render/Painter.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorStyle s) { return s == ActivityIndicatorStyle::WhiteLarge ? 37 : 20; }
Color colorFor(ActivityIndicatorStyle s) {
  return s == ActivityIndicatorStyle::Gray ? Color::hex(0x999999) : Color::white();
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style), color_(colorFor(style)) {
  setUserInteractionEnabled(false);
  // The wheel starts hidden, matching a stopped wheel under the default hidesWhenStopped.
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  color_ = colorFor(style);
  setSize({sideFor(style), sideFor(style)});
  setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const Color& c) {
  color_ = c;
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // Only a stopped wheel changes its visibility here; a turning one stays shown until
  // stopAnimating applies the flag.
  if (!animating_) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  start_ = fnd::Clock::current().now();
  setHidden(false);
  scheduleTick();
  setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  if (timer_) timer_->invalidate(), timer_.reset();
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

int ActivityIndicatorView::currentStep() const {
  if (!animating_) return 0;
  // Elapsed time is clamped at zero in case the clock reads earlier than start_. For example, 1.25
  // s gives floor(15) % 12 = 3.
  double t = std::max(0.0, fnd::Clock::current().now() - start_);
  return int(std::floor(t * kSteps)) % kSteps;
}

void ActivityIndicatorView::scheduleTick() {
  if (timer_) timer_->invalidate(), timer_.reset();
  // Without a window no timer runs; didMoveToWindow calls back here when the view joins a window,
  // and on leaving one this drops the timer.
  if (!animating_ || !window()) return;
  // The timer holds only a weak reference, so it never keeps the view alive; once the view is
  // gone, the next tick invalidates the timer.
  std::weak_ptr<Responder> weak = weak_from_this();
  timer_ = fnd::Timer::scheduled(
      1.0 / kSteps, true,
      [weak](fnd::Timer& t) {
        auto self = std::dynamic_pointer_cast<ActivityIndicatorView>(weak.lock());
        if (!self) return t.invalidate();
        self->setNeedsDisplay();
      },
      fnd::RunLoopMode::Common);
}

void ActivityIndicatorView::didMoveToWindow() {
  if (animating_)
    scheduleTick();
}

Size ActivityIndicatorView::sizeThatFits(Size) const { return {sideFor(style_), sideFor(style_)}; }

void ActivityIndicatorView::drawRect(gfx::Painter& p, const Rect&) {
  drawWheel(p, bounds(), color_, currentStep());
}

void ActivityIndicatorView::drawWheel(gfx::Painter& p, const Rect& box, const Color& color, int step) {
  double side = std::min(box.width(), box.height());
  if (side <= 0) return;
  Point c = box.center();
  // With a 20-point side, the outer radius is 10, the inner radius is 4.8 and the stroke is
  // max(1.5, 1.7) = 1.7.
  double outer = side / 2, inner = side * 0.24;
  double width = std::max(1.5, side * 0.085);
  gfx::StrokeStyle style;
  style.lineWidth = width;
  style.cap = gfx::LineCap::Round;
  for (int i = 0; i < kSteps; ++i) {
    // The brightest spoke leads; the ones behind it fade.
    int behind = ((step - i) % kSteps + kSteps) % kSteps;
    // Alpha falls from 1 at the leading spoke to 0.25 for the spoke eleven behind, and is
    // multiplied into the colour's own alpha.
    float a = float(1.0 - 0.75 * behind / (kSteps - 1));
    // Spoke 0 sits at -π/2, and each following spoke is 30° further on.
    double angle = 2 * std::numbers::pi * i / kSteps - std::numbers::pi / 2;
    double cs = std::cos(angle), sn = std::sin(angle);
    gfx::Path path;
    path.moveTo({c.x + cs * inner, c.y + sn * inner});
    // The stroke ends half a width short of the outer radius, so the round cap stays inside the
    // box.
    path.lineTo({c.x + cs * (outer - width / 2), c.y + sn * (outer - width / 2)});
    p.strokePath(path, color.withAlpha(color.a * a), style);
  }
}

}  // namespace ui
