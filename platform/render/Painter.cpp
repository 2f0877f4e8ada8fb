/*
 * Implements Painter on a Cairo context: each constructor ends in init, which scales the context
 * so every later coordinate is in points, and each draw call starts a fresh path, builds it with
 * the helpers in the anonymous namespace, sets a colour, pattern or surface as source, then fills,
 * strokes or paints. save/restore and pushGroup/popGroup keep counters so the destructor can
 * unwind what callers left open before releasing the context. Trimmed strokes work on a flattened
 * copy of the path; bitmaps go through Cairo patterns, or for drawBitmapAtPixels straight to
 * pixman when the target and clip allow it.
 */
#include "render/Painter.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/Bitmap.h"

namespace gfx {

namespace {

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Appends Path elements to the current Cairo path without clearing it, so callers call
// cairo_new_path first. An Arc holds centre (v[0], v[1]), radius v[2], start and end angles v[3]
// and v[4], and a direction flag v[5]: nonzero draws with increasing angle, zero with decreasing
// angle.
void appendPath(cairo_t* cr, const Path& path) {
  for (const auto& e : path.elements()) {
    const double* v = e.v;
    switch (e.op) {
      case Path::Op::Move: cairo_move_to(cr, v[0], v[1]); break;
      case Path::Op::Line: cairo_line_to(cr, v[0], v[1]); break;
      case Path::Op::Curve: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case Path::Op::Arc:
        // A zero or negative radius drops the element entirely, adding no line or point.
        if (v[2] <= 0) break;
        if (v[5] != 0)
          cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]);
        else
          cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]);
        break;
      case Path::Op::Close: cairo_close_path(cr); break;
    }
  }
}

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
  // The radius is capped at half the shorter side, so a 100×40 rect with radius 30 uses 20 and its
  // short ends become half circles; a zero result falls back to a plain rectangle.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  constexpr double pi = 3.14159265358979323846;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // A new sub-path keeps the first arc from being joined by a line to where the path last ended;
  // the four arcs then run clockwise on screen from the top-right corner, each adding the straight
  // edge leading to its start.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -pi / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, pi / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, pi / 2, pi);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Replaces the current path by the part between the fractions `from` and `to` of its length.
void trimPath(cairo_t* cr, double from, double to) {
  // Flattening turns curves and arcs into line segments, so lengths below are plain distances; the
  // copy is taken before cairo_new_path empties the context's path.
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  cairo_new_path(cr);
  // Each segment records whether it opens a sub-path, so the walk below starts a new piece there
  // instead of joining across a move.
  struct Seg {
    double ax, ay, bx, by;
    bool startsSubpath;
  };
  std::vector<Seg> segs;
  double cx = 0, cy = 0, sx = 0, sy = 0;
  bool pendingMove = true;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        cx = sx = d[1].point.x, cy = sy = d[1].point.y;
        pendingMove = true;
        break;
      case CAIRO_PATH_LINE_TO:
        segs.push_back({cx, cy, d[1].point.x, d[1].point.y, pendingMove});
        cx = d[1].point.x, cy = d[1].point.y;
        pendingMove = false;
        break;
      // A close adds the edge back to the sub-path's start, so a closed shape's length includes
      // its closing edge.
      case CAIRO_PATH_CLOSE_PATH:
        segs.push_back({cx, cy, sx, sy, pendingMove});
        cx = sx, cy = sy;
        pendingMove = false;
        break;
      default: break;
    }
  }
  cairo_path_destroy(flat);
  double total = 0;
  for (const auto& s : segs) total += std::hypot(s.bx - s.ax, s.by - s.ay);
  // Fractions become distances: a 10-point square (perimeter 40) trimmed from 0.25 to 0.5 gives lo
  // = 10 and hi = 20, which selects just its second side.
  double lo = from * total, hi = to * total, acc = 0;
  bool drawing = false;
  for (const auto& s : segs) {
    double len = std::hypot(s.bx - s.ax, s.by - s.ay);
    double a = acc, b = acc + len;
    acc = b;
    if (s.startsSubpath) drawing = false;
    // Zero-length segments and those wholly outside lo…hi add nothing; once a segment starts at or
    // past hi every later one does too, so the walk stops.
    if (len <= 0 || b <= lo || a >= hi) {
      if (a >= hi) break;
      continue;
    }
    // t0 and t1 are where lo and hi fall within this segment, clamped to its ends; for the
    // square's second side, a = 10 and b = 20 give t0 = 0 and t1 = 1.
    double t0 = std::max(0.0, (lo - a) / len), t1 = std::min(1.0, (hi - a) / len);
    double x0 = s.ax + (s.bx - s.ax) * t0, y0 = s.ay + (s.by - s.ay) * t0;
    double x1 = s.ax + (s.bx - s.ax) * t1, y1 = s.ay + (s.by - s.ay) * t1;
    // A move is needed at a sub-path start or when the piece begins inside a segment; otherwise
    // the line continues the previous one so the join is drawn. The result is open lines only, so
    // even a closed shape gets caps at its cut ends.
    if (!drawing || t0 > 0) cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    drawing = true;
  }
}

