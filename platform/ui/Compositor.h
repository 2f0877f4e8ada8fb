#pragma once
// Compositor: draws the application's visible windows (lowest level first) into one bitmap of
// the screen at its scale. render() first lays out pending views, then draws only when
// something changed since the last frame (ui::displayGeneration() moved) or an animation is
// still showing; otherwise it returns false at once, so an idle frame costs nothing. Hosts
// (headless PNG, SDL window) present bitmap() after a true return.
//
// Damage: a frame draws again only the pixels that can differ from the last one. Before drawing,
// the compositor measures where every view of the visible windows reaches (its box: its bounds,
// its layers and its subtree, clipped as drawing clips them, in the bitmap's pixels), and takes
// the boxes of the views marked since the last frame (View::markDamaged: a view's own changes,
// its layers', a running animation) before and after, and of the views that left the screen.
// It then draws the windows clipped to the union of those boxes, and leaves out the subtrees
// that lie outside it; the rest of the bitmap keeps the last frame's pixels, which are what a
// full drawing gives there. The area is cleared first unless the lowest window paints all of the
// screen opaque. The whole screen is drawn at the first frame, after a change no view
// is named for (markDisplayChanged, markCompositionChanged), a new clear colour, by renderNow(),
// and when another compositor drew since (the boxes are then in its pixels).
#include <cstdint>
#include <memory>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace gfx {
class Bitmap;
class Painter;
}

namespace ui {

class Layer;
class View;

// Pixels of kept view contents put back into frames since the start (defined with View): what
// compositing a frame costs.
std::uint64_t compositedContentPixels();

// For views and layers: the next frame draws the whole screen again.
void damageWholeScreen();
// For views: a subtree that reached `pixels` when compositor `measuredBy` last measured it left
// the screen.
void noteLeftScreen(const Rect& pixels, unsigned long long measuredBy);

class Compositor {
 public:
  // Screen size and scale default to the application's.
  Compositor();
  Compositor(Size screen, double scale);
  ~Compositor();

  // The bitmap's pixels for a screen at a scale: the screen's edges go to the nearest pixel edge,
  // as views' backgrounds do (gfx::Painter::pixelAligned), so a last pixel the screen covers only
  // in part is not shown half drawn over the clear colour.
  static Size pixelSize(Size screen, double scale);

  bool needsRender() const;
  // Draws what changed, when needed; true when it drew (false too when what changed shows
  // nowhere).
  bool render();
  // Draws the whole screen now, changed or not.
  void renderNow();

  const std::shared_ptr<gfx::Bitmap>& bitmap() const { return bitmap_; }
  // The pixels the last drawing drew again (whole pixels of bitmap(); the whole bitmap after a
  // full frame); a host copies only these on.
  Rect drawnArea() const { return drawnArea_; }
  Size screenSize() const { return screen_; }
  double scale() const { return scale_; }
  // Shown where no window draws (default black).
  void setClearColor(const Color& c);
  std::uint64_t framesDrawn() const { return frames_; }

  // For View::render: whether `view` lies outside what this frame draws again, when `p` is a
  // compositor's painter.
  static bool outsideDamage(const gfx::Painter& p, const View& view);

 private:
  struct Measure;
  bool draw(bool whole);
  Rect measure(View& v, const AffineTransform& parent, const Rect& clip, Measure& m);
  Rect layerBox(const Layer& l, const AffineTransform& parent, const Rect& clip, Measure& m);

  Size screen_;
  double scale_;
  unsigned long long id_;
  Color clear_ = Color::black();
  std::shared_ptr<gfx::Bitmap> bitmap_;
  unsigned long long drawnGeneration_ = 0;
  double drawnAt_ = -1e300;
  bool drawnOnce_ = false;
  Rect drawnArea_;
  std::uint64_t frames_ = 0;
};

}  // namespace ui
