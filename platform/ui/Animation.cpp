/*
 * Keeps a stack of timings for the animation blocks that are open now, so that property changes
 * made inside a block can read the innermost timing through currentAnimationTiming. Each block
 * runs at once: run pushes a timing whose begin is now + delay, calls the block, pops the timing,
 * and if a completion was given schedules it on the run loop for delay + duration while counting
 * it as pending. Easing values come from cubic Bézier curves or a normalised spring. A global
 * latest end time tracks what is still moving, and a process reset clears it.
 */
#include "ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"

namespace ui {

namespace {

// A disabled frame is pushed by performWithoutAnimation so that changes nested inside it get no
// timing.
struct Frame {
  AnimationTiming timing;
  bool disabled = false;
};

std::vector<Frame>& stack() {
  static std::vector<Frame> s;
  return s;
}

// Starts far in the past so animationsRunning is false until an animation is noted.
double g_lastEnd = -1e300;
// Completions scheduled and not yet run: a transition ends in its completion.
int g_completionsPending = 0;

// Cubic Bézier easing from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
double bezier(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the Bézier curve at parameter t, with its end points fixed at 0 and 1.
  auto coord = [](double p1, double p2, double t) {
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // Derivative of coord with respect to t, used for the Newton steps.
  auto slope = [](double p1, double p2, double t) {
    double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
  };
  // Newton's method solves x(t) = x, starting from t = x, for at most 8 steps; the clamp keeps t
  // inside [0, 1].
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double err = coord(x1, x2, t) - x;
    if (std::abs(err) < 1e-7) break;
    double d = slope(x1, x2, t);
    if (std::abs(d) < 1e-9) break;
    t = std::clamp(t - err / d, 0.0, 1.0);
  }
  // Bisection polish when Newton stalled.
  double lo = 0, hi = 1;
  // The first pass moves lo or hi to Newton's t and each later pass halves the interval, for at
  // most 30 steps.
  for (int i = 0; i < 30 && std::abs(coord(x1, x2, t) - x) > 1e-6; ++i) {
    if (coord(x1, x2, t) < x)
      lo = t;
    else
      hi = t;
    t = (lo + hi) / 2;
  }
  // For EaseInOut at x = 0.5 the curve is symmetric, so t = 0.5 and this returns 0.5.
  return coord(y1, y2, t);
}

// Damped spring from 0 to 1 over the normalised time s; w is chosen so the envelope e^(−z·w·s)
// falls to 1/1000 at s = 1.
double spring(double s, double damping, double velocity) {
  // A damping of 0 becomes 0.05 and a damping of 2 becomes 1.
  double z = std::clamp(damping, 0.05, 1.0);
  // Settles to within 0.1 % of the distance by the end of the duration.
  double w = std::log(1000.0) / z;
  // Near-critical damping uses the critically damped form, which avoids dividing by wd when it is
  // close to 0.
  if (z >= 0.999) return 1 - std::exp(-w * s) * (1 + (w - velocity) * s);
  double wd = w * std::sqrt(1 - z * z);
  // b makes the slope at s = 0 equal velocity, because z·w − b·wd = velocity.
  double b = (z * w - velocity) / wd;
  return 1 - std::exp(-z * w * s) * (std::cos(wd * s) + b * std::sin(wd * s));
}

// Bits 16 to 19 select the curve; for example AnimationCurveLinear (3 << 16) gives 3, and 0 or an
// unknown value gives EaseInOut.
AnimationCurve curveFromOptions(unsigned options) {
  switch ((options >> 16) & 0xF) {
    case 1: return AnimationCurve::EaseIn;
    case 2: return AnimationCurve::EaseOut;
    case 3: return AnimationCurve::Linear;
    default: return AnimationCurve::EaseInOut;
  }
}

// A negative delay counts as 0 and a negative duration is raised to 0. The block runs
// synchronously while its frame is on top of the stack.
void run(AnimationTiming timing, double delay, const std::function<void()>& animations,
         AnimationCompletion completion) {
  double now = fnd::Clock::current().now();
  timing.begin = now + std::max(0.0, delay);
  timing.duration = std::max(0.0, timing.duration);
  stack().push_back({timing, false});
  if (animations) animations();
  stack().pop_back();
  if (completion) {
    ++g_completionsPending;
    fnd::dispatchAfter(std::max(0.0, delay) + timing.duration, [completion = std::move(completion)] {
      --g_completionsPending;
      completion(true);
    });
  }
}

}  // namespace

// Clamping t means a spring can only overshoot strictly between the start and the end.
double animationCurveValue(AnimationCurve curve, double t, double damping, double velocity) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
    case AnimationCurve::Spring: return spring(t, damping, velocity);
  }
  return t;
}

double AnimationTiming::progress(double now) const {
  if (now <= begin) return 0;
  // A zero duration jumps straight to 1 as soon as now passes begin.
  if (duration <= 0 || now >= end()) return 1;
  // The velocity is scaled to normalised time; for example 2 distances/s over 0.5 s becomes 1.
  return animationCurveValue(curve, (now - begin) / duration, damping, velocity * duration);
}

void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
             AnimationCompletion completion) {
  AnimationTiming t;
  t.duration = duration;
  t.curve = curveFromOptions(options);
  t.options = options;
  run(t, delay, animations, std::move(completion));
}

void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion) {
  animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                       unsigned options, const std::function<void()>& animations,
                       AnimationCompletion completion) {
  AnimationTiming t;
  t.duration = duration;
  t.curve = AnimationCurve::Spring;
  t.damping = dampingRatio;
  t.velocity = initialVelocity;
  t.options = options;
  run(t, delay, animations, std::move(completion));
}

void performWithoutAnimation(const std::function<void()>& changes) {
  // The popped frame brings back any outer animation frame that was open.
  stack().push_back({{}, true});
  if (changes) changes();
  stack().pop_back();
}

const AnimationTiming* currentAnimationTiming() {
  auto& s = stack();
  // A timing with no length (end ≤ begin) also gives null, so zero-duration animations act as
  // plain property sets.
  if (s.empty() || s.back().disabled || s.back().timing.end() <= s.back().timing.begin) return nullptr;
  return &s.back().timing;
}

// Only ever raises the stored end time, never lowers it.
void noteAnimation(const AnimationTiming& timing) { g_lastEnd = std::max(g_lastEnd, timing.end()); }

bool animationsRunning(double now) { return now < g_lastEnd; }

double lastAnimationEnd() { return g_lastEnd; }

bool animationCompletionsPending() { return g_completionsPending > 0; }

}  // namespace ui

namespace ui {
namespace {
// No animation of an earlier run is still playing.
const bool animationResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::UI, [] {
  g_lastEnd = -1e300;
  g_completionsPending = 0;
});
}  // namespace
}  // namespace ui
