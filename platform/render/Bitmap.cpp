/*
 * Wraps a Cairo ARGB32 image surface as a Bitmap and builds bitmaps from encoded data. Raster
 * decoding goes through gdk-pixbuf and SVG through librsvg, both bound at run time through dlopen
 * into one shared ImageLibraries. Every route ends in Bitmap::create, which puts buffers of 2 MB
 * or more on an aligned anonymous mapping and smaller ones on Cairo's own allocation. Pixels are
 * written straight into the surface as premultiplied 32-bit words. Writers fetch data() first,
 * which flushes Cairo's pending drawing, and call markDirty() after writing so Cairo drops
 * anything it cached.
 */
#include "render/Bitmap.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/FileUtil.h"
#include "render/FontSetup.h"
#include "render/PixelPacking.h"

namespace gfx {

namespace {

// gdk-pixbuf and librsvg are opened at the first decode, not at process start: a launch whose art
// is already rendered (ui::Image keeps bundle art drawn) decodes nothing, and loading librsvg
// with its dependencies was a large share of start-up. Any thread may decode; the first one loads.
#define BEXO_PIXBUF_FUNCTIONS(X)                                                                   \
  X(gdk_pixbuf_get_width) X(gdk_pixbuf_get_height) X(gdk_pixbuf_get_n_channels)                    \
  X(gdk_pixbuf_get_has_alpha) X(gdk_pixbuf_get_rowstride) X(gdk_pixbuf_read_pixels)                \
  X(gdk_pixbuf_new) X(gdk_pixbuf_get_pixels) X(gdk_pixbuf_save_to_bufferv)                         \
  X(gdk_pixbuf_apply_embedded_orientation) X(gdk_pixbuf_loader_new) X(gdk_pixbuf_loader_write)     \
  X(gdk_pixbuf_loader_close) X(gdk_pixbuf_loader_get_pixbuf) X(gdk_pixbuf_loader_get_animation)   \
  X(gdk_pixbuf_animation_is_static_image) X(gdk_pixbuf_animation_get_static_image)                 \
  X(gdk_pixbuf_animation_get_iter) X(gdk_pixbuf_animation_iter_get_pixbuf)                         \
  X(gdk_pixbuf_animation_iter_get_delay_time) X(gdk_pixbuf_animation_iter_advance)
#define BEXO_RSVG_FUNCTIONS(X)                                                                     \
  X(rsvg_handle_new_from_data) X(rsvg_handle_get_intrinsic_size_in_pixels)                         \
  X(rsvg_handle_get_intrinsic_dimensions) X(rsvg_handle_render_document)

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
struct ImageLibraries {
// Each listed name becomes a member whose type is a pointer to that library function; it stays
// null until bound.
#define BEXO_DECLARE(name) decltype(&::name) name = nullptr;
  BEXO_PIXBUF_FUNCTIONS(BEXO_DECLARE)
  BEXO_RSVG_FUNCTIONS(BEXO_DECLARE)
#undef BEXO_DECLARE
  bool pixbuf = false, rsvg = false;

