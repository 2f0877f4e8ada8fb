#pragma once
// The text style the text tests start from: the system font at a size, wrapping at words onto as
// many lines as the text needs unless told otherwise.
#include "render/TextLayout.h"

namespace rendertest {

inline gfx::TextStyle style(double size, int lines = 0, gfx::LineBreakMode mode = gfx::LineBreakMode::WordWrap) {
  gfx::TextStyle st;
  st.font = gfx::Font::system(size);
  st.maxLines = lines;
  st.lineBreak = mode;
  return st;
}

}  // namespace rendertest
