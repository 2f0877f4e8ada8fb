/*
 * Draws a scrollable ruler with a fixed downward marker at its centre and reports the value under
 * it. showRulerScrollViewWithCount configures and draws the scroll view, then lays the marker over
 * it; scroll callbacks turn the offset into ticks under the marker and pass the value to the weak
 * delegate, and each drag or deceleration end animates the nearest tick under the marker.
 */
#include "Mine/Ruler/QVRuler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Mine/QVWizardColors.h"
#include "ui/Animation.h"
#include "ui/Layer.h"

double QVRulerRound(float value, int afterPoint) {
  // With afterPoint 1, 72.46 scales to 724.6, rounds to 725 and returns 72.5; afterPoint 0 gives a
  // whole number.
  const double scale = std::pow(10.0, afterPoint);
  return std::round(double(value) * scale) / scale;
}

bool QVRulerValueIsInteger(float average) {
  char text[64];
  // "%f" prints six decimals: 1 gives "1.000000" (integer), 0.5 gives "0.500000" (not); text
  // without a point, such as "inf", counts as integer.
  std::snprintf(text, sizeof text, "%f", double(average));
  const char* point = std::strchr(text, '.');
  if (!point) return true;
  for (const char* c = point + 1; *c; ++c)
    if (*c != '0') return false;
  return true;
}

QVRuler::QVRuler(const ui::Rect& frame) : ui::View(frame) {
  rulerScrollView = std::make_shared<QVRulerScrollView>();
  rulerScrollView->setDelegate(this);
  rulerScrollView->setShowsHorizontalScrollIndicator(false);
  rulerScrollView->rulerHeight = std::uint64_t(frame.height());
  rulerScrollView->rulerWidth = std::uint64_t(frame.width());
  setBackgroundColor(QVWizardColors::kRuler);
}

QVRuler::~QVRuler() = default;

void QVRuler::showRulerScrollViewWithCount(std::uint64_t count, float average, double currentValue, bool smallMode,
                                           bool accending, std::int64_t minValue) {
  count_ = std::int64_t(count);
  accending_ = accending;
  minValue_ = minValue;
  initialValue_ = std::int64_t(currentValue);
  auto& s = *rulerScrollView;
  s.setAccending(accending);
  s.setRulerAverage(average);
  s.setRulerCount(count);
  s.setRulerValue(currentValue);
  s.setMode(smallMode);
  s.setMinValue(minValue);
  s.drawRuler();
  addSubview(rulerScrollView);
  drawRacAndLine();
}

void QVRuler::drawRacAndLine() {
  // A downward triangle 40 wide at the top edge with its tip at 15; on a 375-wide ruler it spans
  // 167.5 to 207.5.
  const double mid = double(rulerScrollView->rulerWidth) / 2;
  ui::BezierPath path;
  path.moveTo({mid, 5});
  path.lineTo({mid, 15});
  path.lineTo({mid - 20, 0});
  path.lineTo({mid + 20, 0});
  path.lineTo({mid, 15});
  marker_ = std::make_shared<ui::ShapeLayer>();
  marker_->setStrokeColor(ui::Color::white());
  marker_->setFillColor(ui::Color::white());
  marker_->setLineWidth(1);
  marker_->setLineCap(gfx::LineCap::Square);
  marker_->setPath(std::move(path));
  addSublayer(marker_);
}

double QVRuler::stepsUnderMarker(const QVRulerScrollView& s) const {
  // The view centre's scroll position past the leading margin, in ticks; animationRebound inverts
  // this.
  const double p = s.contentOffset().x + double(s.rulerWidth) / 2 - QVRulerScrollView::kMargin;
  return p / QVRulerScrollView::kStep;
}

void QVRuler::scrollViewDidScroll(ui::ScrollView* scrollView) {
  auto* s = dynamic_cast<QVRulerScrollView*>(scrollView);
  if (!s) return;
  const double steps = stepsUnderMarker(*s) * s->rulerAverage;
  const double v = accending_ ? double(count_ + minValue_) - steps : steps;
  // Ascending mode mirrors the value down from count plus minimum; positions past either end make
  // no callback.
  if (v < 0 || v > double(float(s->rulerCount) * s->rulerAverage)) return;
  auto delegate = rulerDeletate.lock();
  if (!delegate) return;
  // Without a delegate rulerValue is not updated at all. The first callback reports the opening
  // value rather than the position; small mode leaves rulerValue unchanged for one call only.
  if (!s->mode) {
    if (firstAppear) {
      s->rulerValue = double(accending_ ? count_ + minValue_ - initialValue_ : initialValue_);
      firstAppear = false;
    } else {
      s->rulerValue = v;
    }
  }
  s->mode = false;
  delegate->QVRuler(*s);
}

void QVRuler::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
  if (auto* s = dynamic_cast<QVRulerScrollView*>(scrollView)) animationRebound(*s);
}

void QVRuler::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
  if (auto* s = dynamic_cast<QVRulerScrollView*>(scrollView)) animationRebound(*s);
}

void QVRuler::animationRebound(QVRulerScrollView& s) {
  const float average = s.rulerAverage;
  const double v = stepsUnderMarker(s) * average;
  // Snaps to whole values for an integer step, to tenths otherwise: with average 1, a reading of
  // 72.4 becomes 72 and the offset puts tick 72 under the marker.
  const double r = QVRulerRound(float(v), QVRulerValueIsInteger(average) ? 0 : 1);
  const ui::Point target{QVRulerScrollView::kStep * r / average + QVRulerScrollView::kMargin -
                             double(s.rulerWidth) / 2,
                         0};
  ui::animate(kReboundDuration, [&s, target] { s.setContentOffset(target); });
}