  ImageLibraries() {
    // Never closed: both register GLib types.
    void* lib = dlopen("libgdk_pixbuf-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The flag starts true only when the library opened, and each binding below keeps it true only
    // while dlsym resolves the symbol.
    pixbuf = lib != nullptr;
// The && short-circuits, so once one symbol is missing, the names after it are left null and the
// flag stays false.
#define BEXO_BIND(name) pixbuf = pixbuf && (name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)));
    BEXO_PIXBUF_FUNCTIONS(BEXO_BIND)
#undef BEXO_BIND
    lib = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    rsvg = lib != nullptr;
#define BEXO_BIND(name) rsvg = rsvg && (name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)));
    BEXO_RSVG_FUNCTIONS(BEXO_BIND)
#undef BEXO_BIND
  }
};
G_GNUC_END_IGNORE_DEPRECATIONS

const ImageLibraries& libs() {
  // A function-local static is built once, and its construction is thread-safe, so a library that
  // failed to open is not tried again.
  static const ImageLibraries l;
  return l;
}

// Returns the bound libraries, or null once gdk-pixbuf is unusable; `error` may be null when the
// caller needs no message.
const ImageLibraries* pixbufLibrary(std::string* error) {
  if (libs().pixbuf) return &libs();
  if (error) *error = "gdk-pixbuf could not be loaded";
  return nullptr;
}

// Buffers of a screen's size or more start on a 2 MB boundary and go on 2 MB pages where the
// kernel offers them: the first drawing into a new 750 × 1334 buffer is then a few page faults
// instead of a thousand, which showed in every launch's first frame. The mapping ends at the
// buffer's own last page, so a photo just past 2 MB holds no more than its pixels.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Remembers the exact region kept, so the surface's destroy callback unmaps that region and no
// more.
struct Mapping {
  void* address;
  std::size_t size;
};

// Returns null for buffers under kLargePage or on any failure, and Bitmap::create then falls back
// to Cairo. For example, 750 × 1334 has a stride of 3000, which gives 4,002,000 bytes; rounded up
// to 4096-byte pages, that is 4,005,888.
cairo_surface_t* createOnLargePages(int width, int height) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0) return nullptr;
  std::size_t bytes = std::size_t(stride) * std::size_t(height);
  if (bytes < kLargePage) return nullptr;
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::size_t size = (bytes + page - 1) / page * page;
  // Maps kLargePage more than needed, so a 2 MB-aligned start always lies inside the mapping.
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds the start up to the next multiple of 2 MB; the unaligned head before it is returned to
  // the kernel.
  auto aligned = (start + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  // What lies past the buffer's last page is unmapped too, so only `size` bytes stay mapped.
  if (std::size_t tail = start + size + kLargePage - (aligned + size)) munmap(reinterpret_cast<void*>(aligned + size), tail);
  auto* pixels = reinterpret_cast<unsigned char*>(aligned);
  // Only advice: a kernel without transparent huge pages keeps ordinary pages.
  madvise(pixels, size, MADV_HUGEPAGE);
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
  // The key's address names the user-data slot, and one key serves every surface made here.
  static cairo_user_data_key_t key;
  auto* mapping = new Mapping{pixels, size};
  // If the surface cannot be made or cannot carry the mapping, the mapping is released here and
  // null sends create to Cairo's allocation.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &key, mapping, [](void* m) {
        auto* map = static_cast<Mapping*>(m);
        munmap(map->address, map->size);
        delete map;
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    munmap(pixels, size);
    delete mapping;
    return nullptr;
  }
  return s;
}

// Frees the GError and returns its message, or `fallback` when there is no error or no message.
std::string takeError(GError* err, const char* fallback) {
  std::string s = err && err->message ? err->message : fallback;
  if (err) g_error_free(err);
  return s;
}

}  // namespace

// Not in the anonymous namespace: Bitmap's private constructor is reached through it.
std::shared_ptr<Bitmap> bitmapFromPixbuf(GdkPixbuf* pb) {
  // Copies the pixbuf row by row into a new bitmap, premultiplying each pixel. `channels` steps
  // over 3- or 4-byte pixels, and pixbufs without alpha get 255.
  const ImageLibraries& px = libs();
  int w = px.gdk_pixbuf_get_width(pb), h = px.gdk_pixbuf_get_height(pb);
  int channels = px.gdk_pixbuf_get_n_channels(pb);
  bool alpha = px.gdk_pixbuf_get_has_alpha(pb);
  int srcStride = px.gdk_pixbuf_get_rowstride(pb);
  const guchar* src = px.gdk_pixbuf_read_pixels(pb);
  auto bmp = Bitmap::create(w, h);
  // create raises a zero size to 1, so a 0-wide pixbuf would not match and gives null.
  if (bmp->width() != w || bmp->height() != h) return nullptr;
  std::uint8_t* dst = bmp->data();
  int dstStride = bmp->stride();
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + std::size_t(y) * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstStride);
    for (int x = 0; x < w; ++x, s += channels)
      d[x] = packPremultiplied(s[0], s[1], s[2], alpha ? s[3] : 255);
  }
  bmp->markDirty();
  return bmp;
}

// Takes over the surface; the destructor destroys it, and a large-page mapping is unmapped through
// the surface's user-data callback.
Bitmap::Bitmap(cairo_surface_t* surface)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

