#pragma once
// RGBA colour with float components in 0…1 (not premultiplied). Header-only.
// Here in render, not ui, so the painter depends on nothing above it; ui/Color.h gives the view
// tree the same type as Color.
#include <cstdint>

namespace gfx {

struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
  // Components 0…255, as colour tables give them.
  static constexpr Color rgb255(int r, int g, int b, float a = 1) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
  // 0xRRGGBB, opaque.
  static constexpr Color hex(std::uint32_t rgb) {
    return rgb255(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
  }
  static constexpr Color white(float w, float a = 1) { return {w, w, w, a}; }

  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color lightGray() { return {2 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1}; }
  static constexpr Color darkGray() { return {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color orange() { return {1, 0.5f, 0, 1}; }

  constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr bool isClear() const { return a <= 0; }
  // Straight-line mix: t = 0 gives this colour, 1 gives `to`.
  constexpr Color lerp(const Color& to, double t) const {
    auto mix = [t](float x, float y) { return float(x + (y - x) * t); };
    return {mix(r, to.r), mix(g, to.g), mix(b, to.b), mix(a, to.a)};
  }
};

}  // namespace gfx
