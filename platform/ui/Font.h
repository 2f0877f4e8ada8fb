#pragma once
// The view tree's fonts and text-layout choices are render's, which lays the text out.
#include "render/Font.h"

namespace ui {

using gfx::Font;
using gfx::FontWeight;
using gfx::LineBreakMode;
using gfx::TextAlignment;

}  // namespace ui