// Sizes below 1 become 1: create(0, 5) makes a 1 × 5 bitmap.
std::shared_ptr<Bitmap> Bitmap::create(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // New surfaces start zero-filled, from Cairo or from fresh pages.
  cairo_surface_t* s = createOnLargePages(width, height);
  if (!s) s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  return std::shared_ptr<Bitmap>(new Bitmap(s));
}

int Bitmap::stride() const { return cairo_image_surface_get_stride(surface_); }

// The flush makes Cairo's pending drawing visible before the bytes are read or written directly.
std::uint8_t* Bitmap::data() {
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

const std::uint8_t* Bitmap::data() const {
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

void Bitmap::markDirty() { cairo_surface_mark_dirty(surface_); }

// Coordinates outside the bitmap give a default Pixel.
Pixel Bitmap::pixel(int x, int y) const {
  Pixel p;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return p;
  const std::uint8_t* row = data() + std::size_t(y) * stride();
  unpack(reinterpret_cast<const std::uint32_t*>(row)[x], p);
  return p;
}

// The colour is packed once and written across width_ words of each row; the padding past it in
// the stride is left alone.
void Bitmap::fill(Pixel p) {
  std::uint32_t v = packPremultiplied(p.r, p.g, p.b, p.a);
  std::uint8_t* d = data();
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(d + std::size_t(y) * stride());
    std::fill(row, row + width_, v);
  }
  markDirty();
}

std::shared_ptr<Bitmap> Bitmap::copy() const {
  auto out = create(width_, height_);
  // Copies stride × height bytes, row padding included.
  std::memcpy(out->data(), data(), std::size_t(stride()) * height_);
  out->markDirty();
  return out;
}

// The target size is rounded up, with 1e-6 of slack against rounding noise: 99.5 gives 100, while
// 100.0000001 stays 100. PAD keeps the edges from blending with transparency, and SOURCE replaces
// the target's pixels instead of compositing over them.
std::shared_ptr<Bitmap> Bitmap::scaled(double width, double height) const {
  auto out = create(int(std::ceil(width - 1e-6)), int(std::ceil(height - 1e-6)));
  cairo_t* cr = cairo_create(out->surface_);
  cairo_scale(cr, width / width_, height / height_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out->surface_);
  return out;
}

// Quality is clamped, so 150 becomes 100. The result is empty when gdk-pixbuf is missing, the
// pixbuf cannot be allocated or saving fails.
std::vector<std::uint8_t> Bitmap::encodeJPEG(int quality) const {
  quality = std::clamp(quality, 0, 100);
  const ImageLibraries* px = pixbufLibrary(nullptr);
  if (!px) return {};
  GdkPixbuf* pb = px->gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width_, height_);
  if (!pb) return {};
  guchar* dst = px->gdk_pixbuf_get_pixels(pb);
  int dstStride = px->gdk_pixbuf_get_rowstride(pb);
  const std::uint8_t* src = data();
  for (int y = 0; y < height_; ++y) {
    auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * stride());
    guchar* d = dst + std::size_t(y) * dstStride;
    // JPEG has no alpha: transparent parts come out as the premultiplied colour (over black).
    for (int x = 0; x < width_; ++x, d += 3) {
      // A Cairo ARGB32 word holds alpha in its top byte, then red, green and blue; alpha is
      // dropped.
      d[0] = (s[x] >> 16) & 0xff;
      d[1] = (s[x] >> 8) & 0xff;
      d[2] = s[x] & 0xff;
    }
  }
  gchar* buf = nullptr;
  gsize len = 0;
  std::string q = std::to_string(quality);
  // gdk_pixbuf_save_to_bufferv takes options as parallel null-terminated key and value arrays.
  char key[] = "quality";
  char* keys[] = {key, nullptr};
  char* values[] = {q.data(), nullptr};
  std::vector<std::uint8_t> out;
  if (px->gdk_pixbuf_save_to_bufferv(pb, &buf, &len, "jpeg", keys, values, nullptr))
    out.assign(reinterpret_cast<std::uint8_t*>(buf), reinterpret_cast<std::uint8_t*>(buf) + len);
  // GLib's g_free accepts null, so this also covers a failed save.
  g_free(buf);
  g_object_unref(pb);
  return out;
}

