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

// The most pixels a stored picture may have (the screen or any frame): 40 megapixels, some 160 MB
// once decoded, beyond any phone photo of today.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;

// Why the bytes are no picture the host takes, read from the file's own structure before decoding
// it: "not a PNG, JPEG or GIF picture", "picture is W x H, over 40 megapixels", "picture is
// truncated" (the file ends before its end marker, or, decoded whole at an eighth of its size once
// its size is known to be sane, a JPEG's scan data runs out early), "file is not an image"; nothing
// when it may be decoded.
std::optional<std::string> pictureRefusal(std::string_view bytes);

// Decodes the bytes; nothing when they are not an image gdk-pixbuf can read, or one that
// pictureRefusal refuses.
std::optional<ImageInfo> inspectImage(std::string_view bytes);

// A `size` x `size` PNG of the centre square of the image, or nothing.
std::optional<std::string> squareThumbnailPng(std::string_view bytes, int size);

// A `size` x `size` PNG: a disc of `foreground` on `background` (0xRRGGBB).
std::string discPng(int size, std::uint32_t background, std::uint32_t foreground);

}  // namespace bexo::server