void applyStroke(cairo_t* cr, const StrokeStyle& st) {
  cairo_set_line_width(cr, st.lineWidth);
  cairo_set_line_cap(cr, st.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : st.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, st.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : st.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, st.miterLimit);
  // A dash is used only with some positive length and no negative one, since Cairo puts the
  // context in an error state for a negative or all-zero dash; other lists draw solid, which also
  // clears a dash left by an earlier stroke.
  bool dashed = !st.dash.empty() && std::any_of(st.dash.begin(), st.dash.end(), [](double d) { return d > 0; }) &&
                std::all_of(st.dash.begin(), st.dash.end(), [](double d) { return d >= 0; });
  if (dashed)
    cairo_set_dash(cr, st.dash.data(), int(st.dash.size()), st.dashPhase);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}

// An empty list counts as finite; NaN and infinities fail, and callers use this to skip such
// input.
bool finite(std::initializer_list<double> vs) {
  for (double v : vs)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// The context is created on the bitmap's surface and owned outright; target_ keeps the bitmap, and
// so its surface, alive as long as the painter.
Painter::Painter(std::shared_ptr<Bitmap> target, double scale) : target_(std::move(target)) {
  cr_ = cairo_create(target_->surface());
  ownsContext_ = true;
  init(scale);
}

// A borrowed context takes its own reference plus a cairo_save, so the destructor can hand it back
// with the caller's transform, clip and source as they were, without the scale init adds.
Painter::Painter(cairo_t* cr, double scale) : cr_(cairo_reference(cr)) {
  cairo_save(cr_);
  init(scale);
}

void Painter::init(double scale) {
  // A zero, negative or NaN scale falls back to 1. The scale is the first transform applied, so
  // every later coordinate is in points.
  scale_ = scale > 0 ? scale : 1;
  cairo_scale(cr_, scale_, scale_);
}

Painter::~Painter() {
  while (groupDepth_ > 0) popGroup();
  while (depth_ > 0) restore();
  // Groups still open are popped at full alpha and saves still open are restored first, so this
  // final cairo_restore matches the save made in the borrowing constructor.
  if (!ownsContext_) cairo_restore(cr_);
  cairo_destroy(cr_);
}

void Painter::save() {
  cairo_save(cr_);
  ++depth_;
}

void Painter::restore() {
  // Extra restores are ignored, so callers cannot undo the constructor's save or the initial
  // scale.
  if (depth_ == 0) return;
  cairo_restore(cr_);
  --depth_;
}

void Painter::translate(double dx, double dy) {
  if (finite({dx, dy})) cairo_translate(cr_, dx, dy);
}

void Painter::scaleBy(double sx, double sy) {
  // A zero factor would make the matrix singular, so such calls are dropped along with non-finite
  // ones.
  if (finite({sx, sy}) && sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}

void Painter::rotate(double radians) {
  if (finite({radians})) cairo_rotate(cr_, radians);
}

void Painter::concat(const AffineTransform& t) {
  // A singular matrix would put the context in an error state for good; callers skip drawing
  // what such a transform flattens.
  if (!finite({t.a, t.b, t.c, t.d, t.tx, t.ty}) || t.determinant() == 0) return;
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(cr_, &m);
}

AffineTransform Painter::transform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // Cairo's matrix stores xx, yx, xy, yy, x0, y0, which are a, b, c, d, tx, ty in that order; the
  // result includes the scale from init and, for a borrowed context, the caller's own transform.
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

Rect Painter::pixelAligned(const Rect& r) const {
  const AffineTransform t = transform();
  // Rotations and skews (b or c nonzero), zero scales, empty rects and non-finite values return r
  // untouched.
  if (t.b != 0 || t.c != 0 || t.a == 0 || t.d == 0 || r.isEmpty() ||
      !finite({t.a, t.d, t.tx, t.ty, r.x(), r.y(), r.width(), r.height()}))
    return r;
  // Both edges go to the pixel edge nearest them the same way, so a shared edge stays shared.
  auto axis = [](double lo, double hi, double k, double offset) {
    // Example at scale 2 with offset 0: edges 0.3 and 5.2 map to 0.6 and 10.4, round to pixels 1
    // and 10, and come back as x 0.5 with width 4.5.
    double a = k * lo + offset, b = k * hi + offset;
    // A negative k (a flip) reverses the mapped edges, so they are sorted before rounding and
    // again after mapping back.
    if (a > b) std::swap(a, b);
    double pa = std::floor(a + 0.5), pb = std::floor(b + 0.5);
    // When both edges round to the same pixel the rect gets the pixel holding its midpoint: edges
    // 1.1 and 1.2 at scale 2 map to 2.2 and 2.4, both round to 2, so the result runs from 1 to
    // 1.5, one device pixel.
    if (pb <= pa) pa = std::floor((a + b) / 2), pb = pa + 1;
    double from = (pa - offset) / k, to = (pb - offset) / k;
    if (from > to) std::swap(from, to);
    return std::pair{from, to - from};
  };
  auto [x, w] = axis(r.minX(), r.maxX(), t.a, t.tx);
  auto [y, h] = axis(r.minY(), r.maxY(), t.d, t.ty);
  return {x, y, w, h};
}

void Painter::clipRect(const Rect& r) {
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr_);
}

void Painter::clipPixels(const Rect& pixels) {
  // The identity matrix holds only while the rectangle is built, so `pixels` is read in target
  // pixels; the clip stays fixed in device space once the saved matrix is back.
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
  cairo_clip(cr_);
  cairo_set_matrix(cr_, &m);
}

void Painter::clipRoundedRect(const Rect& r, double radius) {
  roundedRectPath(cr_, r, radius);
  cairo_clip(cr_);
}

void Painter::clipPath(const Path& path, FillRule rule) {
  // The fill rule set here stays on the context for later fills that do not set their own.
  cairo_new_path(cr_);
  appendPath(cr_, path);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

Rect Painter::clipBounds() const {
  double x0, y0, x1, y1;
  // Cairo reports the extents in user space, so under a rotation this is the clip's bounding box,
  // not the clip itself.
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Painter::clipIsEmpty() const { return clipBounds().isEmpty(); }

void Painter::clear(const Color& color) {
  cairo_save(cr_);
  // Resetting the clip inside save/restore paints the whole target while the caller's clip comes
  // back afterwards; the SOURCE operator replaces pixels, alpha included, rather than blending
  // over them.
  cairo_reset_clip(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  setColor(cr_, color);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Painter::clearWithinClip(const Color& color) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  setColor(cr_, color);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Painter::fillRect(const Rect& r, const Color& c) {
  if (c.isClear() || r.isEmpty()) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  setColor(cr_, c);
  cairo_fill(cr_);
}

void Painter::strokeRect(const Rect& r, const Color& c, double lineWidth) {
  if (c.isClear() || lineWidth <= 0) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
  cairo_set_line_width(cr_, lineWidth);
  // The dash is reset because applyStroke leaves any dash from an earlier strokePath on the
  // context.
  cairo_set_dash(cr_, nullptr, 0, 0);
  setColor(cr_, c);
  cairo_stroke(cr_);
}

void Painter::fillRoundedRect(const Rect& r, double radius, const Color& c) {
  if (c.isClear() || r.isEmpty()) return;
  cairo_new_path(cr_);
  roundedRectPath(cr_, r, radius);
  setColor(cr_, c);
  cairo_fill(cr_);
}

void Painter::strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth) {
  if (c.isClear() || lineWidth <= 0) return;
  cairo_new_path(cr_);
  roundedRectPath(cr_, r, radius);
  cairo_set_line_width(cr_, lineWidth);
  cairo_set_dash(cr_, nullptr, 0, 0);
  setColor(cr_, c);
  cairo_stroke(cr_);
}

void Painter::fillEllipse(const Rect& r, const Color& c) { fillPath(Path::oval(r), c); }

void Painter::fillPath(const Path& path, const Color& c, FillRule rule) {
  if (c.isClear() || path.empty()) return;
  cairo_new_path(cr_);
  appendPath(cr_, path);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  setColor(cr_, c);
  cairo_fill(cr_);
}

void Painter::strokePath(const Path& path, const Color& c, const StrokeStyle& style, double start,
                         double end) {
  start = std::clamp(start, 0.0, 1.0);
  end = std::clamp(end, 0.0, 1.0);
  // Clamping comes first, so out-of-range fractions act as 0 or 1, and a reversed pair such as
  // start 0.8, end 0.2 draws nothing.
  if (c.isClear() || path.empty() || style.lineWidth <= 0 || end <= start) return;
  cairo_new_path(cr_);
  appendPath(cr_, path);
  // Trimming runs only for a partial range, as it flattens curves; a full stroke keeps Cairo's own
  // curve rendering.
  if (start > 0 || end < 1) trimPath(cr_, start, end);
  applyStroke(cr_, style);
  setColor(cr_, c);
  cairo_stroke(cr_);
}

void Painter::drawLine(Point a, Point b, const Color& c, double lineWidth) {
  Path p;
  p.moveTo(a);
  p.lineTo(b);
  // The default style gives butt caps, miter joins and no dash.
  strokePath(p, c, StrokeStyle{.lineWidth = lineWidth});
}

void Painter::fillLinearGradient(const Rect& area, const std::vector<Color>& colors,
                                 const std::vector<double>& locations, Point start, Point end) {
  if (colors.empty() || area.isEmpty()) return;
  cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  // Locations pair with colours in order; extra locations are ignored, and too few mean an
  // even spread.
  bool useLocations = locations.size() >= colors.size();
  // With too few locations, stops spread evenly: three colours sit at 0, 0.5 and 1, while a single
  // colour sits at 0 and, with PAD extend, covers the whole area.
  for (std::size_t i = 0; i < colors.size(); ++i) {
    double at = useLocations ? locations[i] : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
    const auto& c = colors[i];
    cairo_pattern_add_color_stop_rgba(pat, std::clamp(at, 0.0, 1.0), c.r, c.g, c.b, c.a);
  }
  // PAD carries the end colours past start and end, so parts of the area beyond the axis take the
  // nearest stop.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, area.x(), area.y(), area.width(), area.height());
  cairo_set_source(cr_, pat);
  cairo_fill(cr_);
  cairo_pattern_destroy(pat);
}

void Painter::drawBitmap(const Bitmap& bitmap, const Rect& dst, double alpha, ImageFilter filter) {
  drawBitmap(bitmap, Rect(0, 0, bitmap.width(), bitmap.height()), dst, alpha, filter);
}

void Painter::drawBitmap(const Bitmap& bitmap, const Rect& src, const Rect& dst, double alpha,
                         ImageFilter filter) {
  if (alpha <= 0 || src.isEmpty() || dst.isEmpty()) return;
  if (!finite({dst.x(), dst.y(), dst.width(), dst.height()})) return;
  cairo_save(cr_);
  cairo_translate(cr_, dst.x(), dst.y());
  // Inside this save, user space is src's pixel space placed at dst: a 100-pixel-wide src onto a
  // 50-point dst scales by 0.5.
  cairo_scale(cr_, dst.width() / src.width(), dst.height() / src.height());
  // A part of the bitmap is sampled on its own, so scaling does not blend in its neighbours.
  bool whole = src.x() == 0 && src.y() == 0 && src.width() == bitmap.width() && src.height() == bitmap.height();
  // The subsurface's origin is src's top-left, so the source goes at (0,0) in both cases, and PAD
  // extends src's own edge pixels.
  cairo_surface_t* part =
      whole ? nullptr : cairo_surface_create_for_rectangle(bitmap.surface(), src.x(), src.y(), src.width(), src.height());
  cairo_set_source_surface(cr_, whole ? bitmap.surface() : part, 0, 0);
  cairo_pattern_t* pat = cairo_get_source(cr_);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  // Only the painter's own scale is compared: that 100-pixel src onto a 50-point dst at scale 2
  // lands one to one and gets bilinear filtering, as Fast does.
  bool same = std::abs(dst.width() * scale_ - src.width()) < 1e-6 &&
              std::abs(dst.height() * scale_ - src.height()) < 1e-6;
  cairo_pattern_set_filter(pat, same || filter == ImageFilter::Fast ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, 0, 0, src.width(), src.height());
  // A plain fill is enough at full alpha; partial alpha needs the rectangle as a clip and
  // cairo_paint_with_alpha, since fill takes no alpha.
  if (alpha >= 1) {
    cairo_fill(cr_);
  } else {
    cairo_clip(cr_);
    cairo_paint_with_alpha(cr_, alpha);
  }
  cairo_restore(cr_);
  // The subsurface is released only after restore has dropped it as the source.
  if (part) cairo_surface_destroy(part);
}

void Painter::drawBitmapAtPixel(const Bitmap& bitmap, double x, double y, const Rect* area, BitmapEdges edges) {
  if (!finite({x, y})) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  // The area is added while the point transform is in force; Cairo keeps path coordinates in
  // device space, so switching to the identity next does not move it.
  if (area) cairo_rectangle(cr_, area->x(), area->y(), area->width(), area->height());  // kept in pixels
  cairo_identity_matrix(cr_);
  // Without an area, the fill covers exactly the bitmap's pixels from (x, y), in target pixels
  // since the identity is now set.
  if (!area) cairo_rectangle(cr_, x, y, bitmap.width(), bitmap.height());
  cairo_set_source_surface(cr_, bitmap.surface(), x, y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
  // With Extend, parts of the area beyond the bitmap take its edge pixels; otherwise Cairo's
  // default extend leaves them transparent.
  if (edges == BitmapEdges::Extend) cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Painter::drawBitmapAtPixels(const Bitmap& bitmap, const std::vector<std::pair<int, int>>& origins) {
  if (origins.empty()) return;
  // Hundreds of small copies cost more in Cairo's set-up than in their pixels: onto an image
  // whose clip is one box of whole pixels, each goes straight to pixman, which Cairo would call
  // for it in the end.
  cairo_surface_t* target = cairo_get_group_target(cr_);
  // The group target is used so the fast path also works inside pushGroup, where drawing goes to
  // the group's surface.
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  std::optional<Rect> box;
  // The fast path needs an ARGB32 image with no device offset, so device coordinates index its
  // memory directly, and a clip that is a single rectangle.
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 && offsetX == 0 && offsetY == 0) {
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr_);
    if (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1) {
      const cairo_rectangle_t& r = clip->rectangles[0];
      double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
      // Clip rectangles come back in user space, so both corners go to device space and must then
      // sit on whole pixels within 1e-6, as pixman copies whole pixels only.
      cairo_user_to_device(cr_, &x0, &y0);
      cairo_user_to_device(cr_, &x1, &y1);
      const double left = std::min(x0, x1), top = std::min(y0, y1), right = std::max(x0, x1), bottom = std::max(y0, y1);
      const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
      if (whole(left) && whole(top) && whole(right) && whole(bottom))
        box = Rect{std::round(left), std::round(top), std::round(right) - std::round(left), std::round(bottom) - std::round(top)};
    }
    cairo_rectangle_list_destroy(clip);
  }
  if (!box) {
    // Any other target or clip draws each copy through Cairo, in order.
    for (const auto& [x, y] : origins) drawBitmapAtPixel(bitmap, x, y);
    return;
  }
  const int W = cairo_image_surface_get_width(target), H = cairo_image_surface_get_height(target);
  // The clip box is cut to the surface; nothing is drawn when they do not overlap.
  const int cx0 = std::max(0, int(box->minX())), cy0 = std::max(0, int(box->minY()));
  const int cx1 = std::min(W, int(box->maxX())), cy1 = std::min(H, int(box->maxY()));
  if (cx0 >= cx1 || cy0 >= cy1) return;
  // Flushing before touching raw memory and marking the written area dirty afterwards keep Cairo's
  // view of both surfaces in step with pixman's writes.
  cairo_surface_flush(target);
  cairo_surface_flush(bitmap.surface());
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)),
      cairo_image_surface_get_stride(target));
  pixman_image_t* src = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, bitmap.width(), bitmap.height(),
      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bitmap.surface())), bitmap.stride());
  // Dirty bounds start inverted, so they stay empty until a copy lands and then grow to the union
  // of all copies.
  int dirtyX0 = cx1, dirtyY0 = cy1, dirtyX1 = cx0, dirtyY1 = cy0;
  for (const auto& [x, y] : origins) {
    // Each copy is cut to the box and its source offset follows: an 8×8 bitmap at (-3, 2) in a box
    // from (0,0) covers x from 0 to 5, reading from its column 3.
    const int x0 = std::max(cx0, x), y0 = std::max(cy0, y);
    const int x1 = std::min(cx1, x + bitmap.width()), y1 = std::min(cy1, y + bitmap.height());
    if (x0 >= x1 || y0 >= y1) continue;
    // OVER blends each copy onto what is there, so later origins cover earlier ones.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0 - x, y0 - y, 0, 0, x0, y0, x1 - x0, y1 - y0);
    dirtyX0 = std::min(dirtyX0, x0), dirtyY0 = std::min(dirtyY0, y0);
    dirtyX1 = std::max(dirtyX1, x1), dirtyY1 = std::max(dirtyY1, y1);
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  if (dirtyX0 < dirtyX1) cairo_surface_mark_dirty_rectangle(target, dirtyX0, dirtyY0, dirtyX1 - dirtyX0, dirtyY1 - dirtyY0);
}

