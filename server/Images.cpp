#include "Images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <mutex>

#include <jpeglib.h>
#include <jerror.h>

namespace bexo::server {

namespace {

// What a picture file says of itself before decoding.
struct Declared {
  std::int64_t width = 0, height = 0;  // the largest area declared: the screen or a frame
  bool complete = false;               // the file reaches its end marker
  bool sound = true;                   // its structure is as its format has it
  // Sides are clamped so that no product of two of them overflows.
  static std::int64_t pixels(std::int64_t w, std::int64_t h) {
    return std::min<std::int64_t>(w, 1LL << 31) * std::min<std::int64_t>(h, 1LL << 31);
  }
  std::int64_t pixels() const { return pixels(width, height); }
  void area(std::int64_t w, std::int64_t h) {
    if (pixels(w, h) > pixels()) width = w, height = h;
  }
};

std::uint32_t byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t bigEndian16(std::string_view b, std::size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
std::uint32_t bigEndian32(std::string_view b, std::size_t i) { return bigEndian16(b, i) << 16 | bigEndian16(b, i + 2); }
std::uint32_t littleEndian16(std::string_view b, std::size_t i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }

// Chunks from the signature on, the header first, up to IEND.
Declared declaredPng(std::string_view b) {
  Declared d;
  if (b.size() < 33) return d;
  if (b.substr(12, 4) != "IHDR") {
    d.sound = false;
    return d;
  }
  d.area(bigEndian32(b, 16), bigEndian32(b, 20));
  for (std::size_t pos = 8; pos + 12 <= b.size();) {
    std::size_t length = bigEndian32(b, pos);
    if (length > b.size() - pos - 12) break;
    if (b.substr(pos + 4, 4) == "IEND") {
      d.complete = true;
      break;
    }
    pos += 12 + length;
  }
  return d;
}

// Segments from the start of image on, through the entropy-coded data of every scan, up to EOI.
Declared declaredJpeg(std::string_view b) {
  Declared d;
  std::size_t pos = 2;
  while (pos < b.size()) {
    if (byteAt(b, pos) != 0xFF) {
      d.sound = false;
      return d;
    }
    while (pos < b.size() && byteAt(b, pos) == 0xFF) ++pos;
    if (pos >= b.size()) break;
    std::uint32_t marker = byteAt(b, pos++);
    if (marker == 0xD9) {
      d.complete = true;
      return d;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > b.size()) break;
    std::size_t length = bigEndian16(b, pos);
    if (length < 2 || pos + length > b.size()) break;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 7) d.area(bigEndian16(b, pos + 5), bigEndian16(b, pos + 3));
    pos += length;
    if (marker != 0xDA) continue;
    // Scan data: a 0xFF is followed by 0x00 (a stuffed byte) or a restart marker, else a marker starts.
    while (pos + 1 < b.size() &&
           !(byteAt(b, pos) == 0xFF && byteAt(b, pos + 1) != 0x00 && (byteAt(b, pos + 1) & 0xF8) != 0xD0)) {
      ++pos;
    }
    if (pos + 1 >= b.size()) break;
  }
  return d;
}

// Whether libjpeg runs out of a scan's data before the scan ends. A file cut short and given an
// end marker again passes the structural look, and decoders quietly grey out the missing part, so
// the whole file is decoded (at an eighth of its size, which still reads every coefficient).
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf failed;
  bool cutShort = false;
};

bool jpegCutShort(std::string_view b) {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->failed, 1); };
  errors.manager.emit_message = [](j_common_ptr c, int level) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    if (level < 0 && (e->manager.msg_code == JWRN_HIT_MARKER || e->manager.msg_code == JWRN_JPEG_EOF)) {
      e->cutShort = true;
    }
  };
  // Nothing with a destructor lives in this frame past here: longjmp skips no clean-up but libjpeg's.
  if (setjmp(errors.failed)) {
    jpeg_destroy_decompress(&info);
    return errors.cutShort;  // a broken file the structural look let by: gdk-pixbuf refuses it
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = 8;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * info.output_components, 1);
  while (!errors.cutShort && info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return errors.cutShort;
}

// The logical screen and every frame's descriptor, up to the trailer.
Declared declaredGif(std::string_view b) {
  Declared d;
  if (b.size() < 13) return d;
  d.area(littleEndian16(b, 6), littleEndian16(b, 8));
  auto colourTable = [&](std::uint32_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
  std::size_t pos = 13 + colourTable(byteAt(b, 10));
  auto skipSubBlocks = [&] {
    while (pos < b.size()) {
      std::size_t n = byteAt(b, pos++);
      if (n == 0) return true;
      pos += n;
    }
    return false;
  };
  while (pos < b.size()) {
    std::uint32_t block = byteAt(b, pos);
    if (block == 0x3B) {
      d.complete = true;
      break;
    }
    if (block == 0x21) {
      pos += 2;
    } else if (block == 0x2C) {
      if (pos + 10 > b.size()) break;
      d.area(littleEndian16(b, pos + 5), littleEndian16(b, pos + 7));
      pos += 10 + colourTable(byteAt(b, pos + 9)) + 1;  // the descriptor, its colours, the code size
    } else {
      d.sound = false;
      break;
    }
    if (!skipSubBlocks()) break;
  }
  return d;
}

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
  if (bytes.empty() || pictureRefusal(bytes)) return false;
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

std::optional<std::string> pictureRefusal(std::string_view bytes) {
  Declared d;
  if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    d = declaredPng(bytes);
  } else if (bytes.substr(0, 2) == "\xFF\xD8") {
    d = declaredJpeg(bytes);
  } else if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") {
    d = declaredGif(bytes);
  } else {
    return "not a PNG, JPEG or GIF picture";
  }
  if (d.pixels() > kMaxPicturePixels) {
    return "picture is " + std::to_string(d.width) + " x " + std::to_string(d.height) + ", over 40 megapixels";
  }
  if (!d.sound || (d.complete && d.pixels() == 0)) return "file is not an image";
  if (!d.complete) return "picture is truncated";
  if (bytes.substr(0, 2) == "\xFF\xD8" && jpegCutShort(bytes)) return "picture is truncated";
  return std::nullopt;
}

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
