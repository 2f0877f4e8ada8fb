/*
 * Keeps a tree of layers. Parents own their children through shared pointers, each child points
 * back to its parent, and a root may point to a hosting view. Any property change walks up to the
 * root and marks that view damaged. render places a layer at its frame with its transform applied
 * about the frame's centre. renderLocal draws the background, the content, the sublayers sorted by
 * zPosition and the border, then applies the mask and opacity through painter groups. ShapeLayer
 * and GradientLayer only supply content drawing, content extent and animation timing; ShapeLayer's
 * stroke end can animate on the fnd::Clock, evaluated at the `now` passed to render.
 */
#include "ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/View.h"

namespace ui {

Layer::Layer() = default;
Layer::Layer(const Rect& frame) : frame_(frame) {}

Layer::~Layer() {
  // Children and the mask can outlive this layer through other shared owners, so their back
  // pointers are cleared and never point to a destroyed layer.
  for (auto& s : sublayers_) s->superlayer_ = nullptr;
  if (mask_) mask_->superlayer_ = nullptr;
}

void Layer::changed() {
  // Only the root carries the host view. A tree that is not in a view calls
  // View::noteChangeOffScreen instead.
  const Layer* root = this;
  while (root->superlayer_) root = root->superlayer_;
  if (root->hostView_)
    root->hostView_->markDamaged();
  else
    View::noteChangeOffScreen();  // not in a view: nothing on the screen changed
}

void Layer::setNeedsDisplay() { changed(); }

void Layer::setFrame(const Rect& r) {
  if (r == frame_) return;
  frame_ = r;
  changed();
}

void Layer::setTransform(const AffineTransform& t) {
  if (t == transform_) return;
  transform_ = t;
  changed();
}

void Layer::setOpacity(float o) {
  o = std::clamp(o, 0.0f, 1.0f);
  if (o == opacity_) return;
  opacity_ = o;
  changed();
}

void Layer::setHidden(bool h) {
  if (h == hidden_) return;
  hidden_ = h;
  changed();
}

void Layer::setBackgroundColor(const Color& c) {
  if (c == background_) return;
  background_ = c;
  changed();
}

void Layer::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = std::max(0.0, r);
  changed();
}

void Layer::setMasksToBounds(bool m) {
  if (m == masksToBounds_) return;
  masksToBounds_ = m;
  changed();
}

void Layer::setBorderWidth(double w) {
  if (w == borderWidth_) return;
  borderWidth_ = std::max(0.0, w);
  changed();
}

void Layer::setBorderColor(const Color& c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  changed();
}

void Layer::setZPosition(double z) {
  if (z == zPosition_) return;
  zPosition_ = z;
  changed();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // Walking up from this layer rejects inserting one of its own ancestors, which would close a
  // cycle; inserting the layer into itself is refused just above.
  for (Layer* p = superlayer_; p; p = p->superlayer_)
    if (p == layer.get()) return;  // no cycles
  // Detaching first keeps a layer in at most one list. The index is clamped after that removal, so
  // an index past the end appends.
  layer->removeFromSuperlayer();
  layer->superlayer_ = this;
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), std::move(layer));
  changed();
}

void Layer::removeFromSuperlayer() {
  // Erasing this layer from its parent's list may drop its last owner; the locked pointer keeps it
  // alive until the method returns.
  auto keep = weak_from_this().lock();
  auto drop = [this](std::vector<std::shared_ptr<Layer>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [this](auto& l) { return l.get() == this; });
    if (it != list.end()) list.erase(it);
  };
  // Damage is marked before unlinking, while changed() can still reach the view where the layer
  // showed.
  if (superlayer_ || hostView_) changed();  // where it showed
  if (superlayer_) {
    Layer* parent = superlayer_;
    superlayer_ = nullptr;
    if (parent->mask_.get() == this) parent->mask_.reset();
    drop(parent->sublayers_);
  } else if (hostView_) {
    View* host = hostView_;
    hostView_ = nullptr;
    if (host->maskLayer_.get() == this) host->maskLayer_.reset();
    drop(host->sublayers_);
  }
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
  // The old mask loses its back pointer. The new mask is detached from wherever it was and
  // parented here, so its changes reach this layer's host.
  if (mask_) mask_->superlayer_ = nullptr;
  if (mask) {
    mask->removeFromSuperlayer();
    mask->superlayer_ = this;
  }
  mask_ = std::move(mask);
  changed();
}

