#pragma once
// A pixel buffer (Cairo ARGB32, premultiplied) with decoding (gdk-pixbuf: PNG, JPEG, GIF, …;
// librsvg: SVG) and encoding (PNG, JPEG). Sizes here are pixels; points and scale belong to
// ui::Image.
// Threads: creating, decoding, copying, scaling and encoding work on any thread (the image
// loader decodes on its queue). One bitmap is written by one thread at a time, and a thread
// that hands it on (in a ui::Image, to the main thread) writes it no more; after that, any
// thread may read it while no thread draws into it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

struct Pixel {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;  // straight (not premultiplied)
  bool operator==(const Pixel&) const = default;
};

class Bitmap {
 public:
  // A transparent bitmap; sizes below 1 become 1.
  static std::shared_ptr<Bitmap> create(int width, int height);
  // Raster formats gdk-pixbuf knows (PNG, JPEG, GIF's first frame, BMP, …). Null on failure,
  // with the reason in *error when given.
  static std::shared_ptr<Bitmap> decode(const void* data, std::size_t size, std::string* error = nullptr);
  // SVG rendered at `scale` pixels per SVG unit; the document's own size (in units = points)
  // is stored in *sizeInPoints.
  static std::shared_ptr<Bitmap> decodeSVG(const void* data, std::size_t size, double scale,
                                           double* widthPoints = nullptr, double* heightPoints = nullptr,
                                           std::string* error = nullptr);

  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const;
  // Premultiplied ARGB32 rows in native byte order. Call markDirty() after writing.
  std::uint8_t* data();
  const std::uint8_t* data() const;
  void markDirty();
  cairo_surface_t* surface() const { return surface_; }

  Pixel pixel(int x, int y) const;  // transparent outside the bitmap
  void fill(Pixel p);
  std::shared_ptr<Bitmap> copy() const;
  // The picture stretched to width × height pixels (the bitmap is rounded up; a partly covered
  // last pixel is sampled as the stretched picture continues), with the filter Painter uses to
  // scale: drawn 1:1 it gives the pixels of drawing this one scaled (to a level of rounding).
  // Any thread, as long as no other thread draws into this bitmap.
  std::shared_ptr<Bitmap> scaled(double width, double height) const;

  std::vector<std::uint8_t> encodePNG() const;
  // quality 0…100
  std::vector<std::uint8_t> encodeJPEG(int quality) const;
  bool writePNG(const std::filesystem::path& path) const;

 private:
  Bitmap(cairo_surface_t* surface);
  cairo_surface_t* surface_;
  int width_, height_;
};

// Frames of an animated image (GIF), each composited to the full canvas, with their display
// times in seconds. A still image gives one frame with a delay of 0.
struct Animation {
  std::vector<std::shared_ptr<Bitmap>> frames;
  std::vector<double> delays;
  double duration() const;
};
std::optional<Animation> decodeAnimation(const void* data, std::size_t size, std::string* error = nullptr);

// Number of image frames in GIF data (0 when it is not a GIF or is cut short before any frame).
std::size_t gifFrameCount(const void* data, std::size_t size);

}  // namespace gfx
