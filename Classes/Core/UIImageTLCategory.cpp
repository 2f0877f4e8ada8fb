/*
 * Redraws images into new bitmaps through ui::Image::render, and each function checks the target
 * size before drawing so that no bitmap goes past the per-side limit. scaleImageToMaxWidthOrHeight
 * works out a target size and passes it to scaleImageToSize; the other functions render directly.
 * Every function uses scale 1 except the text overlay, which uses the screen scale.
 */
#include "Core/UIImageTLCategory.h"

#include <algorithm>
#include <cmath>

#include "render/Painter.h"
#include "render/TextLayout.h"
#include "ui/Application.h"
#include "ui/Font.h"

namespace UIImageTLCategory {

namespace {

// Cairo refuses image surfaces larger than this in either direction.
constexpr double kMaxPixels = 32767;
constexpr double kCornerRadius = 5;

// Rejects NaN, infinity, zero and negatives, then compares points × scale with the limit, so 20000
// points at scale 2 is 40000 pixels and fails.
bool drawableSide(double points, double scale = 1) {
  return std::isfinite(points) && points > 0 && points * scale <= kMaxPixels;
}

}  // namespace

ui::ImagePtr imageWithColor(const ui::Color& color) { return ui::Image::fromColor(color, {1, 1}, 1); }

ui::ImagePtr scaleImageToSize(const ui::ImagePtr& image, ui::Size size) {
  if (!image || !drawableSide(size.width) || !drawableSide(size.height)) return nullptr;
  return ui::Image::render(size, 1, [&](gfx::Painter& p) { image->draw(p, {{0, 0}, size}); });
}

ui::ImagePtr scaleImageToMaxWidthOrHeight(const ui::ImagePtr& image, double maxSize) {
  if (!image || !std::isfinite(maxSize) || maxSize <= 0) return nullptr;
  ui::Size size = image->size();
  double longer = std::max(size.width, size.height);
  // A 400 × 200 image with maximum 100 has longer side 400 and becomes 100 × 50, while an 80 × 60
  // image keeps its size.
  if (longer > maxSize) {
    // The longer side lands on the maximum exactly, so no rounding adds a pixel to it.
    size = size.width >= size.height ? ui::Size{maxSize, size.height * maxSize / longer}
                                     : ui::Size{size.width * maxSize / longer, maxSize};
  }
  return scaleImageToSize(image, size);
}

ui::ImagePtr createRoundedRectImage(const ui::ImagePtr& image, ui::Size size) {
  if (!image || !std::isfinite(size.width) || !std::isfinite(size.height)) return nullptr;
  // Truncation turns 10.9 × 5.5 into a 10 × 5 bitmap, and its corner radius becomes min(5, 2.5) =
  // 2.5.
  double w = std::trunc(size.width), h = std::trunc(size.height);
  if (w < 1 || h < 1 || w > kMaxPixels || h > kMaxPixels) return nullptr;
  ui::Rect whole{0, 0, w, h};
  return ui::Image::render({w, h}, 1, [&](gfx::Painter& p) {
    p.clipRoundedRect(whole, std::min(kCornerRadius, std::min(w, h) / 2));
    image->draw(p, whole);
  });
}

ui::ImagePtr image(const ui::ImagePtr& image, std::string_view text) {
  if (!image) return nullptr;
  ui::Size size = image->size();
  const double scale = ui::Application::screenScale();
  if (!drawableSide(size.width, scale) || !drawableSide(size.height, scale)) return nullptr;
  return ui::Image::render(size, scale, [&](gfx::Painter& p) {
    image->draw(p, {{0, 0}, size});
    gfx::TextStyle style;
    style.font = ui::Font::system(23);
    p.drawText(text, style, ui::Color::black(),
               {size.width * 0.6, size.height * 0.479, gfx::kUnlimited, gfx::kUnlimited});
  });
}

}  // namespace UIImageTLCategory