void Layer::render(gfx::Painter& p, double now) const {
  // A layer below 0.01 opacity, or with a singular transform (determinant 0, such as scale 0),
  // draws nothing, sublayers included.
  if (hidden_ || opacity_ < 0.01f) return;
  if (transform_.determinant() == 0) return;
  p.save();
  p.translate(frame_.x(), frame_.y());
  if (!transform_.isIdentity()) {
    // Turning about the centre: for a 100×50 frame the painter shifts by (50,25), applies the
    // transform, then shifts back.
    p.translate(frame_.width() / 2, frame_.height() / 2);
    p.concat(transform_);
    p.translate(-frame_.width() / 2, -frame_.height() / 2);
  }
  renderLocal(p, now);
  p.restore();
}

std::optional<Rect> Layer::drawnExtent() const {
  // A transform makes the extent unknown, here or in any sublayer. Otherwise the bounds, the
  // content extent and the sublayers' extents are unioned and shifted into the parent's
  // coordinates.
  if (!transform_.isIdentity()) return std::nullopt;
  Rect local = bounds().unionWith(contentExtent());
  for (const auto& s : sublayers_) {
    auto e = s->drawnExtent();
    if (!e) return std::nullopt;
    local = local.unionWith(*e);
  }
  return local.offsetBy(frame_.x(), frame_.y());
}

void Layer::renderLocal(gfx::Painter& p, double now) const {
  // The background, the clip and the border all use this same pixel-aligned rect.
  const Rect edges = p.pixelAligned(bounds());  // as a view's: whole device pixels
  bool faded = opacity_ < 1;
  // Opacity below 1 draws everything into one group and composites it once at popGroup, so
  // overlapping sublayers do not show through one another.
  if (faded) p.pushGroup();
  // The mask's extent comes out in this layer's coordinates, since this layer is the mask's
  // parent. Clipping to it keeps the masked groups small; a transformed mask has no extent and
  // leaves them unclipped.
  const std::optional<Rect> maskArea = mask_ ? mask_->drawnExtent() : std::nullopt;
  if (maskArea) {
    p.save();
    p.clipRect(*maskArea);
  }
  if (mask_) p.pushGroup();
  if (!background_.isClear()) {
    if (cornerRadius_ > 0)
      p.fillRoundedRect(edges, cornerRadius_, background_);
    else
      p.fillRect(edges, background_);
  }
  // This save/restore pair limits the masksToBounds clip to content and sublayers, so the border
  // drawn afterwards is not clipped.
  p.save();
  if (masksToBounds_) {
    if (cornerRadius_ > 0)
      p.clipRoundedRect(edges, cornerRadius_);
    else
      p.clipRect(edges);
  }
  drawContent(p, now);
  if (!sublayers_.empty()) {
    std::vector<const Layer*> order;
    order.reserve(sublayers_.size());
    for (auto& s : sublayers_) order.push_back(s.get());
    // Sorting a copy of pointers keeps sublayers_ untouched in this const method; stable_sort
    // keeps the order added among equal zPositions.
    std::stable_sort(order.begin(), order.end(),
                     [](const Layer* a, const Layer* b) { return a->zPosition_ < b->zPosition_; });
    for (const Layer* s : order) s->render(p, now);
  }
  p.restore();
  if (borderWidth_ > 0 && !borderColor_.isClear()) {
    double half = borderWidth_ / 2;
    // The stroke is centred on its path, so insetting by half the width keeps it inside the
    // bounds. Example: width 2 and radius 10 give a rect inset by 1 with radius 9.
    p.strokeRoundedRect(edges.insetBy(half, half), std::max(0.0, cornerRadius_ - half), borderColor_, borderWidth_);
  }
  if (mask_) {
    // The mask renders into its own group, and popGroupMasked applies it to the content group
    // pushed before the background.
    p.pushGroup();
    mask_->render(p, now);
    p.popGroupMasked();
  }
  if (maskArea) p.restore();
  if (faded) p.popGroup(opacity_);
}

// ---- ShapeLayer ----

void ShapeLayer::setPath(BezierPath p) {
  path_ = std::move(p);
  changed();
}

void ShapeLayer::setFillColor(const Color& c) {
  if (c == fill_) return;
  fill_ = c;
  changed();
}

void ShapeLayer::setStrokeColor(const Color& c) {
  if (c == stroke_) return;
  stroke_ = c;
  changed();
}

void ShapeLayer::setLineWidth(double w) {
  if (w == lineWidth_) return;
  lineWidth_ = std::max(0.0, w);
  changed();
}

void ShapeLayer::setLineCap(gfx::LineCap c) {
  cap_ = c;
  changed();
}

void ShapeLayer::setLineJoin(gfx::LineJoin j) {
  join_ = j;
  changed();
}

