#include "Images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <mutex>
#include <optional>

#include <jpeglib.h>
#include <jerror.h>

namespace bexo::server {

namespace {

// What a picture file says of itself before decoding.
struct Declared {
  std::int64_t width = 0, height = 0;  // the largest area declared: the screen or a frame
  bool complete = false;               // the file reaches its end marker
  bool sound = true;                   // its structure is as its format has it
  int scans = 0;                       // a JPEG's start-of-scan markers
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
    ++d.scans;
    // Scan data: a 0xFF is followed by 0x00 (a stuffed byte) or a restart marker, else a marker starts.
    while (pos + 1 < b.size() &&
           !(byteAt(b, pos) == 0xFF && byteAt(b, pos + 1) != 0x00 && (byteAt(b, pos + 1) & 0xF8) != 0xD0)) {
      ++pos;
    }
    if (pos + 1 >= b.size()) break;
  }
  return d;
}

// libjpeg's errors end the decode; running out of a scan's data before the scan ends is only a
// warning, as decoders quietly grey out the missing part, so it is caught here: a file cut short and
// given an end marker again passes the structural look.
struct JpegDecode {
  jpeg_error_mgr manager;
  std::jmp_buf failed;
  bool cutShort = false;
  GdkPixbuf* square = nullptr;  // here, not in the frame, so that it survives a longjmp
};

// Decodes a JPEG the structural look passed, every coefficient of it, reduced by the largest DCT
// scale that keeps its shorter side at `minSide` or more, and keeps the centre square; the refusal
// otherwise.
std::optional<std::string> decodeJpegSquare(std::string_view b, int minSide, ImageInfo& info, GdkPixbuf*& square) {
  jpeg_decompress_struct cinfo{};
  JpegDecode state;
  cinfo.err = jpeg_std_error(&state.manager);
  state.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegDecode*>(c->err)->failed, 1); };
  state.manager.emit_message = [](j_common_ptr c, int level) {
    auto* s = reinterpret_cast<JpegDecode*>(c->err);
    if (level < 0 && (s->manager.msg_code == JWRN_HIT_MARKER || s->manager.msg_code == JWRN_JPEG_EOF)) {
      s->cutShort = true;
    }
  };
  // Nothing with a destructor lives in this frame past here: longjmp skips no clean-up but libjpeg's.
  if (setjmp(state.failed)) {
    jpeg_destroy_decompress(&cinfo);
    if (state.square) g_object_unref(state.square);
    return state.cutShort ? "picture is truncated" : "file is not an image";
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
  jpeg_read_header(&cinfo, TRUE);
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.mimeType = "image/jpeg";
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  cinfo.dct_method = JDCT_IFAST;
  cinfo.scale_num = 1;
  for (unsigned denom : {8u, 4u, 2u, 1u}) {
    cinfo.scale_denom = denom;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<int>(std::min(cinfo.output_width, cinfo.output_height)) >= minSide) break;
  }
  jpeg_start_decompress(&cinfo);
  const int side = static_cast<int>(std::min(cinfo.output_width, cinfo.output_height));
  const JDIMENSION left = (cinfo.output_width - side) / 2, top = (cinfo.output_height - side) / 2;
  state.square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  if (!state.square) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
  const int stride = gdk_pixbuf_get_rowstride(state.square);
  guchar* pixels = gdk_pixbuf_get_pixels(state.square);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * cinfo.output_components, 1);
  const bool adobe = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    JDIMENSION y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, row, 1);
    if (y < top || y >= top + side) continue;
    guchar* out = pixels + static_cast<std::size_t>(y - top) * stride;
    const JSAMPLE* in = row[0] + left * cinfo.output_components;
    for (int x = 0; x < side; ++x, out += 3, in += cinfo.output_components) {
      if (!cmyk) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        continue;
      }
      // Adobe's files store CMYK inverted.
      int k = adobe ? in[3] : 255 - in[3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<guchar>((adobe ? in[c] : 255 - in[c]) * k / 255);
    }
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (state.cutShort) {
    g_object_unref(state.square);
    return "picture is truncated";
  }
  square = state.square;
  return std::nullopt;
}

// Follows a GIF frame's LZW codes, as a decoder reads them, to count the pixels they make: a frame
// cut short inside its data and given its block terminator and trailer again looks whole by its
// blocks, and decoders quietly leave the missing pixels blank, so the codes must reach the frame's
// last pixel (then the end code, or the end of the data, ends it).
class GifCodes {
 public:
  GifCodes(std::uint32_t minCodeSize, std::int64_t pixels) : root_(minCodeSize), wanted_(pixels) {
    if (!valid()) return;
    for (std::uint32_t c = 0; c < 1u << root_; ++c) lengths_[c] = 1;
    clear();
  }

  bool valid() const { return root_ >= 2 && root_ <= 11; }
  void feed(std::uint32_t byte) {
    bits_ |= byte << held_;
    held_ += 8;
    while (held_ >= width_ && !ended_) {
      const std::uint32_t code = bits_ & ((1u << width_) - 1);
      bits_ >>= width_;
      held_ -= width_;
      take(code);
    }
  }
  // Every pixel of the frame is coded, and no code was one a decoder would stop at.
  bool whole() const { return !broken_ && made_ >= wanted_; }

 private:
  static constexpr std::uint32_t kTableSize = 4096;

  void clear() {
    width_ = root_ + 1;
    next_ = (1u << root_) + 2;
    previous_ = kTableSize;
  }

