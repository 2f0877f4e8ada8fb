#pragma once
// The view tree's attributed text is render's, which lays it out.
#include "render/AttributedString.h"
#include "ui/Color.h"
#include "ui/Font.h"

namespace ui {

using gfx::AttributedString;
using gfx::TextAttributes;
using gfx::TextRange;

}  // namespace ui
