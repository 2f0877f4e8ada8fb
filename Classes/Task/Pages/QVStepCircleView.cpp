/*
 * Builds the ring's layers once, from the view's bounds at that moment. The view's own background
 * is the grey track, cut by an arc-shaped mask (blueMaskLayer). Over it sits a two-half gradient
 * layer, cut by a wider copy of the same arc (colorMaskLayer), whose stroke end shows the
 * fraction. awakeFromNib rebuilds the layers once an interface file has set the frame, and
 * fraction turns a value and a target text into the 0…1 the ring takes.
 */
#include "Task/Pages/QVStepCircleView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "render/Path.h"

namespace {

constexpr ui::Color kRingTrack = ui::Color::hex(0xe8e7e7);
constexpr ui::Color kRingStart = ui::Color::hex(0x9d59c4);   // the gradient, left half's top
constexpr ui::Color kRingMiddle = ui::Color::hex(0x6359c4);  // where the halves meet
constexpr ui::Color kRingEnd = ui::Color::hex(0x4c75e0);

// The coloured arc is wider than the track so that its round end stays inside the track once
// the view's own mask cuts it back.
constexpr double kColorMaskWidth = 20.5;

}  // namespace

QVStepCircleView::QVStepCircleView() : QVStepCircleView(ui::Rect{}) {}

QVStepCircleView::QVStepCircleView(const ui::Rect& frame) : ui::View(frame) { buildLayers(); }

// The arc runs from -240° to 60°, so it spans 300° and leaves a 60° gap.
double QVStepCircleView::startAngle() { return -4 * std::numbers::pi / 3; }
double QVStepCircleView::endAngle() { return std::numbers::pi / 3; }

void QVStepCircleView::awakeFromNib() {
  // An interface file sets the frame after construction: the layers take the loaded size.
  if (colorLayer_) colorLayer_->removeFromSuperlayer();
  // Without this reset, buildLayers would return at once, because the constructor already built
  // the layers for the frame it had then.
  built_ = false;
  buildLayers();
}

void QVStepCircleView::buildLayers() {
  // Each build adds sublayers, so a second build without the reset would stack a second gradient
  // layer.
  if (built_) return;
  built_ = true;
  setBackgroundColor(kRingTrack);
  setupColorLayer();
  setupColorMaskLayer();
  setupBlueMaskLayer();
}

void QVStepCircleView::setupColorLayer() {
  const ui::Rect b = bounds();
  const double w = b.width(), h = b.height();
  colorLayer_ = std::make_shared<ui::ShapeLayer>(b);
  addSublayer(colorLayer_);

  // Each half is a gradient over half the width. The left half ends and the right half begins with
  // kRingMiddle, so the colour is continuous at the join: for a width of 200, the halves cover
  // 0–100 and 100–200.
  auto half = [&](double x, ui::Color from, ui::Color to) {
    auto g = std::make_shared<ui::GradientLayer>(ui::Rect{x, 0, w / 2, h});
    g->setLocations({0.3, 0.9, 1});
    g->setColors({(from), (to)});
    colorLayer_->addSublayer(g);
  };
  half(0, kRingStart, kRingMiddle);
  half(w / 2, kRingMiddle, kRingEnd);
}

std::shared_ptr<ui::ShapeLayer> QVStepCircleView::generateMaskLayer() const {
  const ui::Rect b = bounds();
  auto mask = std::make_shared<ui::ShapeLayer>(b);
  const ui::Point centre{b.width() / 2, b.height() / 2};
  // For a width of 200 the radius is 80, so a 16-wide stroke reaches 88 from the centre and the
  // 20.5-wide one reaches about 90, both inside the 100 half-width.
  const double radius = b.width() / 2.5;
  // clockWiseType returns 1 here, so the first arc is taken; the other draws the same arc from the
  // opposite end.
  ui::BezierPath path = clockWiseType() != 0 ? ui::BezierPath::arc(centre, radius, startAngle(), endAngle(), true)
                                             : ui::BezierPath::arc(centre, radius, endAngle(), startAngle(), false);
  mask->setPath(std::move(path));
  mask->setLineWidth(lineWidth());
  // Only the stroked band is opaque; with a clear fill the ring's inside stays uncovered.
  mask->setFillColor(ui::Color::clear());
  mask->setStrokeColor(ui::Color::black());
  mask->setLineCap(gfx::LineCap::Round);
  return mask;
}

void QVStepCircleView::setupColorMaskLayer() {
  colorMaskLayer_ = generateMaskLayer();
  colorMaskLayer_->setLineWidth(kColorMaskWidth);
  colorLayer_->setMask(colorMaskLayer_);
}

void QVStepCircleView::setupBlueMaskLayer() {
  blueMaskLayer_ = generateMaskLayer();
  setMaskLayer(blueMaskLayer_);
}

void QVStepCircleView::setPersentage(double value) {
  persentage_ = value;
  // The stroke end is a share of the arc's length: 0.5 colours 150° of the 300°.
  colorMaskLayer_->setStrokeEnd(value);
}

double QVStepCircleView::fraction(double value, const std::string& targetValue) {
  const double target = fnd::doubleValue(fnd::Json(targetValue));
  // A target text of "0", a negative number or one that is not a number gives 0, so the division
  // below never divides by zero.
  if (!(target > 0) || !std::isfinite(target)) return 0;
  const double f = value / target;
  // An infinite or NaN value also gives 0, not 1. Otherwise the result is clamped: 2500 against
  // "10000" gives 0.25, and 15000 gives 1.
  if (!std::isfinite(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}