void ShapeLayer::setLineDashPattern(std::vector<double> d) {
  dash_ = std::move(d);
  changed();
}

void ShapeLayer::setLineDashPhase(double p) {
  dashPhase_ = p;
  changed();
}

void ShapeLayer::setFillRuleEvenOdd(bool e) {
  evenOdd_ = e;
  changed();
}

void ShapeLayer::setStrokeStart(double s) {
  s = std::clamp(s, 0.0, 1.0);
  if (s == strokeStart_) return;
  strokeStart_ = s;
  changed();
}

void ShapeLayer::setStrokeEnd(double e) {
  e = std::clamp(e, 0.0, 1.0);
  // Setting the value directly cancels any running animation, so the new value shows at once.
  strokeEndAnim_.reset();
  if (e == strokeEnd_) return;
  strokeEnd_ = e;
  changed();
}

void ShapeLayer::animateStrokeEnd(double from, double to, double duration, double springDamping) {
  to = std::clamp(to, 0.0, 1.0);
  // The model value jumps to the target at once; only the presentation value moves from `from`.
  strokeEnd_ = to;
  double now = fnd::Clock::current().now();
  // A negative duration is stored as 0. `from` is not clamped here; presentationStrokeEnd clamps
  // its result.
  strokeEndAnim_ = std::make_unique<Anim>(Anim{from, to, now, std::max(0.0, duration), springDamping});
  AnimationTiming t;
  t.begin = now;
  t.duration = duration;
  noteAnimation(t);
  changed();
}

double ShapeLayer::presentationStrokeEnd(double now) const {
  // With no animation, an infinite `now`, or (below) any time at or after the end, the model value
  // is returned.
  if (!strokeEndAnim_ || std::isinf(now)) return strokeEnd_;
  const Anim& a = *strokeEndAnim_;
  if (now >= a.begin + a.duration) return strokeEnd_;
  AnimationTiming t;
  t.begin = a.begin;
  t.duration = a.duration;
  if (a.damping > 0) {
    t.curve = AnimationCurve::Spring;
    t.damping = a.damping;
  }
  // Example: from 0.2 to 1 at progress 0.5 gives 0.6. The clamp keeps the result within 0…1
  // whatever progress returns.
  return std::clamp(a.from + (a.to - a.from) * t.progress(now), 0.0, 1.0);
}

void ShapeLayer::drawContent(gfx::Painter& p, double now) const {
  if (path_.empty()) return;
  if (!fill_.isClear()) p.fillPath(path_, fill_, evenOdd_ ? gfx::FillRule::EvenOdd : gfx::FillRule::NonZero);
  if (!stroke_.isClear() && lineWidth_ > 0) {
    gfx::StrokeStyle st;
    st.lineWidth = lineWidth_;
    st.cap = cap_;
    st.join = join_;
    st.dash = dash_;
    st.dashPhase = dashPhase_;
    // The stroke runs from strokeStart to the end value presented at `now`.
    p.strokePath(path_, stroke_, st, strokeStart_, presentationStrokeEnd(now));
  }
}

double ShapeLayer::contentAnimationEnd() const {
  // The animation's end is still reported after it has finished, because the record is cleared
  // only by setStrokeEnd or replaced by a new animation.
  return strokeEndAnim_ ? strokeEndAnim_->begin + strokeEndAnim_->duration : Layer::contentAnimationEnd();
}

Rect ShapeLayer::contentExtent() const {
  if (path_.empty()) return {};
  // A miter may reach out to the default limit (10) times half the width.
  const double reach = (!stroke_.isClear() && lineWidth_ > 0) ? lineWidth_ * 5 + 1 : 1;
  return path_.bounds().insetBy(-reach, -reach);
}

// ---- GradientLayer ----

void GradientLayer::setColors(std::vector<Color> c) {
  colors_ = std::move(c);
  changed();
}

void GradientLayer::setLocations(std::vector<double> l) {
  locations_ = std::move(l);
  changed();
}

void GradientLayer::setStartPoint(Point p) {
  start_ = p;
  changed();
}

void GradientLayer::setEndPoint(Point p) {
  end_ = p;
  changed();
}

void GradientLayer::drawContent(gfx::Painter& p, double) const {
  Rect b = bounds();
  if (colors_.empty() || b.isEmpty()) return;
  // Unit points are scaled to the bounds: the defaults (0.5,0) and (0.5,1) in a 200×80 box become
  // (100,0) and (100,80).
  p.fillLinearGradient(b, colors_, locations_, {start_.x * b.width(), start_.y * b.height()},
                       {end_.x * b.width(), end_.y * b.height()});
}

}  // namespace ui
