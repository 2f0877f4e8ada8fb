/*
 * Parses the first six hex digits of a colour text into an opaque colour, and falls back to black
 * on any bad input.
 */
#include "Core/UIColorExtension.h"

namespace UIColorExtension {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ui::Color getColor(std::string_view text) {
  if (text.size() < 6) return ui::Color::black();
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    // Pair i sits at characters 2i and 2i+1, so "ff8000" gives red 255, green 128 and blue 0.
    int hi = hexDigit(text[std::size_t(2 * i)]), lo = hexDigit(text[std::size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return ui::Color::black();
    parts[i] = hi * 16 + lo;
  }
  return ui::Color::rgb255(parts[0], parts[1], parts[2], 1);
}

}  // namespace UIColorExtension
