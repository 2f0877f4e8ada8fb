/*
 * Draws the ruler's ticks and labels into the scroll view and positions it so the current value
 * sits at the view's horizontal middle. The drawing, the insets, the starting offset and the
 * content size are all set in one drawRuler call; labelNumber supplies each long tick's text.
 */
#include "Mine/Ruler/QVRulerScrollView.h"

#include <cstdio>

#include "ui/Label.h"
#include "ui/Layer.h"

QVRulerScrollView::QVRulerScrollView() = default;
QVRulerScrollView::~QVRulerScrollView() = default;

double QVRulerScrollView::labelNumber(std::int64_t i) const {
  // In ascending mode the index is mirrored, so with count 100 and minimum 0 index 0 reads 100 and
  // index 100 reads 0. The product is taken in single precision.
  const std::int64_t n = accending ? std::int64_t(rulerCount) + minValue - i : i;
  return float(n) * rulerAverage;
}

void QVRulerScrollView::drawRuler() {
  // Each tick layer is white and stroke-only, so only the path's lines show.
  auto tickLayer = [](double width) {
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->setStrokeColor(ui::Color::white());
    layer->setFillColor(ui::Color::clear());
    layer->setLineCap(gfx::LineCap::Butt);
    layer->setLineWidth(width);
    return layer;
  };
  short_ = tickLayer(1);
  long_ = tickLayer(2);
  ui::BezierPath shortPath, longPath;
  const ui::Font font = ui::Label().font();
  // The loop runs from minValue through rulerCount inclusive. Multiples of ten get a long tick and
  // a label; every other index adds only a short stroke.
  for (std::int64_t i = minValue; i <= std::int64_t(rulerCount); ++i) {
    // With kStep 10 and kMargin 8, index 20 lands at x 208.
    const double x = kStep * double(i) + kMargin;
    if (i % 10 != 0) {
      shortPath.moveTo({x, 0});
      shortPath.lineTo({x, kShortTick});
      continue;
    }
    longPath.moveTo({x, 0});
    longPath.lineTo({x, kLongTick});
    char text[64];
    // The label is rounded to a whole number, so with a step of 0.5 index 30 reads "15".
    std::snprintf(text, sizeof text, "%.0f", labelNumber(i));
    const double t = ui::textSize(text, font).width;
    // The label is centred on its tick by the measured text width. It starts with zero size until
    // sizeToFit runs.
    auto label = std::make_shared<ui::Label>(ui::Rect{x - t / 2, kLabelTop, 0, 0});
    label->setText(text);
    label->setTextColor(ui::Color::white());
    label->sizeToFit();
    addSubview(label);
  }
  // All short ticks share one path and one layer, and all long ticks share another; both layers
  // are added once, after the loop.
  short_->setPath(std::move(shortPath));
  long_->setPath(std::move(longPath));
  addSublayer(short_);
  addSublayer(long_);

  const double W = double(rulerWidth);
  setFrame({0, 0, W, double(rulerHeight)});
  const double right = W / 2 - kMargin;
  // The insets let either end tick reach the middle. The right inset is W/2 − 8. Outside small
  // mode the left inset shrinks by 10 × minValue, so that index minValue, rather than index 0, is
  // the lowest tick that can be centred. For W 375 and minimum 5, right is 179.5 and left is
  // 129.5.
  const double left = mode ? right : right - kStep * double(minValue);
  setContentInset({0, left, 0, right});
  // This centres index rulerValue / rulerAverage. For example, value 60 with step 0.5 is index 120
  // at x 1208, giving an offset of 1208 − W/2.
  setContentOffset({kStep * rulerValue / rulerAverage + kMargin - W / 2, 0});
  // With count 100 the content is 1016 wide.
  setContentSize({kStep * double(rulerCount) + 2 * kMargin, double(rulerHeight)});
}
