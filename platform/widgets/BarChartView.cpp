/*
 * Draws a bar chart from a frozen copy of its settings. strokeChart copies the settings being
 * edited into drawn_, and plotRect, barRects and drawRect all read that copy, so setters take
 * effect only at the next stroke. drawRect paints the bars from barRects, then the value labels,
 * then the x labels in each slot, then the two y labels.
 */
#include "widgets/BarChartView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/Painter.h"
#include "render/TextLayout.h"

namespace ui {

namespace {

// The label margin plus one text line of 1.2 times the point size, rounded up: an 11 pt font gives
// a 14-point line, so with a margin of 0 the band is 14.
double labelBand(double labelMarginTop, const Font& font) { return labelMarginTop + std::ceil(font.pointSize * 1.2); }

std::string numberText(double v) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 2.50 prints as 2.5 and 1234567 as
  // 1.23457e+06.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

BarChartView::BarChartView() = default;
BarChartView::BarChartView(const Rect& frame) : View(frame) {}

void BarChartView::strokeChart() {
  drawn_ = s_;
  setNeedsDisplay();
}

Rect BarChartView::plotRect() const {
  // Before any stroke, the settings being edited give the plot.
  const Settings& s = drawn_ ? *drawn_ : s_;
  const Rect b = bounds();
  // Margins wider than the bounds give a zero-sized plot rather than a negative one.
  const double w = std::max(0.0, b.width() - s.marginLeft - s.marginRight);
  const double h = std::max(0.0, b.height() - s.marginTop - s.marginBottom - labelBand(s.labelMarginTop, s.labelFont));
  return {s.marginLeft, s.marginTop, w, h};
}

std::vector<Rect> BarChartView::barRects() const {
  std::vector<Rect> rects;
  if (!drawn_ || drawn_->yValues.empty()) return rects;
  const Settings& s = *drawn_;
  const Rect plot = plotRect();
  const double top = *std::max_element(s.yValues.begin(), s.yValues.end());
  const double slot = plot.width() / double(s.yValues.size());
  // A plot 200 wide with 4 values gives 50-point slots; a ratio of 0.5 makes 25-point bars that
  // start 12.5 points into each slot.
  const double bw = slot * std::clamp(s.barWidthRatio, 0.0, 1.0);
  for (std::size_t i = 0; i < s.yValues.size(); ++i) {
    const double v = s.yValues[i];
    // Zero, negative and non-finite values, or a largest value of 0 or less, give a zero-height
    // bar at the base. With values {2, 4}, the first bar is half the plot's height.
    const double h = (top > 0 && v > 0 && std::isfinite(v)) ? plot.height() * v / top : 0;
    rects.push_back({plot.x() + slot * double(i) + (slot - bw) / 2, plot.maxY() - h, bw, h});
  }
  return rects;
}

void BarChartView::drawRect(gfx::Painter& p, const Rect&) {
  if (!drawn_) return;
  const Settings& s = *drawn_;
  const Rect plot = plotRect();
  const std::vector<Rect> bars = barRects();
  gfx::TextStyle centred{s.labelFont, TextAlignment::Center, LineBreakMode::Clip, 1, 0};

  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Rect& r = bars[i];
    if (r.height() > 0) {
      // The radius is capped at half the bar's width and height so the corners never overlap.
      const double radius = std::min({s.barRadius, r.width() / 2, r.height() / 2});
      if (s.gradientEnd) {
        p.save();
        // The gradient fills the whole rectangle; the rounded clip shapes its corners.
        p.clipRoundedRect(r, radius);
        p.fillLinearGradient(r, {s.strokeColor, *s.gradientEnd}, {}, {r.midX(), r.y()}, {r.midX(), r.maxY()});
        p.restore();
      } else if (radius > 0) {
        p.fillRoundedRect(r, radius, s.strokeColor);
      } else {
        p.fillRect(r, s.strokeColor);
      }
    }
    if (s.showNumbers) {
      const double lh = std::ceil(s.labelFont.pointSize * 1.2);
      // The number's box sits one line above the bar's top and reaches 10 points past each side,
      // so a narrow bar's value is not clipped. Zero-height bars get a number too, just above the
      // base.
      p.drawText(numberText(s.yValues[i]), centred, s.labelColor, {r.x() - 10, r.y() - lh, r.width() + 20, lh});
    }
  }

  // X labels under their bars.
  const double slot = s.yValues.empty() ? 0 : plot.width() / double(s.yValues.size());
  const double labelY = plot.maxY() + s.labelMarginTop;
  // Labels beyond the number of values are dropped, and each is centred in its whole slot, not
  // just in its bar.
  for (std::size_t i = 0; i < s.xLabels.size() && i < s.yValues.size(); ++i) {
    p.drawText(s.xLabels[i], centred, s.labelColor,
               {plot.x() + slot * double(i), labelY, slot, std::ceil(s.labelFont.pointSize * 1.2)});
  }

  // Y labels: 0 at the base and the top value at the plot's top, right-aligned against it.
  if (!s.yValues.empty() && s.yLabelWidth > 0) {
    const double top = *std::max_element(s.yValues.begin(), s.yValues.end());
    gfx::TextStyle right{s.labelFont, TextAlignment::Right, LineBreakMode::Clip, 1, 0};
    const double lh = std::ceil(s.labelFont.pointSize * 1.2);
    // The column ends 2 points left of the plot.
    const double x = plot.x() - 2 - s.yLabelWidth;
    // Each label's box is centred vertically on the line it marks.
    p.drawText("0", right, s.labelColor, {x, plot.maxY() - lh / 2, s.yLabelWidth, lh});
    if (top > 0) p.drawText(numberText(top), right, s.labelColor, {x, plot.y() - lh / 2, s.yLabelWidth, lh});
  }
}

}  // namespace ui
