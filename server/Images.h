// Image work of the image host (libjpeg for JPEG, gdk-pixbuf for the rest): checking uploads,
// square thumbnails and the generated pictures of the demo world and the WeChat stand-in.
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

// The most scans a JPEG may have. A camera writes one; progressive encoders write about ten
// (libjpeg's simple progression: 10 in colour, 6 in grey) and tuned ones a few dozen at most. Each
// scan may visit every block of the picture while taking only a few bytes, so it is the scans, not
// the file's size, that set what a decode costs: at 100 the worst picture taken decodes in about a
// second.
inline constexpr int kMaxJpegScans = 100;

struct TakenPicture {
  // Why the bytes are no picture the host takes, nothing when they are one: "not a PNG, JPEG or GIF
  // picture", "picture is W x H, over 40 megapixels", "picture has N scans, over 100" (read from
  // the file's structure before decoding), "picture is truncated" (the file ends before its end
  // marker, or a JPEG's scan data runs out before the picture is whole), "file is not an image".
  std::optional<std::string> refusal;
  ImageInfo info;
  std::string thumbnailPng;  // `thumbSize` x `thumbSize` PNG of the centre square
};

// Checks the bytes and, when they pass the look at their structure, decodes them once, only as
// large as the thumbnail needs (a JPEG at the largest DCT reduction that keeps its shorter side at
// `thumbSize` or more), making the thumbnail of the centre square from that decode.
TakenPicture takePicture(std::string_view bytes, int thumbSize);

// A `size` x `size` PNG: a disc of `foreground` on `background` (0xRRGGBB).
std::string discPng(int size, std::uint32_t background, std::uint32_t foreground);
// A `size` x `size` PNG of a person's head and shoulders in `foreground` on `background`: the
// picture a stand-in user wears as an avatar.
std::string figurePng(int size, std::uint32_t background, std::uint32_t foreground);

}  // namespace bexo::server