  void take(std::uint32_t code) {
    const std::uint32_t clearCode = 1u << root_;
    if (code == clearCode) return clear();
    if (code == clearCode + 1) {
      ended_ = true;
      return;
    }
    std::uint32_t length = 0;
    if (code < clearCode) {
      length = 1;
    } else if (previous_ != kTableSize && code < next_ && code > clearCode + 1) {
      length = lengths_[code];
    } else if (previous_ != kTableSize && code == next_ && next_ < kTableSize) {
      length = lengths_[previous_] + 1;
    } else {
      broken_ = ended_ = true;
      return;
    }
    made_ += length;
    if (previous_ != kTableSize && next_ < kTableSize) {
      lengths_[next_] = lengths_[previous_] + 1;
      if (++next_ == 1u << width_ && width_ < 12) ++width_;
    }
    previous_ = code;
  }

  std::uint32_t root_;
  std::int64_t wanted_;
  std::int64_t made_ = 0;
  std::uint32_t width_ = 0, next_ = 0, previous_ = 0;
  std::uint32_t bits_ = 0, held_ = 0;
  bool ended_ = false, broken_ = false;
  std::uint16_t lengths_[kTableSize] = {};
};

// The logical screen and every frame's descriptor, up to the trailer; each frame's codes must make
// all of its pixels.
Declared declaredGif(std::string_view b) {
  Declared d;
  if (b.size() < 13) return d;
  d.area(littleEndian16(b, 6), littleEndian16(b, 8));
  auto colourTable = [&](std::uint32_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
  std::size_t pos = 13 + colourTable(byteAt(b, 10));
  bool framesWhole = true;
  // Past the sub-blocks from `pos`, each byte of their data to `codes` when given.
  auto skipSubBlocks = [&](GifCodes* codes) {
    while (pos < b.size()) {
      std::size_t n = byteAt(b, pos++);
      if (n == 0) return true;
      if (codes) {
        for (std::size_t i = pos; i < std::min(pos + n, b.size()); ++i) codes->feed(byteAt(b, i));
      }
      pos += n;
    }
    return false;
  };
  while (pos < b.size()) {
    std::uint32_t block = byteAt(b, pos);
    if (block == 0x3B) {
      d.complete = framesWhole;
      break;
    }
    std::optional<GifCodes> codes;
    if (block == 0x21) {
      pos += 2;
    } else if (block == 0x2C) {
      if (pos + 11 > b.size()) break;
      const std::int64_t w = littleEndian16(b, pos + 5), h = littleEndian16(b, pos + 7);
      d.area(w, h);
      pos += 10 + colourTable(byteAt(b, pos + 9));  // the descriptor and its colours
      if (pos >= b.size()) break;
      codes.emplace(byteAt(b, pos++), Declared::pixels(w, h));
      if (!codes->valid()) {
        d.sound = false;
        break;
      }
    } else {
      d.sound = false;
      break;
    }
    if (!skipSubBlocks(codes ? &*codes : nullptr)) break;
    if (codes && !codes->whole()) framesWhole = false;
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

// Why the bytes are no picture the host takes, read from the file's own structure.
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
  if (d.scans > kMaxJpegScans) {
    return "picture has " + std::to_string(d.scans) + " scans, over " + std::to_string(kMaxJpegScans);
  }
  if (!d.sound || (d.complete && d.pixels() == 0)) return "file is not an image";
  if (!d.complete) return "picture is truncated";
  return std::nullopt;
}

}  // namespace

TakenPicture takePicture(std::string_view bytes, int thumbSize) {
  TakenPicture out;
  if ((out.refusal = pictureRefusal(bytes))) return out;
  // One decode at a time: a 40-megapixel picture holds up to some 240 MB while it is decoded.
  std::lock_guard<std::mutex> lock(pixbufMutex);
  GdkPixbuf* decoded = nullptr;  // owned
  if (bytes.substr(0, 2) == "\xFF\xD8") {
    if ((out.refusal = decodeJpegSquare(bytes, thumbSize, out.info, decoded))) return out;
  } else {
    Decoded d;
    if (!decode(bytes, d)) {
      out.refusal = "file is not an image";
      return out;
    }
    out.info = d.info;
    decoded = GDK_PIXBUF(g_object_ref(d.pixbuf));
  }
  int w = gdk_pixbuf_get_width(decoded), h = gdk_pixbuf_get_height(decoded);
  int side = std::min(w, h);
  GdkPixbuf* square = gdk_pixbuf_new_subpixbuf(decoded, (w - side) / 2, (h - side) / 2, side, side);
  g_object_unref(decoded);
  GdkPixbuf* scaled = square ? gdk_pixbuf_scale_simple(square, thumbSize, thumbSize, GDK_INTERP_BILINEAR) : nullptr;
  if (square) g_object_unref(square);
  auto png = scaled ? savePng(scaled) : std::nullopt;
  if (scaled) g_object_unref(scaled);
  if (!png) {
    out.refusal = "file is not an image";
    return out;
  }
  out.thumbnailPng = std::move(*png);
  return out;
}

namespace {

// A PNG of `size` x `size` whose pixel (x, y) is `foreground` where `inside(x / size, y / size)`.
template <class Inside>
std::string shapePng(int size, std::uint32_t background, std::uint32_t foreground, Inside inside) {
  std::lock_guard<std::mutex> lock(pixbufMutex);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint32_t rgb = inside((x + 0.5) / size, (y + 0.5) / size) ? foreground : background;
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

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

}  // namespace

std::string discPng(int size, std::uint32_t background, std::uint32_t foreground) {
  return shapePng(size, background, foreground,
                  [](double x, double y) { return inEllipse(x, y, 0.5, 0.5, 0.35, 0.35); });
}

std::string figurePng(int size, std::uint32_t background, std::uint32_t foreground) {
  return shapePng(size, background, foreground, [](double x, double y) {
    return inEllipse(x, y, 0.5, 0.38, 0.19, 0.19) || inEllipse(x, y, 0.5, 1.0, 0.36, 0.34);
  });
}

}  // namespace bexo::server