namespace {

// Feeds bytes to a pixbuf loader; null with *error on failure. The caller unrefs the loader.
GdkPixbufLoader* load(const void* data, std::size_t size, std::string* error) {
  const ImageLibraries* px = pixbufLibrary(error);
  if (!px) return nullptr;
  GdkPixbufLoader* loader = px->gdk_pixbuf_loader_new();
  GError* err = nullptr;
  // An empty input is not written and counts as a failure; the loader is still closed before it is
  // released.
  bool ok = size > 0 && px->gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, &err);
  GError* closeErr = nullptr;
  bool closed = px->gdk_pixbuf_loader_close(loader, &closeErr);  // closed even after a failed write
  if (ok && closed) return loader;
  // The write error is preferred, then the close error, then a generic message.
  std::string msg = err ? err->message : closeErr ? closeErr->message : "image data not recognised";
  g_clear_error(&err);
  g_clear_error(&closeErr);
  if (error) *error = msg;
  g_object_unref(loader);
  return nullptr;
}

}  // namespace

// Keeps the loader's first image, turned by the orientation tag it carries. The turned copy is a
// new reference, released after copying.
std::shared_ptr<Bitmap> Bitmap::decode(const void* data, std::size_t size, std::string* error) {
  GdkPixbufLoader* loader = load(data, size, error);
  if (!loader) return nullptr;
  const ImageLibraries& px = libs();
  std::shared_ptr<Bitmap> out;
  if (GdkPixbuf* pb = px.gdk_pixbuf_loader_get_pixbuf(loader)) {
    GdkPixbuf* oriented = px.gdk_pixbuf_apply_embedded_orientation(pb);
    out = bitmapFromPixbuf(oriented ? oriented : pb);
    if (oriented) g_object_unref(oriented);
  } else if (error) {
    *error = "image data has no pixels";
  }
  g_object_unref(loader);
  return out;
}

// The size comes from the document's intrinsic pixels, or from its viewBox when those are missing.
// A scale of 0 or less counts as 1. For example, a 24 × 24 document at scale 2 renders a 48 × 48
// bitmap and reports 24 × 24 points.
std::shared_ptr<Bitmap> Bitmap::decodeSVG(const void* data, std::size_t size, double scale, double* widthPoints,
                                          double* heightPoints, std::string* error) {
  const ImageLibraries& lib = libs();
  if (!lib.rsvg) {
    if (error) *error = "librsvg could not be loaded";
    return nullptr;
  }
  prepareFonts();
  GError* err = nullptr;
  RsvgHandle* h = lib.rsvg_handle_new_from_data(static_cast<const guint8*>(data), size, &err);
  if (!h) {
    std::string msg = takeError(err, "not an SVG document");
    if (error) *error = msg;
    return nullptr;
  }
  gdouble w = 0, hh = 0;
  if (!lib.rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) || w <= 0 || hh <= 0) {
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    lib.rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
    if (hasViewBox) w = vb.width, hh = vb.height;
  }
  if (w <= 0 || hh <= 0) {
    if (error) *error = "SVG document has no size";
    g_object_unref(h);
    return nullptr;
  }
  if (scale <= 0) scale = 1;
  auto bmp = create(int(std::ceil(w * scale - 1e-6)), int(std::ceil(hh * scale - 1e-6)));
  cairo_t* cr = cairo_create(bmp->surface());
  RsvgRectangle viewport{0, 0, w * scale, hh * scale};
  bool ok = lib.rsvg_handle_render_document(h, cr, &viewport, &err);
  cairo_destroy(cr);
  g_object_unref(h);
  if (!ok) {
    std::string msg = takeError(err, "SVG rendering failed");
    if (error) *error = msg;
    return nullptr;
  }
  bmp->markDirty();
  if (widthPoints) *widthPoints = w;
  if (heightPoints) *heightPoints = hh;
  return bmp;
}

// Sum of the frame delays, in seconds.
double Animation::duration() const {
  double d = 0;
  for (double x : delays) d += x;
  return d;
}

