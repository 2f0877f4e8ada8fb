// Image work of the image host (gdk-pixbuf): checking uploads, square thumbnails
// and the generated pictures of the demo world and the WeChat stand-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bexo::server {

struct ImageInfo {
  int width = 0;   // as stored, before any reduction for decoding
  int height = 0;
  std::string mimeType;  // "image/png", "image/jpeg", ...
};

// Decodes the bytes; nothing when they are not an image gdk-pixbuf can read.
std::optional<ImageInfo> inspectImage(std::string_view bytes);

// A `size` x `size` PNG of the centre square of the image, or nothing.
std::optional<std::string> squareThumbnailPng(std::string_view bytes, int size);

// A `size` x `size` PNG: a disc of `foreground` on `background` (0xRRGGBB).
std::string discPng(int size, std::uint32_t background, std::uint32_t foreground);

}  // namespace bexo::server
