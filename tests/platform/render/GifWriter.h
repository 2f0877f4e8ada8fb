#pragma once
// Writes small GIFs for tests: each frame one solid colour with its delay (hundredths of a
// second). The pixel data uses 3-bit codes with a clear code every two pixels, so no code
// table ever grows; every decoder reads it.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace testgif {

inline std::vector<std::uint8_t> make(int w, int h, const std::vector<std::pair<std::uint32_t, int>>& frames) {
  std::vector<std::uint8_t> out;
  auto u8 = [&](int v) { out.push_back(std::uint8_t(v)); };
  auto u16 = [&](int v) { u8(v & 0xff), u8((v >> 8) & 0xff); };
  for (char c : std::string_view("GIF89a")) u8(c);
  u16(w), u16(h), u8(0xF1), u8(0), u8(0);
  for (int i = 0; i < 4 * 3; ++i) u8(0);  // global table (unused)
  if (frames.size() > 1) {                // loop for ever
    u8(0x21), u8(0xFF), u8(11);
    for (char c : std::string_view("NETSCAPE2.0")) u8(c);
    u8(3), u8(1), u16(0), u8(0);
  }
  for (auto [rgb, delay] : frames) {
    u8(0x21), u8(0xF9), u8(4), u8(0), u16(delay), u8(0), u8(0);
    u8(0x2C), u16(0), u16(0), u16(w), u16(h), u8(0x81);
    u8((rgb >> 16) & 0xff), u8((rgb >> 8) & 0xff), u8(rgb & 0xff);
    for (int i = 0; i < 3 * 3; ++i) u8(0);
    u8(2);  // LZW minimum code size
    std::vector<std::uint8_t> bits;
    std::uint32_t acc = 0;
    int n = 0;
    auto code = [&](int c) {
      acc |= std::uint32_t(c) << n;
      n += 3;
      while (n >= 8) bits.push_back(std::uint8_t(acc & 0xff)), acc >>= 8, n -= 8;
    };
    int pixels = w * h;
    for (int i = 0; i < pixels; ++i) {
      if (i % 2 == 0) code(4);  // clear
      code(0);
    }
    code(5);  // end
    if (n > 0) bits.push_back(std::uint8_t(acc & 0xff));
    for (std::size_t i = 0; i < bits.size(); i += 255) {
      std::size_t len = std::min<std::size_t>(255, bits.size() - i);
      u8(int(len));
      out.insert(out.end(), bits.begin() + long(i), bits.begin() + long(i + len));
    }
    u8(0);
  }
  u8(0x3B);
  return out;
}

}  // namespace testgif
