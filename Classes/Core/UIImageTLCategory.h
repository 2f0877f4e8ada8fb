#pragma once
// UIImage(TLCategory): image transformations, as free functions. The category's instance
// operations take the image as their first argument; a null image gives null throughout.
#include <string_view>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

namespace UIImageTLCategory {

// 1 × 1 point at scale 1, filled with the colour.
ui::ImagePtr imageWithColor(const ui::Color& color);

// A new image of `size` points at scale 1 with the whole image stretched over it. A size that
// is not positive and finite in both directions, or larger than a bitmap can be (32767 pixels
// a side), gives null.
ui::ImagePtr scaleImageToSize(const ui::ImagePtr& image, ui::Size size);

// Shrinks the image so that its longer side is at most `maxSize` points, keeping its aspect,
// and redraws it at scale 1 through scaleImageToSize; an image within the limit keeps its size
// (it is never enlarged). A maximum that is not positive and finite gives null.
ui::ImagePtr scaleImageToMaxWidthOrHeight(const ui::ImagePtr& image, double maxSize);

// The image drawn over a w × h pixel bitmap (scale 1) clipped to a rounded rectangle of corner
// radius 5 pixels (less on a bitmap thinner than 10 pixels), w and h being the size cut to whole
// numbers. A size under one pixel or beyond 32767 pixels a side, or one that is not finite,
// gives null.
ui::ImagePtr createRoundedRectImage(const ui::ImagePtr& image, ui::Size size);

// The image (its size, at the main screen's scale) with `text` printed unwrapped in the system
// font of size 23, black, its top-left at 0.6 × the width and 0.479 × the height. An image too
// large to redraw (beyond 32767 pixels a side at that scale) gives null.
ui::ImagePtr image(const ui::ImagePtr& image, std::string_view text);

}  // namespace UIImageTLCategory
