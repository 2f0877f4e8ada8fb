/*
 * Runs a shared recognizer state machine and four kinds of gesture on it: tap, swipe, pan and long
 * press. Each subclass touch handler calls the base one first, which records the last screen
 * location and whether a finger is down, then decides the state through setState. setState can
 * hold a recognition back until a recognizer this one requires to fail has settled, consults the
 * delegate, fires the actions on Began, Changed, Ended and Cancelled, settles dependents waiting
 * on it and then notifies gestureRecognizerChangedState. Multi-tap and long-press timeouts run on
 * timers given only a weak pointer to the recognizer.
 */
#include "ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

// Called at the end of setState whenever a recognizer recognises or fails.
void gestureRecognizerChangedState(GestureRecognizer& g);  // Application.cpp

namespace {

// Schedules fn on the recognizer after `seconds` in the Common run-loop mode, holding only a weak
// pointer to it.
std::shared_ptr<fnd::Timer> after(double seconds, std::weak_ptr<GestureRecognizer> weak,
                                  std::function<void(GestureRecognizer&)> fn) {
  return fnd::Timer::scheduled(
      seconds, false,
      fnd::weakly(std::move(weak), [fn = std::move(fn)](const auto& g, fnd::Timer&) { fn(*g); }),
      fnd::RunLoopMode::Common);
}

}  // namespace

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::GestureRecognizer(Action action) { addAction(std::move(action)); }

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addEntry(std::weak_ptr<const void> alive, const void* target, Action fn) {
  entries_.push_back({std::move(alive), target, std::move(fn)});
}

void GestureRecognizer::addAction(Action action) {
  // A null action is dropped; target-less entries are fired without any liveness check.
  if (action) entries_.push_back({{}, nullptr, std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
  // A null target erases every entry, plain actions included.
  std::erase_if(entries_, [target](const Entry& e) { return !target || e.target == target; });
}

void GestureRecognizer::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!e) {
    // A gesture in progress is first reported to the actions as Cancelled, then reset back to
    // Possible.
    if (state_ == GestureState::Began || state_ == GestureState::Changed) setState(GestureState::Cancelled);
    reset();
  }
}

Point GestureRecognizer::locationInView(const View* v) const {
  // With no view given, the point is in the window of the attached view, or in screen coordinates
  // when there is none.
  if (v) return v->convertFromScreen(lastScreenLocation_);
  if (view_)
    if (Window* w = view_->window()) return w->convertFromScreen(lastScreenLocation_);
  return lastScreenLocation_;
}

void GestureRecognizer::touchesBegan(const Touch& t) {
  touchDown_ = true;
  // inPlay_ marks a recognizer that has seen a touch since its last reset; only such a recognizer
  // can make a dependent wait.
  inPlay_ = true;
  lastScreenLocation_ = t.screenLocation;
}

void GestureRecognizer::touchesMoved(const Touch& t) { lastScreenLocation_ = t.screenLocation; }

void GestureRecognizer::touchesEnded(const Touch& t) {
  lastScreenLocation_ = t.screenLocation;
  touchDown_ = false;
}

void GestureRecognizer::touchesCancelled(const Touch& t) {
  lastScreenLocation_ = t.screenLocation;
  touchDown_ = false;
}

void GestureRecognizer::reset() {
  state_ = GestureState::Possible;
  touchDown_ = false;
  inPlay_ = false;
  pending_ = GestureState::Possible;
}

bool GestureRecognizer::shouldReceiveTouchOn(const View*) const { return true; }

bool GestureRecognizer::delegateAllowsBegin() {
  if (auto d = delegate_.lock()) return d->gestureRecognizerShouldBegin(*this);
  return true;
}

bool GestureRecognizer::isWaitingForOther() const { return pending_ != GestureState::Possible; }

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
  mustFail_ = other;
  // The dependent is recorded weakly via weak_from_this, so this recognizer must be owned by a
  // shared_ptr for it to be told.
  if (other) other->dependents_.push_back(weak_from_this());
}

