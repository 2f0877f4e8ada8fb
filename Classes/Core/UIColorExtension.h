#pragma once
// UIColor(Extension): colours from the app's six-digit hexadecimal texts, as a free function.
//
//   UIColorExtension::getColor(label.lcolor)   // a colour the server sent; fixed ones are in Core/QVPalette.h
#include <string_view>

#include "ui/Color.h"

namespace UIColorExtension {

// Red, green and blue from the first six characters, two hex digits each (either case), each
// divided by 255 in single precision; alpha 1. Characters after the sixth are ignored. A text
// shorter than six characters or with a non-hex character among the first six (a leading "#"
// included) is not a colour text: it gives opaque black.
ui::Color getColor(std::string_view text);

}  // namespace UIColorExtension
