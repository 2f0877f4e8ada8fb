#pragma once
// Painter: drawing in points over Cairo at the screen's scale (2 by default: one point is
// 2 × 2 pixels). Fill and stroke of rects, rounded rects and paths; images with alpha,
// scaling and 9-slice caps; text through the layout cache; clips, transforms and groups
// (for alpha and masks). save()/restore() nest; the painter restores its own state when
// destroyed. Main thread only.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "render/Path.h"
#include "render/TextLayout.h"
#include "render/Color.h"
#include "render/Geometry.h"

typedef struct _cairo cairo_t;

namespace gfx {

class Bitmap;

struct StrokeStyle {
  double lineWidth = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miterLimit = 10;
  std::vector<double> dash{};  // on/off lengths in points; empty: solid
  double dashPhase = 0;
};

enum class ImageFilter { Fast, Good };
// What a bitmap shows past its edges where it is interpolated: nothing, or its edge pixels (for
// a picture whose edges are those of the area it fills).
enum class BitmapEdges { Clear, Extend };

class Painter {
 public:
  // Draws into `target`, whose pixels are points × scale.
  Painter(std::shared_ptr<Bitmap> target, double scale);
  // Draws on a Cairo context the caller owns; `scale` is applied on top of its transform.
  Painter(cairo_t* cr, double scale);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  double scale() const { return scale_; }
  cairo_t* cairo() const { return cr_; }
  const std::shared_ptr<Bitmap>& target() const { return target_; }

  void save();
  void restore();

  // Transforms (apply to what is drawn after them).
  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& t);
  AffineTransform transform() const;  // points → device pixels, scale included
  // `r` with its edges on the nearest device pixels' edges, at least a pixel across where it has
  // any extent, when the transform keeps the axes (else `r` as it is): areas side by side meet
  // without a seam or a gap at any scale, and a hairline still shows.
  Rect pixelAligned(const Rect& r) const;

  // Clips (intersect with the current clip).
  void clipRect(const Rect& r);
  void clipRoundedRect(const Rect& r, double radius);
  void clipPath(const Path& path, FillRule rule = FillRule::NonZero);
  // A clip on whole pixels of the target (`pixels` in its pixels, whatever the transform).
  void clipPixels(const Rect& pixels);
  // The current clip in user (point) coordinates; empty when nothing can be drawn.
  Rect clipBounds() const;
  bool clipIsEmpty() const;

  // Fills and strokes.
  void clear(const Color& color = Color::clear());  // whole target, ignoring the clip
  void clearWithinClip(const Color& color);  // what the clip holds, replaced by `color`
  void fillRect(const Rect& r, const Color& c);
  void strokeRect(const Rect& r, const Color& c, double lineWidth);
  void fillRoundedRect(const Rect& r, double radius, const Color& c);
  // The stroke is centred on the rect's edge, as a border inset by half the width expects.
  void strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth);
  void fillEllipse(const Rect& r, const Color& c);
  void fillPath(const Path& path, const Color& c, FillRule rule = FillRule::NonZero);
  // Strokes the part of the path between the fractions `start` and `end` of its length
  // (0…1), as a shape layer's stroke start and end do.
  void strokePath(const Path& path, const Color& c, const StrokeStyle& style, double start = 0,
                  double end = 1);
  void drawLine(Point a, Point b, const Color& c, double lineWidth = 1);
  // Axial gradient over `area`; start and end are in points; locations 0…1 (empty: even).
  void fillLinearGradient(const Rect& area, const std::vector<Color>& colors,
                          const std::vector<double>& locations, Point start, Point end);

  // Images. `bitmap` pixels are mapped onto `dst` (points).
  void drawBitmap(const Bitmap& bitmap, const Rect& dst, double alpha = 1,
                  ImageFilter filter = ImageFilter::Good);
  // A part of the bitmap (`src` in pixels) onto `dst`.
  void drawBitmap(const Bitmap& bitmap, const Rect& src, const Rect& dst, double alpha,
                  ImageFilter filter = ImageFilter::Good);
  // The bitmap's pixels one to one onto the target's, its top-left at target pixel (x, y) (a
  // fraction interpolates), whatever the transform; the clip applies. With `area` (points, in
  // the current transform) only that part is filled, its edges covered as a fill covers them.
  void drawBitmapAtPixel(const Bitmap& bitmap, double x, double y, const Rect* area = nullptr,
                         BitmapEdges edges = BitmapEdges::Clear);
  // The bitmap one to one at each of `origins` (target pixels of its top-left) in turn, each
  // copy over those before it, as drawBitmapAtPixel at each; the clip applies.
  void drawBitmapAtPixels(const Bitmap& bitmap, const std::vector<std::pair<int, int>>& origins);
  // 9-slice: the corners (caps, in pixels) keep their size (`bitmapScale` pixels per point),
  // the edges stretch along one axis and the middle along both.
  void drawBitmapNineSlice(const Bitmap& bitmap, const EdgeInsets& capsPixels, double bitmapScale,
                           const Rect& dst, double alpha = 1);
  // Tints the opaque parts of what the bitmap would draw with `color` (for darkened images).
  void maskBitmapWithColor(const Bitmap& bitmap, const Rect& dst, const Color& color);

  // Text: laid out in `rect.width` (wrapping, truncation and alignment as the style says) and
  // drawn from the rect's top-left. The rect does not clip.
  void drawText(std::string_view text, const TextStyle& style, const Color& color, const Rect& rect);
  void drawText(const AttributedString& text, const TextStyle& style, const Color& color,
                const Rect& rect);
  void drawTextLayout(const TextLayout& layout, Point origin, const Color& color);

  // Groups: what is drawn between push and pop is composed once, with alpha or a mask.
  void pushGroup();
  void popGroup(double alpha = 1);
  // Mask: pushGroup() (content), draw; pushGroup() (mask), draw; popGroupMasked(): the content
  // shows where the mask has alpha.
  void popGroupMasked();

  int saveDepth() const { return depth_; }

 private:
  void init(double scale);
  std::shared_ptr<Bitmap> target_;
  cairo_t* cr_ = nullptr;
  bool ownsContext_ = false;
  double scale_ = 1;
  int depth_ = 0;
  int groupDepth_ = 0;
};

}  // namespace gfx