void Painter::drawBitmapNineSlice(const Bitmap& bitmap, const EdgeInsets& caps, double bitmapScale,
                                  const Rect& dst, double alpha) {
  if (alpha <= 0 || dst.isEmpty()) return;
  // A non-positive scale is read as one pixel per point.
  if (bitmapScale <= 0) bitmapScale = 1;
  double W = bitmap.width(), H = bitmap.height();
  // Caps are clamped so left plus right fits, left taking precedence: a 10-pixel-wide bitmap with
  // caps 6 and 6 keeps L = 6 and R = 4.
  double L = std::clamp(caps.left, 0.0, W), R = std::clamp(caps.right, 0.0, W - L);
  double T = std::clamp(caps.top, 0.0, H), B = std::clamp(caps.bottom, 0.0, H - T);
  // Caps go to points: 12 pixels at bitmapScale 3 are 4 points.
  double l = L / bitmapScale, r = R / bitmapScale, t = T / bitmapScale, b = B / bitmapScale;
  // Caps larger than the destination shrink in proportion.
  if (l + r > dst.width() && l + r > 0) {
    // Caps of 4 and 4 points in a 6-point-wide dst scale by 0.75 to 3 and 3.
    double k = dst.width() / (l + r);
    l *= k, r *= k;
  }
  if (t + b > dst.height() && t + b > 0) {
    double k = dst.height() / (t + b);
    t *= k, b *= k;
  }
  // Column and row edges in bitmap pixels (sx, sy) and in points (dx, dy); each cell maps its s
  // rect onto its d rect.
  double sx[4] = {0, L, W - R, W}, sy[4] = {0, T, H - B, H};
  double dx[4] = {dst.minX(), dst.minX() + l, dst.maxX() - r, dst.maxX()};
  double dy[4] = {dst.minY(), dst.minY() + t, dst.maxY() - b, dst.maxY()};
  // Below full alpha the cells draw opaque into one group that is then painted with alpha, so the
  // result is composed once instead of cell by cell.
  bool group = alpha < 1;
  if (group) pushGroup();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Rect s{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      Rect d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // Zero caps leave empty cells, which are skipped.
      if (s.isEmpty() || d.isEmpty()) continue;
      drawBitmap(bitmap, s, d, 1, ImageFilter::Fast);
    }
  if (group) popGroup(alpha);
}

