#pragma once
// Gesture recognisers attached to views (View::addGestureRecognizer).
//
// A touch that begins on a view goes to the recognisers of that view and of its ancestors
// (nearest first), then to the view. The first recogniser to recognise wins: the others fail,
// and when it cancels touches in view (the default) the view gets touchesCancelled and no
// more touches of that sequence. A single-tap recogniser of an ancestor does not take taps
// that land on an enabled control, so buttons inside tappable views keep working.
//
// Discrete gestures (tap, swipe) call their actions once, in state Ended; continuous ones
// (pan, long press) in Began, Changed and Ended (or Cancelled). Targets are held weakly,
// like control targets (see Control.h).
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Responder.h"

namespace fnd {
class Timer;
}

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return false;
  }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer();
  explicit GestureRecognizer(Action action);
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // Targets: a responder by raw pointer (weak through its lifetime token), or any object by
  // shared/weak pointer. The action may take no argument or a pointer to a recogniser type.
  template <class T, class M>
  void addTarget(T* target, M action) {
    static_assert(std::is_base_of_v<Responder, T>, "raw-pointer targets must be responders");
    addEntry(target->lifetimeToken(), target, bind(target, action));
  }
  template <class T, class M>
  void addTarget(const std::shared_ptr<T>& target, M action) {
    addEntry(std::weak_ptr<const void>(target), target.get(), bind(target.get(), action));
  }
  template <class T, class M>
  void addTarget(const std::weak_ptr<T>& target, M action) {
    addTarget(target.lock(), action);
  }
  void addAction(Action action);
  // Removes the actions of `target` (null: all).
  void removeTarget(const void* target);

  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
  View* view() const { return view_; }
  std::weak_ptr<GestureRecognizerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
  // This recogniser waits until `other` has failed before it recognises (and fails when the
  // other recognises). Both must be held by shared_ptr.
  void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

  // Where the gesture is (the touch, or where it ended) in `view`'s coordinates (null: window).
  Point locationInView(const View* view) const;
  int numberOfTouches() const { return touchDown_ ? 1 : 0; }

  // Touch routing (called by the application's dispatcher).
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);
  // Back to Possible, after a sequence ended or the gesture failed.
  virtual void reset();
  // Whether this recogniser lets a touch on `hitView` through to it (see the header comment).
  virtual bool shouldReceiveTouchOn(const View* hitView) const;
  bool isWaitingForOther() const;

 protected:
  // Moves to a new state; calls the actions for Began, Changed, Ended and Cancelled.
  void setState(GestureState s);
  bool delegateAllowsBegin();
  Point lastScreenLocation_;
  bool touchDown_ = false;
  bool inPlay_ = false;  // has seen a touch since the last reset

 private:
  friend class View;
  friend class Application;
  struct Entry {
    std::weak_ptr<const void> alive;
    const void* target;
    Action fn;
  };
  template <class T, class M>
  static Action bind(T* t, M action) {
    if constexpr (std::is_invocable_v<M, T*>) {
      return [t, action](GestureRecognizer&) { (t->*action)(); };
    } else {
      using Arg = typename ArgOf<M>::type;
      return [t, action](GestureRecognizer& g) { (t->*action)(dynamic_cast<Arg>(&g)); };
    }
  }
  template <class M>
  struct ArgOf;
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A)> {
    using type = A;
  };
  template <class C, class R, class A>
  struct ArgOf<R (C::*)(A) const> {
    using type = A;
  };
  void addEntry(std::weak_ptr<const void> alive, const void* target, Action fn);
  void fire();

  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouches_ = true;
  View* view_ = nullptr;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::weak_ptr<GestureRecognizer> mustFail_;
  std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
  GestureState pending_ = GestureState::Possible;  // recognition held back by requireToFail
  std::vector<Entry> entries_;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~TapGestureRecognizer() override;
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = n < 1 ? 1 : n; }
  int numberOfTouchesRequired() const { return 1; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void reset() override;
  bool shouldReceiveTouchOn(const View* hitView) const override;

  static constexpr double kAllowableMovement = 10;  // points
  static constexpr double kMultiTapInterval = 0.35;  // seconds between taps

 private:
  void fail();
  int taps_ = 1;
  int count_ = 0;
  Point start_;
  std::shared_ptr<fnd::Timer> timer_;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;

  static constexpr double kMinimumDistance = 50;  // points along the direction

 private:
  bool check(const Touch& touch, bool ended);
  unsigned direction_ = SwipeRight;
  Point start_;
  double startTime_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  // Movement since the gesture began, in `view`'s coordinate directions (null: window).
  Point translationInView(const View* view) const;
  void setTranslation(Point t, const View* view);
  // Points per second, over at least the last kVelocitySpan seconds of moves (or since the
  // touch began), so that moves that arrive together do not read as a jump.
  Point velocityInView(const View* view) const;

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void reset() override;

  static constexpr double kHysteresis = 10;  // points before a pan begins
  static constexpr double kVelocitySpan = 0.02;

 private:
  struct Sample {
    Point location;
    double time = 0;
  };
  Point toViewDelta(Point screenDelta, const View* view) const;
  Point start_;
  Point velocity_;
  // From the newest one at least kVelocitySpan older than the last move.
  std::vector<Sample> samples_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~LongPressGestureRecognizer() override;
  double minimumPressDuration() const { return minDuration_; }
  void setMinimumPressDuration(double d) { minDuration_ = d; }
  double allowableMovement() const { return allowable_; }
  void setAllowableMovement(double m) { allowable_ = m; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void reset() override;

 private:
  double minDuration_ = 0.5;
  double allowable_ = 10;
  Point start_;
  std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
