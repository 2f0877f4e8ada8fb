#pragma once
// Comparing two pictures of one screen drawn in different ways.
#include <algorithm>
#include <cstdlib>

#include "render/Bitmap.h"

// Pixels further apart than a level in some channel: where antialiased shapes overlap, blending
// them on their own first rounds differently by that much.
inline int pixelsApartByMoreThanALevel(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const gfx::Pixel p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)}) > 1;
    }
  return n;
}

// Pixels that differ at all: for two ways of drawing that must give the same bytes.
inline int pixelsThatDiffer(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += !(a.pixel(x, y) == b.pixel(x, y));
  return n;
}
