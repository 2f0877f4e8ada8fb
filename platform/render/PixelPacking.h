#pragma once
// The bitmaps' pixel word (cairo's ARGB32: premultiplied alpha, native-endian) to and from
// straight RGBA, shared by the bitmap and its PNG encoder.
#include <algorithm>
#include <cstdint>

#include "render/Bitmap.h"

namespace gfx {

inline std::uint32_t packPremultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (std::uint32_t(a) << 24) | (r << 16) | (g << 8) | b;
}

inline void unpack(std::uint32_t px, Pixel& out) {
  unsigned a = px >> 24, r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
  if (a != 0 && a != 255) {
    r = std::min(255u, (r * 255 + a / 2) / a);
    g = std::min(255u, (g * 255 + a / 2) / a);
    b = std::min(255u, (b * 255 + a / 2) / a);
  }
  out = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)};
}

}  // namespace gfx