// Counts image descriptors by walking the GIF block structure. Non-GIF or too-short data gives 0,
// and the walk stops at the trailer, an unknown tag or truncated data. After the 13-byte header
// comes an optional global colour table of 3 × 2^(n+1) bytes, for example 768 when the low bits
// are 7.
std::size_t gifFrameCount(const void* data, std::size_t size) {
  auto* p = static_cast<const std::uint8_t*>(data);
  if (size < 13 || std::memcmp(p, "GIF", 3) != 0) return 0;
  std::size_t i = 13;
  if (p[10] & 0x80) i += 3u * (1u << ((p[10] & 7) + 1));
  auto skipSubBlocks = [&]() -> bool {
    while (i < size) {
      std::size_t n = p[i++];
      if (n == 0) return true;
      i += n;
    }
    return false;
  };
  std::size_t frames = 0;
  while (i < size) {
    std::uint8_t tag = p[i++];
    if (tag == 0x3B) break;  // trailer
    if (tag == 0x21) {       // extension: label, then sub-blocks
      // Skips the label byte, then the sub-blocks up to their zero-length terminator.
      if (++i > size || !skipSubBlocks()) break;
    } else if (tag == 0x2C) {  // image descriptor
      // The descriptor's 9 bytes hold position and size, with the packed flags last; a frame
      // counts only once its data sub-blocks end.
      if (i + 9 > size) break;
      std::uint8_t packed = p[i + 8];
      i += 9;
      if (packed & 0x80) i += 3u * (1u << ((packed & 7) + 1));
      if (++i > size) break;  // LZW minimum code size
      if (!skipSubBlocks()) break;
      ++frames;
    } else {
      break;
    }
  }
  return frames;
}

// A static image gives one frame with delay 0. An animation is stepped frame by frame; a result
// with no frames, or a null first frame, is an error.
std::optional<Animation> decodeAnimation(const void* data, std::size_t size, std::string* error) {
  GdkPixbufLoader* loader = load(data, size, error);
  if (!loader) return std::nullopt;
  const ImageLibraries& px = libs();
  GdkPixbufAnimation* anim = px.gdk_pixbuf_loader_get_animation(loader);
  Animation out;
  if (!anim) {
    g_object_unref(loader);
    if (error) *error = "image data has no pixels";
    return std::nullopt;
  }
  if (px.gdk_pixbuf_animation_is_static_image(anim)) {
    if (GdkPixbuf* pb = px.gdk_pixbuf_animation_get_static_image(anim)) {
      out.frames.push_back(bitmapFromPixbuf(pb));
      out.delays.push_back(0);
    }
  } else {
    // The iterator hands out composited frames; stepping it by each frame's own delay from a
    // fixed start time visits every frame once. The count comes from the data itself.
    std::size_t n = std::max<std::size_t>(1, gifFrameCount(data, size));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal t{0, 0};
    GdkPixbufAnimationIter* it = px.gdk_pixbuf_animation_get_iter(anim, &t);
    for (std::size_t k = 0; k < n; ++k) {
      GdkPixbuf* pb = px.gdk_pixbuf_animation_iter_get_pixbuf(it);
      if (!pb) break;
      int delayMs = px.gdk_pixbuf_animation_iter_get_delay_time(it);
      out.frames.push_back(bitmapFromPixbuf(pb));
      // A negative delay marks a frame that stays for good; it is stored as 0.1 s, and stepping
      // stops.
      out.delays.push_back(delayMs < 0 ? 0.1 : delayMs / 1000.0);
      if (delayMs < 0) break;  // a finite loop has ended on its last frame
      // The clock moves on by the frame's delay, converted from milliseconds to microseconds.
      g_time_val_add(&t, glong(delayMs) * 1000);
      px.gdk_pixbuf_animation_iter_advance(it, &t);
    }
    g_object_unref(it);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  g_object_unref(loader);
  // bitmapFromPixbuf can return null, so the first frame is checked as well as the count.
  if (out.frames.empty() || !out.frames.front()) {
    if (error) *error = "image data has no frames";
    return std::nullopt;
  }
  return out;
}

}  // namespace gfx
