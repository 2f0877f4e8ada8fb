#pragma once
// ScrollView: a view whose bounds origin is the content offset; its subviews are the content.
//
// Range: the offset runs from (−inset.left, −inset.top) to (contentSize + inset.right/bottom −
// bounds size), never below the start. An axis scrolls when the content (with insets) is
// larger than the bounds, or when alwaysBounce* says so. Content that shrinks under the offset
// (a list reloaded with fewer rows) brings the offset back to the new end, unless a finger holds
// it (the release settles inside the range).
//
// Dragging: the view's own pan recogniser (panGestureRecognizer()) takes over a touch once it
// has moved 10 points along an axis that can scroll, also when the touch began on a button or
// a cell inside: the control gets touchesCancelled and sends no action, while a tap on it still
// works. While dragging the offset follows the finger 1:1 (half as far beyond the range when
// bouncing, not at all beyond it otherwise) and the main run loop is in Tracking mode, so
// Default-mode timers wait. On release the content comes to rest at a target offset: with
// paging, the nearest page boundary (the next one when flung); otherwise where the velocity
// carries it (rate 0.998 per ms, the phone's normal deceleration), which a subclass may adjust
// (collection views ask their layout) and the delegate may change; the target is kept inside
// the range, so an over-pulled content bounces back. A touch on moving content stops it: while
// the content decelerates or an animated offset change runs, a scroll view that scrolls takes
// the touch itself, so that the content behind the finger (a button, a cell's tap) is not tapped.
//
// Time: decelerations and animated offset changes move the offset on the fnd::Clock, one step
// every 1/60 s (a Common-mode timer), each step reported by scrollViewDidScroll; a manual
// clock in tests makes them deterministic.
//
// Delegate calls of one drag, in order: scrollViewWillBeginDragging, scrollViewDidScroll (per
// move), scrollViewWillEndDragging (velocity in points per second of the offset, and the
// target to rest at, changeable), scrollViewDidEndDragging (decelerate: the content still
// moves), then when it moves scrollViewWillBeginDecelerating, scrollViewDidScroll (per step)
// and scrollViewDidEndDecelerating. setContentOffset(…, true) and scrollRectToVisible(…, true)
// end with scrollViewDidEndScrollingAnimation. Every offset change, however made, calls
// scrollViewDidScroll.
//
// Observers: views that follow the scroll view without being its delegate (pull-to-refresh)
// hear of offset changes, of a drag about to end (before the target offset is taken, so a
// change of inset there counts) and of content-size changes. They are held weakly.
//
// Indicators: thin bars drawn above the content (layers, not subviews) while the content
// moves, for the axes whose shows*ScrollIndicator is on.
#include <memory>
#include <optional>
#include <vector>

#include "foundation/RunLoop.h"
#include "ui/DelegateRef.h"
#include "ui/View.h"

namespace fnd {
class Timer;
}

namespace ui {

class ScrollView;
class PanGestureRecognizer;
class Layer;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView* /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView* /*scrollView*/) {}
  virtual void scrollViewWillEndDragging(ScrollView* /*scrollView*/, Point /*velocity*/,
                                         Point* /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView* /*scrollView*/, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView* /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView* /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView* /*scrollView*/) {}
};