void GestureRecognizer::setState(GestureState s) {
  // Held so that an action that drops the last owner does not destroy the recognizer mid-call.
  auto keep = weak_from_this().lock();
  // Recognising means leaving Possible for Ended (a discrete gesture) or Began (a continuous one).
  bool recognizing = (s == GestureState::Ended || s == GestureState::Began) && state_ == GestureState::Possible;
  if (recognizing) {
    auto other = mustFail_.lock();
    // Waits only on a recognizer that is touched and undecided; state_ stays Possible while
    // pending_ holds the wanted state.
    if (other && other->inPlay_ && other->state_ == GestureState::Possible) {
      pending_ = s;  // decided when the other one fails or recognises
      return;
    }
    // A delegate refusal becomes a failure, which also releases dependents waiting on this one.
    if (!delegateAllowsBegin()) s = GestureState::Failed;
  }
  state_ = s;
  if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended ||
      s == GestureState::Cancelled)
    fire();
  if (recognizing || s == GestureState::Failed) {
    bool recognized = s != GestureState::Failed;
    // Trace: a single tap S requires a double tap D to fail. S's first tap ends, D is in play, so
    // S holds Ended in pending_. D's timer fails D, this loop calls S.setState(Ended), D is now
    // Failed so S no longer waits, and S's actions fire.
    for (auto& w : dependents_) {
      auto dep = w.lock();
      if (!dep || dep->pending_ == GestureState::Possible) continue;
      GestureState p = dep->pending_;
      dep->pending_ = GestureState::Possible;
      if (recognized) {
        dep->state_ = GestureState::Failed;
        // A dependent whose finger is already up is reset here, since its own touch handlers will
        // not run again.
        if (!dep->touchDown_) dep->reset();
      } else {
        dep->setState(p);
        if (!dep->touchDown_ && (p == GestureState::Ended)) dep->reset();
      }
    }
    std::erase_if(dependents_, [](auto& w) { return w.expired(); });
  }
  if (recognizing || s == GestureState::Failed) gestureRecognizerChangedState(*this);
}

void GestureRecognizer::fire() {
  // Iterates a copy so an action may add or remove entries while firing.
  auto entries = entries_;
  for (auto& e : entries) {
    std::shared_ptr<const void> alive;
    if (e.target) {
      // The target stays alive for the call; actions of a target that is gone are skipped.
      alive = e.alive.lock();
      if (!alive) continue;
    }
    e.fn(*this);
  }
}

// ---- tap ----

TapGestureRecognizer::~TapGestureRecognizer() {
  if (timer_) timer_->invalidate();
}

void TapGestureRecognizer::touchesBegan(const Touch& t) {
  GestureRecognizer::touchesBegan(t);
  // Any new touch ends a pending multi-tap timeout.
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (state() != GestureState::Possible) return;
  // Taps after the first must land within kAllowableMovement of the first tap's touch-down point.
  if (count_ == 0)
    start_ = t.screenLocation;
  else if (t.screenLocation.distanceTo(start_) > kAllowableMovement)
    fail();
}

void TapGestureRecognizer::touchesMoved(const Touch& t) {
  GestureRecognizer::touchesMoved(t);
  if (state() == GestureState::Possible && t.screenLocation.distanceTo(start_) > kAllowableMovement) fail();
}

void TapGestureRecognizer::touchesEnded(const Touch& t) {
  GestureRecognizer::touchesEnded(t);
  // A tap whose recognition is held for another recognizer counts no further taps.
  if (state() != GestureState::Possible || isWaitingForOther()) return;
  // With taps_ 2: the first lift makes count_ 1 and starts the timeout; a second lift before it
  // ends makes 2 and recognises; otherwise the timeout fails.
  if (++count_ >= taps_) {
    setState(GestureState::Ended);
    return;
  }
  timer_ = after(kMultiTapInterval, weak_from_this(), [](GestureRecognizer& g) {
    static_cast<TapGestureRecognizer&>(g).fail();
  });
}

void TapGestureRecognizer::touchesCancelled(const Touch& t) {
  GestureRecognizer::touchesCancelled(t);
  fail();
}

void TapGestureRecognizer::fail() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (state() == GestureState::Possible) setState(GestureState::Failed);
  // With a finger still down, the Failed state is kept.
  if (!touchDown_) reset();
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  count_ = 0;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

bool TapGestureRecognizer::shouldReceiveTouchOn(const View* hit) const {
  // A single-tap recognizer leaves touches on an enabled Control between the hit view and its own
  // view to that control; multi-tap recognizers take all touches.
  if (taps_ != 1) return true;
  for (const View* v = hit; v && v != view(); v = v->superview())
    if (auto* c = dynamic_cast<const Control*>(v); c && c->isEnabled()) return false;
  return true;
}

// ---- swipe ----

void SwipeGestureRecognizer::touchesBegan(const Touch& t) {
  GestureRecognizer::touchesBegan(t);
  start_ = t.screenLocation;
  startTime_ = t.timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const Touch& t) {
  GestureRecognizer::touchesMoved(t);
  if (state() == GestureState::Possible) check(t, false);
}

void SwipeGestureRecognizer::touchesEnded(const Touch& t) {
  GestureRecognizer::touchesEnded(t);
  if (state() == GestureState::Possible && !check(t, true)) setState(GestureState::Failed);
}

