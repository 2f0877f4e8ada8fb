// Bitmap's PNG encoder.
#include "render/Bitmap.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

#include "foundation/FileUtil.h"
#include "render/PixelPacking.h"

namespace gfx {

namespace {

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  putBigEndian(out, std::uint32_t(size));
  std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  putBigEndian(out, std::uint32_t(crc32(0, out.data() + at, uInt(size + 4))));
}

// The deflate stream of rows [first, last): each row unfiltered (its filter byte 0), in RGB or
// RGBA. Raw deflate, ending byte-aligned (or finished, for the last band) so that bands packed
// side by side join into one stream; *adler is the Adler-32 of the bytes packed.
std::vector<std::uint8_t> deflateRows(const std::uint8_t* pixels, int stride, int width, int first, int last,
                                      bool opaque, bool final, std::uint32_t* adler) {
  std::vector<std::uint8_t> packed;
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return packed;
  const int channels = opaque ? 3 : 4;
  std::vector<std::uint8_t> line(1 + std::size_t(width) * channels), buffer(1 << 16);
  uLong sum = adler32(0, nullptr, 0);
  for (int y = first; y < last; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
    std::uint8_t* d = line.data() + 1;
    if (opaque) {
      for (int x = 0; x < width; ++x, d += 3)
        d[0] = std::uint8_t(row[x] >> 16), d[1] = std::uint8_t(row[x] >> 8), d[2] = std::uint8_t(row[x]);
    } else {
      for (int x = 0; x < width; ++x, d += 4) {
        Pixel p;
        unpack(row[x], p);
        d[0] = p.r, d[1] = p.g, d[2] = p.b, d[3] = p.a;
      }
    }
    sum = adler32(sum, line.data(), uInt(line.size()));
    z.next_in = line.data();
    z.avail_in = uInt(line.size());
    int flush = y + 1 < last ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  *adler = std::uint32_t(sum);
  return packed;
}

}  // namespace

// Rows unfiltered at deflate's fastest level, RGB when every pixel is opaque, and a screen's
// worth packed in bands on several threads: screenshots are mostly flat colour, which that packs
// nearly as small as libpng's defaults in a fraction of the time.
std::vector<std::uint8_t> Bitmap::encodePNG() const {
  const std::uint8_t* px = data();
  const int rowBytes = stride();
  bool opaque = true;
  for (int y = 0; y < height_ && opaque; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(px + std::size_t(y) * rowBytes);
    for (int x = 0; x < width_; ++x)
      if ((row[x] >> 24) != 0xff) {
        opaque = false;
        break;
      }
  }

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = std::uint8_t(std::uint32_t(width_) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(height_) >> (24 - 8 * i));
  }
  header[8] = 8;               // bits per channel
  header[9] = opaque ? 2 : 6;  // RGB or RGBA; compression, filter and interlace stay 0
  putChunk(out, "IHDR", header, sizeof header);

  constexpr int kRowsPerBand = 256;
  const int bands = std::clamp(height_ / kRowsPerBand, 1, 4);
  std::vector<std::vector<std::uint8_t>> packed(bands);
  std::vector<std::uint32_t> sums(bands);
  auto band = [&](int i) {
    int first = height_ * i / bands, last = height_ * (i + 1) / bands;
    packed[i] = deflateRows(px, rowBytes, width_, first, last, opaque, i + 1 == bands, &sums[i]);
  };
  {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < bands; ++i) helpers.emplace_back(band, i);
    band(0);
  }
  // The zlib wrapper: header (fastest level), the bands, the Adler-32 of all the rows.
  std::vector<std::uint8_t> idat{0x78, 0x01};
  uLong adler = sums[0];
  const std::size_t lineBytes = 1 + std::size_t(width_) * (opaque ? 3 : 4);
  for (int i = 0; i < bands; ++i) {
    if (i > 0) {
      std::size_t rows = std::size_t(height_ * (i + 1) / bands - height_ * i / bands);
      adler = adler32_combine(adler, sums[i], z_off_t(rows * lineBytes));
    }
    idat.insert(idat.end(), packed[i].begin(), packed[i].end());
  }
  putBigEndian(idat, std::uint32_t(adler));
  putChunk(out, "IDAT", idat.data(), idat.size());
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool Bitmap::writePNG(const std::filesystem::path& path) const {
  auto bytes = encodePNG();
  if (bytes.empty()) return false;
  return fnd::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace gfx
