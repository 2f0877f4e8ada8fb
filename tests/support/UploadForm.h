// What a client needs to fill the image-storage upload form: the policy's Base64 and the
// bucket's secret that signs it (the stand-in server's own). Shared by the server tests and the
// upload benchmarks. Header-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bexo::testing {

inline constexpr const char* kUploadFormSecret = "Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0=";

inline std::string base64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace bexo::testing
