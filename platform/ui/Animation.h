#pragma once
// View animations. The animations block runs at once and every view property it changes takes
// its new model value immediately; for center, bounds (so frame), alpha, transform and
// background colour the view also records (from, to, start, duration, curve) so the window
// host can show the values in between. The completion runs after delay + duration on the
// fnd::Clock (a manual clock in tests: RunLoop::main().runFor(t) fires it), always with
// finished = true. A property set without an animation drops that property's running
// animation.
#include <functional>

namespace ui {

enum AnimationOptions : unsigned {
  AnimationOptionNone = 0,
  AnimationAllowUserInteraction = 1u << 1,
  AnimationBeginFromCurrentState = 1u << 2,
  AnimationCurveEaseInOut = 0u << 16,
  AnimationCurveEaseIn = 1u << 16,
  AnimationCurveEaseOut = 2u << 16,
  AnimationCurveLinear = 3u << 16,
};

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear, Spring };

struct AnimationTiming {
  double begin = 0;     // clock time the change starts to show
  double duration = 0;  // seconds
  AnimationCurve curve = AnimationCurve::EaseInOut;
  double damping = 1;   // spring: damping ratio (0…1]
  double velocity = 0;  // spring: initial velocity, in whole distances per second
  unsigned options = 0;

  double end() const { return begin + duration; }
  // Fraction of the way from the start value to the end value at `now` (0 before begin, 1 at
  // and after the end; a spring may overshoot in between).
  double progress(double now) const;
};

using AnimationCompletion = std::function<void(bool finished)>;

void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
             AnimationCompletion completion = {});
void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion = {});
// dampingRatio 1: no overshoot; smaller values bounce. initialVelocity: in whole distances per
// second.
void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                       unsigned options, const std::function<void()>& animations,
                       AnimationCompletion completion = {});
// Runs the changes with no animation even inside an animations block.
void performWithoutAnimation(const std::function<void()>& changes);

// The timing a property change made now belongs to; null outside an animations block.
const AnimationTiming* currentAnimationTiming();
// Registers an animation shown until timing.end() (views do this themselves; layers and
// widgets that animate their own values call it so the host keeps redrawing).
void noteAnimation(const AnimationTiming& timing);
// Whether something animated is still moving at `now`, and when the last one ends.
bool animationsRunning(double now);
double lastAnimationEnd();
// Whether a completion is still to run (a navigation or presentation ends in one).
bool animationCompletionsPending();

// Value of a curve at fraction t of the duration (0…1).
double animationCurveValue(AnimationCurve curve, double t, double damping = 1, double velocity = 0);

}  // namespace ui
