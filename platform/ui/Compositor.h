#pragma once
// Compositor: draws the application's visible windows (lowest level first) into one bitmap of
// the screen at its scale. render() first lays out pending views, then draws only when
// something changed since the last frame (ui::displayGeneration() moved) or an animation is
// still showing; otherwise it returns false at once, so an idle frame costs nothing. Hosts
// (headless PNG, SDL window) present bitmap() after a true return.
#include <cstdint>
#include <memory>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace gfx {
class Bitmap;
}

namespace ui {

class View;

// Pixels of kept view contents put back into frames since the start (defined with View): what
// compositing a frame costs.
std::uint64_t compositedContentPixels();

class Compositor {
 public:
  // Screen size and scale default to the application's.
  Compositor();
  Compositor(Size screen, double scale);
  ~Compositor();

  // The bitmap's pixels for a screen at a scale: a partly covered last pixel counts whole.
  static Size pixelSize(Size screen, double scale);

  bool needsRender() const;
  // Draws when needed; true when it drew.
  bool render();
  // Draws now, changed or not.
  void renderNow();

  const std::shared_ptr<gfx::Bitmap>& bitmap() const { return bitmap_; }
  Size screenSize() const { return screen_; }
  double scale() const { return scale_; }
  // Shown where no window draws (default black).
  void setClearColor(const Color& c);
  std::uint64_t framesDrawn() const { return frames_; }

 private:
  Size screen_;
  double scale_;
  Color clear_ = Color::black();
  std::shared_ptr<gfx::Bitmap> bitmap_;
  unsigned long long drawnGeneration_ = 0;
  double drawnAt_ = -1e300;
  bool drawnOnce_ = false;
  std::uint64_t frames_ = 0;
};

}  // namespace ui
