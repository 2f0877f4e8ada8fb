#include "widgets/SpringAnimation.h"

#include <algorithm>
#include <cmath>

#include "ui/View.h"

namespace ui {

namespace {

double setting(double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, SpringAnimation::kMaxSetting); }

// Natural frequency in radians per second: speed 0 still moves, speed 20 snaps.
double naturalFrequency(double speed) { return 6 + setting(speed); }

}  // namespace

double SpringAnimation::dampingRatio() const {
  // 0 → critically damped; the default 4 overshoots by about 5 %; 20 by about 40 %.
  return 1 / (1 + 0.12 * setting(bounciness));
}

double SpringAnimation::settleDuration() const {
  // The envelope e^(−ζωt) falls to 0.1 % at t = ln(1000) / (ζω), which is how far
  // animateWithSpring stretches its curve.
  return std::log(1000.0) / (dampingRatio() * naturalFrequency(speed));
}

void SpringAnimation::animateFrame(View& view, const Rect& to, std::optional<Rect> from) const {
  if (from) performWithoutAnimation([&] { view.setFrame(*from); });
  animateWithSpring(settleDuration(), std::max(0.0, delay), dampingRatio(), 0, AnimationOptionNone,
                    [&] { view.setFrame(to); }, completion);
}

void SpringAnimation::animateCenter(View& view, Point to, std::optional<Point> from) const {
  if (from) performWithoutAnimation([&] { view.setCenter(*from); });
  animateWithSpring(settleDuration(), std::max(0.0, delay), dampingRatio(), 0, AnimationOptionNone,
                    [&] { view.setCenter(to); }, completion);
}

}  // namespace ui