bool SwipeGestureRecognizer::check(const Touch& t, bool ended) {
  // A swipe must happen within one second of touch down; while moving it fails here, on lift it
  // returns false so touchesEnded fails it.
  if (t.timestamp - startTime_ > 1.0) {
    if (ended) return false;
    setState(GestureState::Failed);
    return false;
  }
  double dx = t.screenLocation.x - start_.x, dy = t.screenLocation.y - start_.y;
  struct Dir {
    unsigned bit;
    double along, across;
  } dirs[] = {{SwipeRight, dx, dy}, {SwipeLeft, -dx, dy}, {SwipeDown, dy, dx}, {SwipeUp, -dy, dx}};
  for (auto& d : dirs) {
    if (!(direction_ & d.bit)) continue;
    // Each direction checks distance along its axis and drift across it: dx 80, dy 30 passes
    // SwipeRight when 80 reaches kMinimumDistance, since 30 is within 40.
    if (d.along >= kMinimumDistance && std::abs(d.across) <= d.along * 0.5) {
      setState(GestureState::Ended);
      return true;
    }
  }
  return false;
}

// ---- pan ----

void PanGestureRecognizer::touchesBegan(const Touch& t) {
  GestureRecognizer::touchesBegan(t);
  start_ = t.screenLocation;
  // Velocity history restarts at the touch-down point.
  samples_.assign(1, {t.screenLocation, t.timestamp});
  velocity_ = {};
}

void PanGestureRecognizer::touchesMoved(const Touch& t) {
  GestureRecognizer::touchesMoved(t);
  // Moves a host hands over in one batch come microseconds apart: measured over those alone, a
  // few points would be a flick of thousands of points a second.
  samples_.push_back({t.screenLocation, t.timestamp});
  auto stillOldEnough = [&](const Sample& s) { return s.time <= t.timestamp - kVelocitySpan; };
  while (samples_.size() > 2 && stillOldEnough(samples_[1])) samples_.erase(samples_.begin());
  const Sample& from = samples_.front();
  // A zero time gap keeps the previous velocity.
  if (const double dt = t.timestamp - from.time; dt > 0) velocity_ = (t.screenLocation - from.location) * (1.0 / dt);
  if (state() == GestureState::Possible) {
    // The pan begins once the finger is kHysteresis from start_; setState may still hold that back
    // for another recognizer.
    if (t.screenLocation.distanceTo(start_) >= kHysteresis) setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const Touch& t) {
  GestureRecognizer::touchesEnded(t);
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const Touch& t) {
  GestureRecognizer::touchesCancelled(t);
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Cancelled);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  velocity_ = {};
  samples_.clear();
}

Point PanGestureRecognizer::toViewDelta(Point d, const View* v) const {
  if (!v) return d;
  // Subtracting the converted origin removes the view's position, leaving only its other
  // transform: a view that is merely offset leaves the delta unchanged.
  return v->convertFromScreen(d) - v->convertFromScreen({0, 0});
}

Point PanGestureRecognizer::translationInView(const View* v) const {
  return toViewDelta(lastScreenLocation_ - start_, v);
}

void PanGestureRecognizer::setTranslation(Point t, const View* v) {
  Point screen = v ? v->convertToScreen(t) - v->convertToScreen({0, 0}) : t;
  // Moves start_ so translationInView(v) now returns t; setTranslation({0, 0}) makes later
  // translations count from the current point.
  start_ = lastScreenLocation_ - screen;
}

Point PanGestureRecognizer::velocityInView(const View* v) const { return toViewDelta(velocity_, v); }

// ---- long press ----

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
  if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchesBegan(const Touch& t) {
  GestureRecognizer::touchesBegan(t);
  start_ = t.screenLocation;
  if (timer_) timer_->invalidate();
  // Begins after minDuration_ only if still Possible with the finger down; an earlier lift or
  // large move cancels the timer.
  timer_ = after(minDuration_, weak_from_this(), [](GestureRecognizer& g) {
    auto& lp = static_cast<LongPressGestureRecognizer&>(g);
    lp.timer_.reset();
    if (lp.state() == GestureState::Possible && lp.touchDown_) lp.setState(GestureState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const Touch& t) {
  GestureRecognizer::touchesMoved(t);
  if (state() == GestureState::Possible) {
    // Moving beyond allowable_ before the timer fires fails; after Began, moves report Changed.
    if (t.screenLocation.distanceTo(start_) > allowable_) {
      if (timer_) timer_->invalidate(), timer_.reset();
      setState(GestureState::Failed);
    }
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const Touch& t) {
  GestureRecognizer::touchesEnded(t);
  // The timer is stopped first, so a lift before minDuration_ leaves the state Possible and turns
  // it into Failed.
  if (timer_) timer_->invalidate(), timer_.reset();
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const Touch& t) {
  GestureRecognizer::touchesCancelled(t);
  if (timer_) timer_->invalidate(), timer_.reset();
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Cancelled);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  if (timer_) timer_->invalidate(), timer_.reset();
}

}  // namespace ui
