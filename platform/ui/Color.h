#pragma once
// The view tree's colour is render's: one type from the painter up, no conversions.
#include "render/Color.h"

namespace ui {

using gfx::Color;

}  // namespace ui
