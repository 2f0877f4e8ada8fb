#pragma once
// A recorded vector path in points: lines, arcs, Bézier curves, rects, rounded rects and ovals.
// It owns no Cairo state; the painter replays it. Arcs take angles in radians measured from the
// positive x axis; `clockwise` is as seen on screen (y down).
#include <vector>

#include "render/Geometry.h"

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

class Path {
 public:
  enum class Op { Move, Line, Curve, Arc, Close };
  struct Element {
    Op op;
    double v[6];  // Move/Line: x y. Curve: c1 c2 end. Arc: cx cy r start end clockwise(0/1).
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double radius);
  static Path oval(const Rect& r);
  static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point control1, Point control2, Point end);
  void quadTo(Point control, Point end);
  // Joins the current point to the arc's start with a line, as the phone's arc does.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double radius);
  void addOval(const Rect& r);
  void append(const Path& other);
  void close();

  bool empty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  // Bounding box of the points and control points (arcs counted by their full circle).
  Rect bounds() const;
  // The same path moved through a transform (arcs become curves when the transform is not a
  // translation or uniform scale).
  Path transformed(const AffineTransform& t) const;

  bool operator==(const Path&) const;

 private:
  std::vector<Element> elements_;
};

}  // namespace gfx
