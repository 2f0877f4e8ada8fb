#pragma once
#include <cstddef>

#include "ui/AttributedString.h"

// The attributes in force at a UTF-16 location of `text` (later runs win).
inline ui::TextAttributes attributesAt(const ui::AttributedString& text, std::size_t location) {
  ui::TextAttributes out;
  for (const auto& run : text.runs())
    if (location >= run.range.location && location < run.range.location + run.range.length)
      out = out.overlaid(run.attributes);
  return out;
}
