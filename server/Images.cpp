#include "Images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <mutex>

namespace bexo::server {

namespace {

// gdk-pixbuf's loader modules are not promised to be safe across threads.
std::mutex pixbufMutex;

constexpr int kMaxDecodeSide = 2048;

struct SizeSeen {
  int width = 0;
  int height = 0;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* seen = static_cast<SizeSeen*>(data);
  seen->width = width;
  seen->height = height;
  // Decode very large pictures reduced, so a small upload cannot claim huge memory.
  int side = std::max(width, height);
  if (side > kMaxDecodeSide) {
    double scale = static_cast<double>(kMaxDecodeSide) / side;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                               std::max(1, static_cast<int>(height * scale)));
  }
}

struct Decoded {
  GdkPixbuf* pixbuf = nullptr;  // owned
  ImageInfo info;
  ~Decoded() {
    if (pixbuf) g_object_unref(pixbuf);
  }
};

bool decode(std::string_view bytes, Decoded& out) {
  if (bytes.empty()) return false;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  SizeSeen seen;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &seen);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_error_free(error);
  if (ok && closed) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) {
      out.pixbuf = GDK_PIXBUF(g_object_ref(pixbuf));
      out.info.width = seen.width;
      out.info.height = seen.height;
      if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader)) {
        gchar** types = gdk_pixbuf_format_get_mime_types(format);
        if (types && types[0]) out.info.mimeType = types[0];
        g_strfreev(types);
      }
    }
  }
  g_object_unref(loader);
  return out.pixbuf != nullptr;
}

std::optional<std::string> savePng(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

}  // namespace

std::optional<ImageInfo> inspectImage(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(pixbufMutex);
  Decoded decoded;
  if (!decode(bytes, decoded)) return std::nullopt;
  return decoded.info;
}

std::optional<std::string> squareThumbnailPng(std::string_view bytes, int size) {
  std::lock_guard<std::mutex> lock(pixbufMutex);
  Decoded decoded;
  if (!decode(bytes, decoded)) return std::nullopt;
  int w = gdk_pixbuf_get_width(decoded.pixbuf);
  int h = gdk_pixbuf_get_height(decoded.pixbuf);
  int side = std::min(w, h);
  GdkPixbuf* square = gdk_pixbuf_new_subpixbuf(decoded.pixbuf, (w - side) / 2, (h - side) / 2, side, side);
  if (!square) return std::nullopt;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(square, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(square);
  if (!scaled) return std::nullopt;
  auto png = savePng(scaled);
  g_object_unref(scaled);
  return png;
}

std::string discPng(int size, std::uint32_t background, std::uint32_t foreground) {
  std::lock_guard<std::mutex> lock(pixbufMutex);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  double centre = (size - 1) / 2.0;
  double radius = size * 0.35;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double dx = x - centre;
      double dy = y - centre;
      std::uint32_t rgb = dx * dx + dy * dy <= radius * radius ? foreground : background;
      guchar* p = pixels + y * stride + x * 3;
      p[0] = static_cast<guchar>(rgb >> 16);
      p[1] = static_cast<guchar>(rgb >> 8);
      p[2] = static_cast<guchar>(rgb);
    }
  }
  auto png = savePng(pixbuf);
  g_object_unref(pixbuf);
  return png.value_or(std::string());
}

}  // namespace bexo::server
