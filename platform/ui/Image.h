#pragma once
// Image: an immutable picture with a size in points and a scale (pixels per point), shared as
// ImagePtr (std::shared_ptr<const Image>).
//
// Bundle images: Image::named("ic_top_return") looks in Resources/Images (fnd::Paths::resources())
// for "<name>@2x.png", "<name>@3x.png", "<name>.png", "<name>.svg", "<name>.jpg", "<name>.jpeg",
// then "<name>.gif" (also in Resources/Gifs); a name with an extension is looked up as given.
// "@2x"/"@3x" files have that scale, other rasters scale 1, SVGs are rendered at the screen
// scale with their document size in points. Named images are cached, those of a megabyte and
// more (full-screen art) only while something holds them. A name that finds no file
// gives a visible placeholder (a magenta-framed 24 × 24 point box with a cross, isPlaceholder())
// and logs "image not found: <name>" once per name. An empty name gives null.
//
// Resizable images keep their cap insets (points) when drawn larger: corners fixed, edges and
// middle stretched. Animated images (GIF) carry frames with per-frame durations; an image view
// plays them on the fnd::Clock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace gfx {
class Bitmap;
class Painter;
}  // namespace gfx

namespace ui {

class Image;
enum class ContentMode;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
 public:
  static ImagePtr named(std::string_view name);
  static ImagePtr fromFile(const std::filesystem::path& path);
  // Decodes PNG, JPEG, GIF (all frames), SVG or anything gdk-pixbuf reads. Null on failure.
  static ImagePtr fromData(const void* data, std::size_t size, double scale = 1);
  static ImagePtr fromData(const std::vector<std::uint8_t>& data, double scale = 1) {
    return fromData(data.data(), data.size(), scale);
  }
  static ImagePtr fromBitmap(std::shared_ptr<gfx::Bitmap> bitmap, double scale = 1);
  // An image of `size` points filled with the colour (1 × 1 point at scale 1 by default).
  static ImagePtr fromColor(const Color& color, Size size = {1, 1}, double scale = 1);
  // Draws into a new transparent image of `size` points at `scale` (0: the screen's scale).
  static ImagePtr render(Size size, double scale, const std::function<void(gfx::Painter&)>& draw);
  // Frames played one after another, each for duration / count.
  static ImagePtr animated(std::vector<ImagePtr> frames, double duration);

  static void clearCache();
  // Bundle images stay cached up to this many decoded bytes, the least recently asked for going first.
  static void setNamedCacheLimit(std::size_t bytes);
  // Bundle art rendered for the screen (Caches/RenderedArt) stays within this many bytes on disk,
  // the least recently read going first.
  static void setRenderedArtLimit(std::uintmax_t bytes);
  static std::size_t namedCacheBytes();

  // A picture drawn at another size than its pixels is scaled once for each pixel size and the
  // result kept (up to a limit of bytes, least recently drawn going first), so a frame draws it
  // 1:1, or interpolated where its top-left falls within a pixel. prepareScaled() does the
  // scaling ahead, on any thread (the image loader's).
  void prepareScaled(Size pixels) const;
  // Ahead of drawing it in an image view of `bounds` with `mode` at `scale` pixels per point.
  void prepareScaled(ContentMode mode, Size bounds, double scale) const;
  // The picture as drawn at `pixels`: the same size in points holding only the scaled copy's
  // pixels (shared with the copy kept for drawing). Null where that would not save at least half
  // of the pixels, and for resizable, animated and placeholder images.
  ImagePtr reducedTo(Size pixels) const;
  static void setScaledCacheLimit(std::size_t bytes);
  static std::size_t scaledCacheBytes();
  static std::uint64_t scalingCount();  // scalings done since the start
  static void clearScaledCache();

  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  const std::shared_ptr<gfx::Bitmap>& bitmap() const { return bitmap_; }
  const std::string& name() const { return name_; }
  bool isPlaceholder() const { return placeholder_; }

  // Cap insets in points (zero: the whole image stretches).
  const EdgeInsets& capInsets() const { return caps_; }
  bool isResizable() const { return !caps_.isZero(); }
  ImagePtr resizable(const EdgeInsets& capInsets) const;
  // The phone's older form: caps of leftCap and topCap, right and bottom caps mirror them
  // minus one point, the middle a single stretched point.
  ImagePtr stretchable(double leftCapWidth, double topCapHeight) const;

  // Animation: frames (this image is frame 0 too) and display durations.
  const std::vector<ImagePtr>& frames() const { return frames_; }
  const std::vector<double>& frameDurations() const { return durations_; }
  double duration() const;
  bool isAnimated() const { return frames_.size() > 1; }

  // Draws into rect (points), honouring cap insets.
  void draw(gfx::Painter& painter, const Rect& rect, double alpha = 1) const;

  std::vector<std::uint8_t> pngData() const;
  // quality 0…1
  std::vector<std::uint8_t> jpegData(double quality) const;

  Image(std::shared_ptr<gfx::Bitmap> bitmap, double scale);

 private:
  std::shared_ptr<gfx::Bitmap> bitmap_;
  double scale_ = 1;
  Size size_;
  EdgeInsets caps_;
  std::string name_;
  bool placeholder_ = false;
  std::vector<ImagePtr> frames_;
  std::vector<double> durations_;
  Size reducedFor_;  // the pixel size a reduced picture's copy was scaled for, drawn there as it is
  friend struct ImageAccess;
};

}  // namespace ui
