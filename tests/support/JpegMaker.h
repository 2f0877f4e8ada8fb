#pragma once
// JPEG files made with libjpeg for the image host's tests and bench: baseline, progressive as
// libjpeg's simple progression writes them, or a scan bomb of one DC scan and one AC scan sent over
// and over (each repeat re-reads every block of the picture while taking a few bytes).
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace bexo::testing {

enum class JpegScans { Baseline, Simple, RepeatedAc };
// AdobeCmyk: CMYK stored inverted, with Adobe's marker, as Photoshop writes it.
enum class JpegColour { Rgb, Grey, AdobeCmyk };

// RGB of a pixel as 0xRRGGBB; grey pictures take the low byte.
using JpegPixel = std::function<std::uint32_t(int x, int y)>;

// A width x height JPEG at quality 90 of `pixel` (default: mid grey). RepeatedAc is grey, of
// `scanCount` scans in all (at least 2), the DC scan included.
inline std::string makeJpeg(int width, int height, JpegScans scans = JpegScans::Baseline,
                            JpegColour colour = JpegColour::Rgb, const JpegPixel& pixel = {}, int scanCount = 0) {
  if (scans == JpegScans::RepeatedAc) colour = JpegColour::Grey;
  const bool grey = colour == JpegColour::Grey, cmyk = colour == JpegColour::AdobeCmyk;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_scan_info script[2] = {};
  if (scans == JpegScans::Simple) {
    jpeg_simple_progression(&c);
  } else if (scans == JpegScans::RepeatedAc) {
    // The DC scan, then the AC scan whose data is repeated below.
    script[0] = {1, {0, 0, 0, 0}, 0, 0, 0, 0};
    script[1] = {1, {0, 0, 0, 0}, 1, 63, 0, 0};
    c.scan_info = script;
    c.num_scans = 2;
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * c.input_components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = pixel ? pixel(x, y) : 0x808080;
      JSAMPLE* at = &row[static_cast<std::size_t>(x) * c.input_components];
      if (grey) {
        at[0] = static_cast<JSAMPLE>(rgb & 0xFF);
      } else if (cmyk) {
        // The simplest CMYK of the colour: no black; inverted, 255 - C is R.
        for (int k = 0; k < 3; ++k) at[k] = static_cast<JSAMPLE>(rgb >> (16 - 8 * k));
        at[3] = 255;
      } else {
        for (int k = 0; k < 3; ++k) at[k] = static_cast<JSAMPLE>(rgb >> (16 - 8 * k));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (scans != JpegScans::RepeatedAc) return out;
  // The AC scan runs from the second start-of-scan marker to the end-of-image marker.
  const std::size_t first = out.find("\xFF\xDA");
  const std::size_t second = out.find("\xFF\xDA", first + 2);
  const std::string ac = out.substr(second, out.size() - 2 - second);
  std::string bomb = out.substr(0, out.size() - 2);
  for (int i = 2; i < scanCount; ++i) bomb += ac;
  return bomb + "\xFF\xD9";
}

// A grey scan bomb: one DC scan and the same AC scan over and over, `scans` in all.
inline std::string makeScanBomb(int width, int height, int scans) {
  return makeJpeg(width, height, JpegScans::RepeatedAc, JpegColour::Grey, {}, scans);
}

}  // namespace bexo::testing
