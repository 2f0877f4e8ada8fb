/*
 * Keeps an on/off control at a fixed 51 × 31 points. The thumb is a plain subview that moves
 * between two frames, and the track is painted in drawRect. setOn changes the state, repaints the
 * track and moves the thumb, with or without animation. layoutSubviews forces the size back and
 * snaps the thumb only when no animation runs. A touch that ends on or near the control toggles it
 * and sends ValueChanged.
 */
#include "ui/Switch.h"

#include "render/Painter.h"
#include "ui/Animation.h"

namespace ui {

Switch::Switch() : Switch(Rect{0, 0, kWidth, kHeight}) {}

Switch::Switch(const Rect& frame) : Control(Rect{frame.x(), frame.y(), kWidth, kHeight}) {
  thumb_ = std::make_shared<View>(thumbFrame(false));
  thumb_->setUserInteractionEnabled(false);
  thumb_->setBackgroundColor(thumbTint_);
  thumb_->setCornerRadius((kHeight - 4) / 2);
  thumb_->setBorderWidth(0.5);
  thumb_->setBorderColor(Color::white(0, 0.12f));
  addSubview(thumb_);
}

Switch::~Switch() = default;

// The thumb is a square of 27 points (the height less 4), inset 2 points: its x is 2 when off and
// 51 − 2 − 27 = 22 when on.
Rect Switch::thumbFrame(bool on) const {
  double d = kHeight - 4;
  return {on ? kWidth - 2 - d : 2, 2, d, d};
}

void Switch::setOn(bool on, bool animated) {
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
  Rect f = thumbFrame(on);
  if (animated)
    animate(kAnimationDuration, [&] { thumb_->setFrame(f); });
  else
    performWithoutAnimation([&] { thumb_->setFrame(f); });
}

void Switch::setOnTintColor(const Color& c) {
  onTint_ = c;
  setNeedsDisplay();
}

void Switch::setOffTintColor(const Color& c) {
  offTint_ = c;
  setNeedsDisplay();
}

void Switch::setThumbTintColor(const Color& c) {
  thumbTint_ = c;
  thumb_->setBackgroundColor(c);
}

void Switch::keepSize() {
  // The phone's switch keeps its own size.
  Rect f = frame();
  if (f.width() != kWidth || f.height() != kHeight) setFrame({f.x(), f.y(), kWidth, kHeight});
}

void Switch::layoutSubviews() {
  keepSize();
  // Skipping this while an animation runs keeps a relayout from jumping the thumb straight to its
  // end.
  if (!thumb_->hasAnimations()) thumb_->setFrame(thumbFrame(on_));
}

void Switch::drawRect(gfx::Painter& p, const Rect&) {
  Rect track{0.5, 0.5, kWidth - 1, kHeight - 1};
  double r = track.height() / 2;
  if (on_) {
    p.fillRoundedRect(track, r, onTint_);
  } else {
    p.fillRoundedRect(track, r, Color::white());
    p.strokeRoundedRect(track, r, offTint_, 1.5);
  }
  if (!isEnabled()) p.fillRoundedRect(track, r, Color::white(1, 0.5f));
}

void Switch::touchesEnded(const TouchSet& touches) {
  const Touch* t = anyTouch(touches);
  bool inside = t && isEnabled() && bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(t->locationIn(this));
  // The strong reference keeps the switch alive while the ValueChanged handlers run, even if one
  // of them lets it go.
  auto self = weak_from_this().lock();
  if (inside) {
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEvents::ValueChanged);
  }
  Control::touchesEnded(touches);
}

}  // namespace ui
