/*
 * Scrolls content by moving the bounds origin, which is the content offset, so every change passes
 * through setBounds, which lays out, moves the indicators and tells the delegate and observers. A
 * ScrollPanRecognizer drives dragging: touchDown stops motion, panChanged begins the drag and
 * rubber-bands the offset, and release picks a target from paging, momentum and the delegate and
 * starts a Motion. Motions run on a repeating timer in the Common run-loop mode; step interpolates
 * along a curve until finishMotion lands on the target and reports to the delegate. The main run
 * loop stays in Tracking mode from beginDrag until release.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "ui/GestureRecognizer.h"
#include "ui/Layer.h"

namespace ui {

namespace {

constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinLength = 7;
// A release this long after the last move carries no velocity: the finger had stopped.
constexpr double kStaleVelocity = 0.1;
constexpr double kEpsilon = 1e-6;

double now() { return fnd::Clock::current().now(); }

// Offsets closer than a millionth of a point count as equal, so rounding noise neither starts
// motions nor fires scroll callbacks.
bool differs(Point a, Point b) { return std::abs(a.x - b.x) > kEpsilon || std::abs(a.y - b.y) > kEpsilon; }

}  // namespace

// The scroll view's pan: begins only along an axis the view can scroll, stops moving content
// when a finger comes down, and forgets the velocity of a finger that stopped before lifting.
class ScrollPanRecognizer : public PanGestureRecognizer {
 public:
  ScrollPanRecognizer() {
    // Began and Changed move the content, Ended releases with the finger's velocity, Cancelled
    // releases with none.
    addAction([](GestureRecognizer& g) {
      auto* sv = dynamic_cast<ScrollView*>(g.view());
      if (!sv) return;
      auto& self = static_cast<ScrollPanRecognizer&>(g);
      switch (g.state()) {
        case GestureState::Began:
        case GestureState::Changed: sv->panChanged(); break;
        case GestureState::Ended: sv->release(self.scrollVelocity(sv)); break;
        case GestureState::Cancelled: sv->release({}); break;
        default: break;
      }
    });
  }

  void touchesBegan(const Touch& t) override {
    PanGestureRecognizer::touchesBegan(t);
    start_ = t.screenLocation;
    lastMove_ = t.timestamp;
    stale_ = false;
    // Every touch the pan receives stops moving content, before any gesture is recognised.
    if (auto* sv = scroll()) sv->touchDown();
  }

  void touchesMoved(const Touch& t) override {
    // Reset by a recogniser that won this touch: the rest of the sequence is not ours.
    if (!touchDown_) return;
    // Once the touch has moved kHysteresis points, its dominant axis decides: the gesture fails if
    // the view cannot scroll that way. Example: a move of (3, 20) is vertical and fails on a view
    // that scrolls only horizontally.
    if (state() == GestureState::Possible && t.screenLocation.distanceTo(start_) >= kHysteresis) {
      ScrollView* sv = scroll();
      bool ok = false;
      if (sv) {
        Point d = sv->convertFromScreen(t.screenLocation) - sv->convertFromScreen(start_);
        ok = std::abs(d.x) > std::abs(d.y) ? sv->canScrollHorizontally() : sv->canScrollVertically();
      }
      if (!ok) setState(GestureState::Failed);
    }
    PanGestureRecognizer::touchesMoved(t);
    lastMove_ = t.timestamp;
  }

  void touchesEnded(const Touch& t) override {
    // Set before the base class handles the end, so scrollVelocity already reflects this release.
    stale_ = t.timestamp - lastMove_ > kStaleVelocity;
    PanGestureRecognizer::touchesEnded(t);
    // Both ending paths clear tracking_ through touchUp.
    if (auto* sv = scroll()) sv->touchUp();
  }

  void touchesCancelled(const Touch& t) override {
    PanGestureRecognizer::touchesCancelled(t);
    if (auto* sv = scroll()) sv->touchUp();
  }

  // Velocity of the offset (the opposite of the finger's), points per second.
  Point scrollVelocity(ScrollView* sv) const {
    if (stale_) return {};
    Point v = velocityInView(sv);
    return {-v.x, -v.y};
  }

 private:
  ScrollView* scroll() const { return dynamic_cast<ScrollView*>(view()); }
  Point start_;
  double lastMove_ = 0;
  bool stale_ = false;
};

ScrollView::ScrollView() { init(); }

ScrollView::ScrollView(const Rect& frame) : View(frame) { init(); }

ScrollView::~ScrollView() {
  if (timer_) timer_->invalidate();
  // A view destroyed mid-drag restores the run-loop mode beginDrag changed.
  if (dragging_) fnd::RunLoop::main().setMode(modeBeforeDrag_);
}

void ScrollView::init() {
  setClipsToBounds(true);
  pan_ = std::make_shared<ScrollPanRecognizer>();
  addGestureRecognizer(pan_);
}

// ---- range ----

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  Point lo = minimumContentOffset();
  Size b = bounds().size;
  // The maximum never goes below the minimum. Example: content 500 high, no insets, bounds 600:
  // maximum y = max(0, −100) = 0, pinning the offset.
  return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
  // alwaysBounce makes an axis scrollable even when content fits; otherwise content plus insets
  // must exceed the bounds.
  return alwaysBounceH_ || contentSize_.width + contentInset_.horizontal() > bounds().width() + kEpsilon;
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceV_ || contentSize_.height + contentInset_.vertical() > bounds().height() + kEpsilon;
}

Point ScrollView::clampOffset(Point p) const {
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

Point ScrollView::rubberBand(Point raw) const {
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  auto axis = [this](double v, double a, double b) {
    // Past an edge only half the overshoot shows when bouncing; without bounce the offset stops at
    // the edge. Example: minimum 0, raw −40: offset −20.
    if (v < a) return bounces_ ? a - (a - v) / 2 : a;
    if (v > b) return bounces_ ? b + (v - b) / 2 : b;
    return v;
  };
  return {axis(raw.x, lo.x, hi.x), axis(raw.y, lo.y, hi.y)};
}

// ---- observers ----

void ScrollView::addObserver(const std::shared_ptr<ScrollViewObserver>& observer) {
  if (!observer) return;
  // Removing first keeps each observer listed once and sweeps out expired ones.
  removeObserver(observer.get());
  observers_.push_back(observer);
}

void ScrollView::removeObserver(const ScrollViewObserver* observer) {
  std::erase_if(observers_, [observer](const std::weak_ptr<ScrollViewObserver>& w) {
    auto o = w.lock();
    return !o || o.get() == observer;
  });
}

template <class F>
void ScrollView::notifyObservers(F&& f) {
  if (observers_.empty()) return;
  // A copy: an observer may add or remove observers while it hears of a change.
  auto list = observers_;
  for (auto& w : list)
    if (auto o = w.lock()) f(*o);
}

// ---- properties ----

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  // Content that shrank under the offset (a list reloaded with fewer rows) would leave the view
  // showing nothing until touched: the offset comes back to the new end. A finger holding the
  // content keeps it, and its release settles inside the range; moving content is sent there.
  if (!tracking_ && !dragging_) {
    const Point hi = maximumContentOffset();
    if (motion_) {
      // A running motion is redirected into the new range; only the upper end is lowered, as
      // content size moves only the maximum.
      motion_->to = {std::min(motion_->to.x, hi.x), std::min(motion_->to.y, hi.y)};
    } else if (contentOffset().x > hi.x + kEpsilon || contentOffset().y > hi.y + kEpsilon) {
      Rect b = bounds();
      // Example: offset y 900 after the maximum drops to 400: the view jumps to 400 at once.
      b.origin = {std::min(b.origin.x, hi.x), std::min(b.origin.y, hi.y)};
      setBounds(b);
    }
  }
  updateIndicators();
  notifyObservers([this](ScrollViewObserver& o) { o.scrollViewContentSizeDidChange(*this); });
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  if (inset == contentInset_) return;
  contentInset_ = inset;
  updateIndicators();
}

void ScrollView::setScrollEnabled(bool e) {
  scrollEnabled_ = e;
  pan_->setEnabled(e);
}

void ScrollView::setShowsHorizontalScrollIndicator(bool s) {
  showsH_ = s;
  updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool s) {
  showsV_ = s;
  updateIndicators();
}

// Clamping keeps the logarithm in release finite and the decay positive.
void ScrollView::setDecelerationRate(double r) { decelerationRate_ = std::clamp(r, 0.5, 0.9999); }

// ---- offset ----

void ScrollView::setBounds(const Rect& b) {
  Point old = bounds().origin;
  View::setBounds(b);
  // Only an origin change counts as scrolling; a resize keeping the origin fires nothing.
  if (!differs(bounds().origin, old)) return;
  setNeedsLayout();
  updateIndicators();
  withDelegate([this](ScrollViewDelegate& d) { d.scrollViewDidScroll(this); });
  notifyObservers([this](ScrollViewObserver& o) { o.scrollViewDidScroll(*this); });
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  // An unanimated change, or one to the current offset, applies at once and stops any motion.
  if (!animated || !differs(offset, contentOffset())) {
    stopMotion();
    if (!dragging_) showIndicators(false);
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    return;
  }
  Motion m;
  m.from = contentOffset();
  m.to = offset;
  m.start = now();
  m.duration = kSnapDuration;
  m.curve = Curve::EaseInOut;
  m.deceleration = false;
  startMotion(m);
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
  Point off = contentOffset();
  Size b = bounds().size;
  auto axis = [](double o, double visStart, double visLen, double start, double len) {
    // Per axis, a rect too long to fit or starting before the visible area (inside the insets)
    // aligns its start with the visible start, one ending past it aligns its end. Example: visible
    // 0…600, rect 550…650: offset grows by 50.
    if (len >= visLen || start < visStart) return o + (start - visStart);
    if (start + len > visStart + visLen) return o + (start + len) - (visStart + visLen);
    return o;
  };
  Point target{axis(off.x, off.x + contentInset_.left, b.width - contentInset_.horizontal(), r.x(), r.width()),
               axis(off.y, off.y + contentInset_.top, b.height - contentInset_.vertical(), r.y(), r.height())};
  setContentOffset(clampOffset(target), animated);
}

// ---- dragging ----

View* ScrollView::hitTest(Point p) {
  View* hit = View::hitTest(p);
  // Content in motion, a deceleration or an animated offset change (the bounce back when a
  // refresh ends) alike, is stopped by the touch, which its pan sees only when scrolling is on.
  return hit && motion_ && scrollEnabled_ ? this : hit;
}

void ScrollView::touchDown() {
  tracking_ = true;
  touchStoppedScrolling_ = motion_.has_value();
  stopMotion();
  // dragStart_ is the origin panChanged and pagingTarget measure from.
  dragStart_ = contentOffset();
}

void ScrollView::touchUp() {
  tracking_ = false;
  if (dragging_ || motion_) return;
  // A finger that stopped moving content and lifted without dragging: settle inside the range.
  Point target = clampOffset(contentOffset());
  if (differs(target, contentOffset())) {
    Motion m;
    m.from = contentOffset();
    m.to = target;
    m.start = now();
    m.duration = kSnapDuration;
    m.curve = Curve::EaseOut;
    m.deceleration = true;
    startMotion(m);
  } else {
    showIndicators(false);
  }
}

void ScrollView::beginDrag() {
  if (dragging_) return;
  dragging_ = true;
  stopMotion();
  // Saved so release, or the destructor, can restore it.
  modeBeforeDrag_ = fnd::RunLoop::main().currentMode();
  fnd::RunLoop::main().setMode(fnd::RunLoopMode::Tracking);
  dragWillBegin();
  withDelegate([this](ScrollViewDelegate& d) { d.scrollViewWillBeginDragging(this); });
  showIndicators(true);
}

void ScrollView::panChanged() {
  // A callback may drop the view's other owners; keep holds it alive until this returns.
  auto keep = weak_from_this().lock();
  beginDrag();
  Point t = pan_->translationInView(this);
  Point raw = dragStart_ - t;
  // Axes that cannot scroll stay where the drag began.
  if (!canScrollHorizontally()) raw.x = dragStart_.x;
  if (!canScrollVertically()) raw.y = dragStart_.y;
  Rect b = bounds();
  b.origin = rubberBand(raw);
  setBounds(b);
}

bool ScrollView::scrollByWheel(Point delta) {
  if (!canScrollHorizontally()) delta.x = 0;
  if (!canScrollVertically()) delta.y = 0;
  if (!scrollEnabled_ || !differs(delta, {})) return false;
  // The wheel event is consumed without moving anything while a finger has the content.
  if (tracking_ || dragging_) return true;  // a finger has the content
  auto keep = weak_from_this().lock();
  // A wheel step is a whole drag: begin, move clamped without rubber band, release.
  beginDrag();
  Rect b = bounds();
  b.origin = clampOffset(contentOffset() + delta);
  setBounds(b);
  // Paged content turns to the next page the way the wheel went, as after a flick.
  auto flick = [](double d) { return d > 0 ? 2 * kPagingVelocity : d < 0 ? -2 * kPagingVelocity : 0; };
  release(paging_ ? Point{flick(delta.x), flick(delta.y)} : Point{});
  return true;
}

Point ScrollView::targetContentOffsetForRelease(Point proposed, Point) { return proposed; }

Point ScrollView::pagingTarget(Point v) const {
  Size page = bounds().size;
  Point off = contentOffset();
  auto axis = [](double o, double start, double vel, double size) {
    if (size <= 0) return o;
    // Each axis lands on a page: past kPagingVelocity the next one in the flick's direction, else
    // the nearest, never more than one page from where the drag began. Example: pages 320 wide,
    // drag from 0, offset 400, slow release: round(1.25) = 1, offset 320.
    double startPage = std::round(start / size);
    double p;
    if (vel > kPagingVelocity)
      p = std::floor(o / size + kEpsilon) + 1;
    else if (vel < -kPagingVelocity)
      p = std::ceil(o / size - kEpsilon) - 1;
    else
      p = std::round(o / size);
    return std::clamp(p, startPage - 1, startPage + 1) * size;
  };
  return clampOffset({axis(off.x, dragStart_.x, v.x, page.width), axis(off.y, dragStart_.y, v.y, page.height)});
}

void ScrollView::release(Point velocity) {
  auto keep = weak_from_this().lock();
  if (!dragging_) return;
  dragging_ = false;
  fnd::RunLoop::main().setMode(modeBeforeDrag_);
  notifyObservers([this](ScrollViewObserver& o) { o.scrollViewWillEndDragging(*this); });
  if (!canScrollHorizontally()) velocity.x = 0;
  if (!canScrollVertically()) velocity.y = 0;
  Point offset = contentOffset();
  // Example: rate 0.998 gives k ≈ 2.0 per second, so a release at 1000 points per second travels
  // 500 points.
  double k = -std::log(decelerationRate_) * 1000;  // decay per second
  Point target;
  if (paging_) {
    target = pagingTarget(velocity);
  } else {
    target = clampOffset(offset + velocity * (1 / k));
    target = clampOffset(targetContentOffsetForRelease(target, velocity));
  }
  withDelegate([&](ScrollViewDelegate& d) { d.scrollViewWillEndDragging(this, velocity, &target); });
  // The delegate's target is clamped again so it cannot leave the range.
  target = clampOffset(target);
  offset = contentOffset();  // the delegate may have moved it
  bool decelerate = differs(target, offset);
  withDelegate([&](ScrollViewDelegate& d) { d.scrollViewDidEndDragging(this, decelerate); });
  if (!decelerate) {
    showIndicators(false);
    return;
  }
  withDelegate([this](ScrollViewDelegate& d) { d.scrollViewWillBeginDecelerating(this); });
  if (dragging_ || motion_) return;  // a delegate started something else
  Motion m;
  m.from = contentOffset();
  m.to = target;
  m.start = now();
  m.deceleration = true;
  // Content released past an edge, or paged content, eases out over kSnapDuration instead of
  // decaying.
  bool outside = differs(clampOffset(m.from), m.from);
  if (paging_ || outside) {
    m.curve = Curve::EaseOut;
    m.duration = kSnapDuration;
  } else {
    // Exponential decay towards the target; done when less than half a point is left.
    m.curve = Curve::Decay;
    m.decay = k;
    double dist = std::max(std::abs(m.to.x - m.from.x), std::abs(m.to.y - m.from.y));
    // Example: k = 2 and 500 points to go: ln(1000)/2 ≈ 3.45 seconds.
    m.duration = dist > 0.5 ? std::log(dist / 0.5) / k : 0;
  }
  startMotion(m);
}

// ---- motion on the clock ----

void ScrollView::startMotion(Motion m) {
  stopMotion();
  motion_ = m;
  showIndicators(true);
  // A zero-length motion finishes at once, still sending the end callbacks.
  if (m.duration <= 0) {
    finishMotion();
    return;
  }
  timer_ = fnd::Timer::scheduled(
      kFrameInterval, true,
      [token = lifetimeToken(), this](fnd::Timer&) {
        if (!token.expired()) step();
      },
      fnd::RunLoopMode::Common);
}

void ScrollView::stopMotion() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  motion_.reset();
}

void ScrollView::step() {
  if (!motion_) return;
  auto keep = weak_from_this().lock();
  const Motion& m = *motion_;
  double t = now() - m.start;
  // The last frame goes through finishMotion, which lands exactly on the target.
  if (t >= m.duration - 1e-9) {
    finishMotion();
    return;
  }
  double u = t / m.duration, f;
  switch (m.curve) {
    // Decay is normalised to reach 1 at the duration; the default curve is a cubic ease-in-out.
    case Curve::Decay: f = (1 - std::exp(-m.decay * t)) / (1 - std::exp(-m.decay * m.duration)); break;
    case Curve::EaseOut: f = 1 - std::pow(1 - u, 3); break;
    default: f = u < 0.5 ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3) / 2; break;
  }
  Rect b = bounds();
  b.origin = m.from + (m.to - m.from) * f;
  setBounds(b);
}

void ScrollView::finishMotion() {
  if (!motion_) return;
  auto keep = weak_from_this().lock();
  // Copied because stopMotion resets motion_.
  Motion m = *motion_;
  stopMotion();
  Rect b = bounds();
  b.origin = m.to;
  setBounds(b);
  if (motion_ || dragging_) return;  // the delegate started something new
  showIndicators(false);
  if (m.deceleration)
    withDelegate([this](ScrollViewDelegate& d) { d.scrollViewDidEndDecelerating(this); });
  else
    withDelegate([this](ScrollViewDelegate& d) { d.scrollViewDidEndScrollingAnimation(this); });
}

// ---- indicators ----

bool ScrollView::isShowingHorizontalIndicator() const { return hIndicator_ && !hIndicator_->isHidden(); }

bool ScrollView::isShowingVerticalIndicator() const { return vIndicator_ && !vIndicator_->isHidden(); }

void ScrollView::showIndicators(bool show) {
  if (show == indicatorsShown_) return;
  indicatorsShown_ = show;
  if (show && !hIndicator_) {
    // Both indicator layers are made on the first show and start hidden; updateIndicators decides
    // their visibility.
    for (auto* slot : {&hIndicator_, &vIndicator_}) {
      *slot = std::make_shared<Layer>();
      (*slot)->setBackgroundColor(Color::black().withAlpha(0.35f));
      (*slot)->setCornerRadius(kIndicatorThickness / 2);
      (*slot)->setZPosition(1e9);  // above every subview
      (*slot)->setHidden(true);
      addSublayer(*slot);
    }
  }
  updateIndicators();
}

void ScrollView::updateIndicators() {
  if (!hIndicator_) return;
  Rect b = bounds();
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  auto place = [&](double visible, double content, double offset, double min, double max) {
    // Returns {start, length} along the axis, relative to the visible area's start.
    double track = visible - 2 * kIndicatorMargin;
    // Example: visible 600, content 2400: track 594, length 148.5; halfway through the range the
    // start is 3 + 445.5 × 0.5 = 225.75.
    double len = content > 0 ? std::clamp(track * visible / content, std::min(kIndicatorMinLength, track), track)
                             : track;
    double progress = max > min ? std::clamp((offset - min) / (max - min), 0.0, 1.0) : 0;
    return std::pair<double, double>{kIndicatorMargin + (track - len) * progress, len};
  };
  bool showV = indicatorsShown_ && showsV_ && canScrollVertically();
  bool showH = indicatorsShown_ && showsH_ && canScrollHorizontally();
  vIndicator_->setHidden(!showV);
  hIndicator_->setHidden(!showH);
  if (showV) {
    auto [start, len] = place(b.height(), contentSize_.height + contentInset_.vertical(), b.y(), lo.y, hi.y);
    // Frames are in content coordinates, so adding the bounds origin keeps the bars fixed on
    // screen while the content moves.
    vIndicator_->setFrame({b.maxX() - kIndicatorMargin - kIndicatorThickness, b.y() + start, kIndicatorThickness, len});
  }
  if (showH) {
    auto [start, len] = place(b.width(), contentSize_.width + contentInset_.horizontal(), b.x(), lo.x, hi.x);
    hIndicator_->setFrame({b.x() + start, b.maxY() - kIndicatorMargin - kIndicatorThickness, len, kIndicatorThickness});
  }
}

}  // namespace ui
