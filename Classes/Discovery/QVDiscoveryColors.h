#pragma once
// The discovery tab's own colours.
#include "ui/Color.h"

namespace QVDiscoveryColors {

inline constexpr ui::Color kTileOutline = ui::Color::hex(0xf3f3f3);  // the outline of the tab's tiles

}  // namespace QVDiscoveryColors
