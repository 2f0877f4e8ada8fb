#pragma once
// QVRuler: picks a number by sliding ticks under a fixed marker (a white triangle hanging from
// the top edge, in the middle). It is its scroll view's delegate: each position under the marker
// that is in range becomes the scroll view's `rulerValue` and is handed to `rulerDeletate`; the
// end of a drag or of a deceleration snaps the nearest tick (one decimal when the step is not
// whole) under the marker over 0.2 s.
//
// The first position taken over reports the show call's value itself (mirrored as count + minimum
// − value in ascending mode) rather than the scroll position, unless the caller cleared
// `firstAppear`; in small mode the first one keeps the value the scroll view was given.
#include <cstdint>
#include <memory>

#include "Mine/Ruler/QVRulerScrollView.h"
#include "ui/DelegateRef.h"
#include "ui/View.h"

namespace ui {
class ShapeLayer;
}

class QVRulerDelegate {
 public:
  virtual ~QVRulerDelegate() = default;
  virtual void QVRuler(QVRulerScrollView& rulerScrollView) = 0;
};

class QVRuler : public ui::View, public ui::ScrollViewDelegate {
 public:
  explicit QVRuler(const ui::Rect& frame);
  ~QVRuler() override;

  std::shared_ptr<QVRulerScrollView> rulerScrollView;
  bool firstAppear = true;
  ui::DelegateRef<QVRulerDelegate> rulerDeletate;
  void setRulerDeletate(ui::DelegateRef<QVRulerDelegate> d) { rulerDeletate = std::move(d); }
  void setFirstAppear(bool v) { firstAppear = v; }

  // Called once, after the frame and the delegate are set; the delegate hears the first value
  // before it returns.
  void showRulerScrollViewWithCount(std::uint64_t count, float average, double currentValue, bool smallMode,
                                    bool accending, std::int64_t minValue);

  // The marker, on this view's layer above the scroll view (null before the show call).
  const std::shared_ptr<ui::ShapeLayer>& marker() const { return marker_; }

  void scrollViewDidScroll(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool decelerate) override;

  static constexpr double kReboundDuration = 0.2;

 private:
  void drawRacAndLine();
  void animationRebound(QVRulerScrollView& scrollView);
  // The content position under the marker, less the margin, in tick steps.
  double stepsUnderMarker(const QVRulerScrollView& scrollView) const;

  std::int64_t count_ = 0;
  bool accending_ = false;
  std::int64_t minValue_ = 0;
  std::int64_t initialValue_ = 0;
  std::shared_ptr<ui::ShapeLayer> marker_;
};

// Rounds half away from zero to `afterPoint` decimals, in single precision as the ruler reads it.
double QVRulerRound(float value, int afterPoint);
// Whether "%f" of the step shows only zeros after the point.
bool QVRulerValueIsInteger(float average);