class ScrollViewObserver {
 public:
  virtual ~ScrollViewObserver() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/) {}
  virtual void scrollViewContentSizeDidChange(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset);
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls as little as needed to show the rect (content coordinates).
  void scrollRectToVisible(const Rect& rect, bool animated);

  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool alwaysBounceVertical() const { return alwaysBounceV_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceV_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceH_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceH_ = b; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e);
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool s);
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool s);
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  // Fraction of the velocity left after each millisecond of deceleration.
  static constexpr double kDecelerationRateNormal = 0.998;
  static constexpr double kDecelerationRateFast = 0.99;
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double r);

  const DelegateRef<ScrollViewDelegate>& delegate() const { return delegate_; }
  void setDelegate(DelegateRef<ScrollViewDelegate> d) { delegate_ = std::move(d); }

  void addObserver(const std::shared_ptr<ScrollViewObserver>& observer);
  void removeObserver(const ScrollViewObserver* observer);

  // A finger is down on the content / has started a drag / the content moves after one.
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return motion_ && motion_->deceleration; }
  // An animated setContentOffset or scrollRectToVisible is running.
  bool isScrollAnimating() const { return motion_ && !motion_->deceleration; }
  // Whether the indicators show now.
  bool isShowingHorizontalIndicator() const;
  bool isShowingVerticalIndicator() const;

  PanGestureRecognizer* panGestureRecognizer() const { return pan_.get(); }

  // A mouse wheel's turn over the content: it moves by `delta` points of offset (positive: on
  // into the content) as a short drag would, with the drag's delegate calls and observers, kept
  // inside the range. False when the view scrolls along neither of the delta's axes (the wheel
  // then belongs to a scroll view further out); true otherwise, also at the range's end.
  bool scrollByWheel(Point delta);

  void setBounds(const Rect& bounds) override;
  View* hitTest(Point point) override;

  static constexpr double kFrameInterval = 1.0 / 60;
  // Duration of animated offset changes, page snaps and bounce-backs.
  static constexpr double kSnapDuration = 0.3;
  // A flick faster than this (points per second) turns to the next page.
  static constexpr double kPagingVelocity = 200;

 protected:
  // Where released content comes to rest before the delegate sees it; `proposed` is inside the
  // range. Default: `proposed`.
  virtual Point targetContentOffsetForRelease(Point proposed, Point velocity);
  // The touch that is going on stopped moving content when it came down: it selects nothing.
  bool touchStoppedScrolling() const { return touchStoppedScrolling_; }
  // A drag begins (before scrollViewWillBeginDragging).
  virtual void dragWillBegin() {}
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  template <class F>
  void withDelegate(F&& f) {
    if (auto d = delegate_.lock()) f(*d);
  }

 private:
  friend class ScrollPanRecognizer;
  enum class Curve { Decay, EaseOut, EaseInOut };
  struct Motion {
    Point from, to;
    double start = 0, duration = 0;
    double decay = 0;  // per second, for Curve::Decay
    Curve curve = Curve::EaseInOut;
    bool deceleration = false;
  };
  void init();
  Point clampOffset(Point p) const;
  Point rubberBand(Point raw) const;
  void touchDown();
  void touchUp();
  void panChanged();
  void beginDrag();
  void release(Point velocity);
  Point pagingTarget(Point velocity) const;
  void startMotion(Motion m);
  void stopMotion();
  void step();
  void finishMotion();
  void showIndicators(bool show);
  void updateIndicators();
  template <class F>
  void notifyObservers(F&& f);

  Size contentSize_;
  EdgeInsets contentInset_;
  bool paging_ = false;
  bool bounces_ = true;
  bool alwaysBounceV_ = false;
  bool alwaysBounceH_ = false;
  bool scrollEnabled_ = true;
  bool showsH_ = true;
  bool showsV_ = true;
  bool scrollsToTop_ = true;
  double decelerationRate_ = kDecelerationRateNormal;
  DelegateRef<ScrollViewDelegate> delegate_;
  std::vector<std::weak_ptr<ScrollViewObserver>> observers_;

  std::shared_ptr<PanGestureRecognizer> pan_;
  bool tracking_ = false;
  bool dragging_ = false;
  bool touchStoppedScrolling_ = false;
  Point dragStart_;
  fnd::RunLoopMode modeBeforeDrag_ = fnd::RunLoopMode::Default;
  std::optional<Motion> motion_;
  std::shared_ptr<fnd::Timer> timer_;
  bool indicatorsShown_ = false;
  std::shared_ptr<Layer> hIndicator_, vIndicator_;
};

}  // namespace ui
