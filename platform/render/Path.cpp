/*
 * Records a vector path as a flat list of elements, each an op code with up to six numbers, and
 * builds rects, rounded rects, ovals and quadratic curves from the primitive moveTo, lineTo,
 * curveTo, addArc and close. Queries read the list back: bounds measures every stored point, and
 * transformed rebuilds the path through an affine transform, first turning each arc into cubic
 * curves of at most a quarter turn. Elements are stored as given, with no check that a path begins
 * with a move.
 */
#include "render/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
  Path p;
  p.addRoundedRect(r, radius);
  return p;
}

Path Path::oval(const Rect& r) {
  Path p;
  p.addOval(r);
  return p;
}

Path Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Path p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

// Braced init zero-fills the unused slots of v, which operator== relies on when it compares all
// six.
void Path::moveTo(Point p) { elements_.push_back({Op::Move, {p.x, p.y}}); }
void Path::lineTo(Point p) { elements_.push_back({Op::Line, {p.x, p.y}}); }

void Path::curveTo(Point c1, Point c2, Point end) {
  elements_.push_back({Op::Curve, {c1.x, c1.y, c2.x, c2.y, end.x, end.y}});
}

void Path::quadTo(Point control, Point end) {
  // The current point is the last element's end point.
  Point start;
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (it->op == Op::Move || it->op == Op::Line) { start = {it->v[0], it->v[1]}; break; }
    if (it->op == Op::Curve) { start = {it->v[4], it->v[5]}; break; }
    if (it->op == Op::Arc) {
      double a = it->v[4];
      // An arc ends at its end angle, v[4], on its circle.
      start = {it->v[0] + it->v[2] * std::cos(a), it->v[1] + it->v[2] * std::sin(a)};
      break;
    }
  }
  // Degree elevation puts each cubic control two thirds of the way toward the quadratic one: start
  // (0,0), control (3,3), end (6,0) gives c1 (2,2) and c2 (4,2).
  Point c1 = start + (control - start) * (2.0 / 3.0);
  Point c2 = end + (control - end) * (2.0 / 3.0);
  curveTo(c1, c2, end);
}

void Path::addArc(Point c, double radius, double startAngle, double endAngle, bool clockwise) {
  elements_.push_back({Op::Arc, {c.x, c.y, radius, startAngle, endAngle, clockwise ? 1.0 : 0.0}});
}

void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
  // The radius is clamped to half the shorter side: a 100×40 rect asked for 30 gets 20.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) return addRect(r);
  constexpr double pi = std::numbers::pi;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  moveTo({x0 + radius, y0});
  // Each corner is a quarter turn increasing in angle, clockwise on a y-down screen, starting at
  // the top-right corner.
  addArc({x1 - radius, y0 + radius}, radius, -pi / 2, 0, true);
  addArc({x1 - radius, y1 - radius}, radius, 0, pi / 2, true);
  addArc({x0 + radius, y1 - radius}, radius, pi / 2, pi, true);
  addArc({x0 + radius, y0 + radius}, radius, pi, 3 * pi / 2, true);
  close();
}

void Path::addOval(const Rect& r) {
  // Four quarter curves (kappa approximation of an ellipse).
  constexpr double k = 0.5522847498307936;
  double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
  curveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
  curveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
  curveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
  close();
}

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

void Path::close() { elements_.push_back({Op::Close, {}}); }

Rect Path::bounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](double x, double y) {
    if (!any) {
      x0 = x1 = x, y0 = y1 = y, any = true;
      return;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  };
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::Move:
      case Op::Line: add(e.v[0], e.v[1]); break;
      case Op::Curve:
        add(e.v[0], e.v[1]), add(e.v[2], e.v[3]), add(e.v[4], e.v[5]);
        break;
      case Op::Arc:
        // Each arc adds the square around its full circle, whatever its sweep.
        add(e.v[0] - e.v[2], e.v[1] - e.v[2]), add(e.v[0] + e.v[2], e.v[1] + e.v[2]);
        break;
      case Op::Close: break;
    }
  }
  // With no point-bearing element the result is a default Rect.
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

namespace {

// An arc as cubic curves of at most a quarter turn each; the first element joins or moves to
// the start.
void arcToCurves(const Path::Element& e, bool hasCurrent, Path& out) {
  double cx = e.v[0], cy = e.v[1], r = e.v[2], a0 = e.v[3], a1 = e.v[4];
  bool cw = e.v[5] != 0;
  constexpr double two_pi = 2 * std::numbers::pi;
  // The sweep is normalised so that clockwise arcs run with increasing angle and counter-clockwise
  // ones with decreasing angle. Equal angles give a zero sweep and one degenerate curve.
  if (cw) {
    while (a1 < a0) a1 += two_pi;
  } else {
    while (a1 > a0) a1 -= two_pi;
  }
  Point start{cx + r * std::cos(a0), cy + r * std::sin(a0)};
  if (hasCurrent)
    out.lineTo(start);
  else
    out.moveTo(start);
  double total = a1 - a0;
  // The small epsilon keeps an exact quarter turn from rounding up to two segments; a half turn
  // gives n = 2 and steps of π/2.
  int n = std::max(1, int(std::ceil(std::abs(total) / (std::numbers::pi / 2) - 1e-9)));
  double step = total / n;
  // 4/3·tan(step/4) is the tangent length that makes a cubic match a circular arc of that step.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    double s = a0 + i * step, t = s + step;
    Point p0{cx + r * std::cos(s), cy + r * std::sin(s)};
    Point p3{cx + r * std::cos(t), cy + r * std::sin(t)};
    // The controls lie along the circle's tangent (−sin, cos), forward from p0 and backward from
    // p3.
    Point c1{p0.x - k * r * std::sin(s), p0.y + k * r * std::cos(s)};
    Point c2{p3.x + k * r * std::sin(t), p3.y - k * r * std::cos(t)};
    out.curveTo(c1, c2, p3);
  }
}

}  // namespace

Path Path::transformed(const AffineTransform& t) const {
  Path out;
  bool hasCurrent = false;
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::Move: {
        auto p = t.apply(Point{e.v[0], e.v[1]});
        out.moveTo(p);
        hasCurrent = true;
        break;
      }
      case Op::Line:
        out.lineTo(t.apply(Point{e.v[0], e.v[1]}));
        hasCurrent = true;
        break;
      case Op::Curve:
        out.curveTo(t.apply(Point{e.v[0], e.v[1]}), t.apply(Point{e.v[2], e.v[3]}),
                    t.apply(Point{e.v[4], e.v[5]}));
        hasCurrent = true;
        break;
      case Op::Arc: {
        Path tmp;
        // Every arc becomes curves here, whatever the transform. The temporary holds only moves,
        // lines and curves, so the recursive call does not recurse again.
        arcToCurves(e, hasCurrent, tmp);
        out.append(tmp.transformed(t));
        hasCurrent = true;
        break;
      }
      case Op::Close:
        out.close();
        break;
    }
  }
  return out;
}

bool Path::operator==(const Path& o) const {
  // Values are compared exactly, including slots an op leaves at zero.
  if (elements_.size() != o.elements_.size()) return false;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i].op != o.elements_[i].op) return false;
    for (int k = 0; k < 6; ++k)
      if (elements_[i].v[k] != o.elements_[i].v[k]) return false;
  }
  return true;
}

}  // namespace gfx
