#pragma once
// The view tree's geometry is render's: one set of types from the painter up, no conversions.
#include "render/Geometry.h"

namespace ui {

using gfx::AffineTransform;
using gfx::EdgeInsets;
using gfx::Point;
using gfx::Rect;
using gfx::Size;

}  // namespace ui
