/*
 * Value types for 2-D geometry in points, with y growing downwards: points, sizes, rects, edge
 * insets and affine transforms, each a few doubles copied by value. Rect reads its edges through
 * minX/maxX/minY/maxY, which take the min and max of the origin and far side, so a rect with a
 * negative width or height still has ordered edges; contains, intersection, unionWith and integral
 * are built on those. AffineTransform maps points, sizes and rects with the six coefficients a, b,
 * c, d, tx, ty, and its builders compose by matrix product in a fixed order.
 */
#pragma once
// Points, sizes, rectangles, edge insets and affine transforms in points (y grows downwards).
// Header-only value types. Here in render, not ui, so the painter depends on nothing above it;
// ui/Geometry.h gives the view tree the same types under ui::.
#include <algorithm>
#include <cmath>

namespace gfx {

struct Point {
  double x = 0, y = 0;
  constexpr Point() = default;
  constexpr Point(double x_, double y_) : x(x_), y(y_) {}
  constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator*(double k) const { return {x * k, y * k}; }
  constexpr bool operator==(const Point&) const = default;
  // Euclidean distance through std::hypot, so (0,0) to (3,4) gives 5.
  double distanceTo(Point o) const { return std::hypot(x - o.x, y - o.y); }
};

struct Size {
  double width = 0, height = 0;
  constexpr Size() = default;
  constexpr Size(double w, double h) : width(w), height(h) {}
  constexpr bool operator==(const Size&) const = default;
  // Negative sides count as empty too, not only zero ones.
  constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
  constexpr Size operator*(double k) const { return {width * k, height * k}; }
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  constexpr EdgeInsets() = default;
  constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
  constexpr bool operator==(const EdgeInsets&) const = default;
  constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
};

struct Rect {
  Point origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr bool operator==(const Rect&) const = default;

  constexpr double x() const { return origin.x; }
  constexpr double y() const { return origin.y; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }
  // A rect with a negative size still orders its edges: (10,0,-4,5) spans x from 6 to 10.
  constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
  constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
  constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
  constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
  // Mid values use the signed size, which still lands on the middle: (10,0,-4,5) gives midX 8.
  constexpr double midX() const { return origin.x + size.width / 2; }
  constexpr double midY() const { return origin.y + size.height / 2; }
  constexpr Point center() const { return {midX(), midY()}; }
  constexpr bool isEmpty() const { return size.isEmpty(); }

  // Half-open on the far edges, as hit-testing expects: (0,0,10,10) holds 0 but not 10.
  constexpr bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  // Edges are compared inclusively here, unlike contains(Point), so a rect contains itself and an
  // empty rect lying on its far edge.
  constexpr bool contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
  }
  // Comparisons are strict, so rects that only share an edge, like (0,0,10,10) and (10,0,5,5), do
  // not intersect.
  constexpr bool intersects(const Rect& r) const {
    return r.minX() < maxX() && r.maxX() > minX() && r.minY() < maxY() && r.maxY() > minY();
  }
  // Empty rect at the origin when they do not meet.
  constexpr Rect intersection(const Rect& r) const {
    // Worked through: (0,0,10,10) with (5,5,10,10) gives x0 = y0 = 5 and x1 = y1 = 10, so
    // (5,5,5,5); touching edges give x1 == x0 and fall into the empty case.
    double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  constexpr Rect unionWith(const Rect& r) const {
    // An empty side is ignored rather than pulled in as a point, so the union of (0,0,0,0) and
    // (5,5,2,2) is (5,5,2,2), not a rect reaching the origin.
    if (isEmpty()) return r;
    if (r.isEmpty()) return *this;
    double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // Positive amounts shrink both sides and negative ones grow them; the size may go negative,
  // which isEmpty then reports: (0,0,10,10).insetBy(6,0) has width -2.
  constexpr Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  constexpr Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom};
  }
  constexpr Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  // Smallest rect on whole points that holds this one.
  Rect integral() const {
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
  }
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty. A positive rotation turns clockwise on screen.
struct AffineTransform {
  // Defaults make a value-initialised transform the identity, which identity() and isIdentity()
  // rely on.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  constexpr bool operator==(const AffineTransform&) const = default;
  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  constexpr bool isIdentity() const { return *this == AffineTransform{}; }

  // This transform followed by `then`.
  constexpr AffineTransform concat(const AffineTransform& t) const {
    // Matrix product with points as rows, so the result maps p to t.apply(this->apply(p));
    // translation(5,0).concat(scale(2,2)) has tx = 10 and sends (1,0) to (12,0).
    return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
            c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // As their phone counterparts: the new step applies first, then this transform.
  constexpr AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
  constexpr AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
  AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }

  constexpr double determinant() const { return a * d - b * c; }
  // The identity when the transform cannot be inverted.
  constexpr AffineTransform inverted() const {
    // A zero determinant yields the identity, which cannot be told apart from inverting the
    // identity itself, so callers that need to know check determinant() first.
    double det = determinant();
    if (det == 0) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Ignores tx and ty, since a size is a difference of points; a 90-degree rotation turns (w,h)
  // into (-h,w), so sides can come out negative.
  constexpr Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // Bounding box of the transformed rect.
  Rect apply(const Rect& r) const {
    // All four corners are mapped because a rotation or skew can make any of them the extreme;
    // (0,0,2,2) rotated by 45 degrees gives a box about 2.83 wide.
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

}  // namespace gfx