void Painter::maskBitmapWithColor(const Bitmap& bitmap, const Rect& dst, const Color& color) {
  if (color.isClear() || dst.isEmpty()) return;
  cairo_save(cr_);
  cairo_translate(cr_, dst.x(), dst.y());
  // The bitmap's pixels are scaled onto dst, and its alpha then masks the solid colour.
  cairo_scale(cr_, dst.width() / bitmap.width(), dst.height() / bitmap.height());
  setColor(cr_, color);
  cairo_mask_surface(cr_, bitmap.surface(), 0, 0);
  cairo_restore(cr_);
}

void Painter::drawText(std::string_view text, const TextStyle& style, const Color& color, const Rect& rect) {
  if (text.empty()) return;
  // Layout wraps at the rect's width; its height is not used.
  layoutText(text, style, rect.width())->draw(*this, rect.origin, color);
}

void Painter::drawText(const AttributedString& text, const TextStyle& style, const Color& color,
                       const Rect& rect) {
  if (text.empty()) return;
  layoutText(text, style, rect.width())->draw(*this, rect.origin, color);
}

void Painter::drawTextLayout(const TextLayout& layout, Point origin, const Color& color) {
  layout.draw(*this, origin, color);
}

void Painter::pushGroup() {
  cairo_push_group(cr_);
  ++groupDepth_;
}

void Painter::popGroup(double alpha) {
  // Unmatched pops are ignored.
  if (groupDepth_ == 0) return;
  --groupDepth_;
  cairo_pop_group_to_source(cr_);
  // An alpha at or below 0 still pops the group, keeping Cairo's group stack in step, but paints
  // nothing.
  if (alpha >= 1)
    cairo_paint(cr_);
  else if (alpha > 0)
    cairo_paint_with_alpha(cr_, alpha);
}

void Painter::popGroupMasked() {
  // Both groups must be open; with fewer the call does nothing.
  if (groupDepth_ < 2) return;
  groupDepth_ -= 2;
  // The mask was pushed last, so it comes off first; the content beneath it then becomes the
  // source.
  cairo_pattern_t* mask = cairo_pop_group(cr_);
  cairo_pattern_t* content = cairo_pop_group(cr_);
  cairo_set_source(cr_, content);
  cairo_mask(cr_, mask);
  // Both popped patterns belong to this call and are released after use, while cairo_set_source
  // holds its own reference to the content.
  cairo_pattern_destroy(content);
  cairo_pattern_destroy(mask);
}

}  // namespace gfx
