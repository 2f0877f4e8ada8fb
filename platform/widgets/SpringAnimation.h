#pragma once
// SpringAnimation: a view's frame or centre carried to a new value by a damped spring, set up
// the way the phone's spring library is: speed and bounciness on a 0…20 scale, an optional
// start value and a delay before it starts.
//
// Built on ui::animateWithSpring: the model takes the end value at once, the view's
// presentation follows the spring on the fnd::Clock (a bouncy spring overshoots the end value
// and swings back; bounciness 0 never passes it), and the completion runs once, when the
// spring has settled (delay + settleDuration() from the start). Before the delay is over the
// view shows the start value. A new spring or plain animation of the same property takes over
// from what is shown at that moment.
//
//   ui::SpringAnimation spring;
//   spring.speed = 10;
//   spring.bounciness = 10;
//   spring.delay = 0.1 * i;
//   spring.animateFrame(*button, {x, H - 210, 60, 60}, Rect{x, H + 60, 60, 60});
#include <functional>
#include <optional>

#include "ui/Animation.h"
#include "ui/Geometry.h"

namespace ui {

class View;

struct SpringAnimation {
  static constexpr double kDefaultSpeed = 12;
  static constexpr double kDefaultBounciness = 4;
  static constexpr double kMaxSetting = 20;

  double speed = kDefaultSpeed;            // 0…20: how fast it swings
  double bounciness = kDefaultBounciness;  // 0…20: 0 comes to rest without passing the end
  double delay = 0;                        // seconds from now before it starts
  AnimationCompletion completion;          // once, when settled

  // Damping ratio of the spring (1: no overshoot) and the time it takes to come within 0.1 %
  // of the distance, from the settings.
  double dampingRatio() const;
  double settleDuration() const;

  // `from`, when given, is shown at once (without animation) and the spring starts there;
  // otherwise it starts from what the view shows now.
  void animateFrame(View& view, const Rect& to, std::optional<Rect> from = std::nullopt) const;
  void animateCenter(View& view, Point to, std::optional<Point> from = std::nullopt) const;
};

}  // namespace ui
