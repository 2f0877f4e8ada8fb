#pragma once
// Bundle art in SVG, rendered once for the screen's scale and kept on disk (Caches/RenderedArt).
#include <cstdint>
#include <filesystem>

#include "ui/Image.h"

namespace ui {

// The picture of an SVG file of the bundle: from its kept pixels, or rendered and kept.
ImagePtr loadBundleSVG(const std::filesystem::path& path);
// How many bytes the kept pixels may take, the least recently read going first (a read touches
// its entry).
inline constexpr std::uintmax_t kRenderedArtLimit = 32u << 20;
void setRenderedArtBytes(std::uintmax_t bytes);

}  // namespace ui
