#pragma once
// The habit picker's own colours.
#include "ui/Color.h"

namespace QVSelectColors {

inline constexpr ui::Color kChipOutline = ui::Color::hex(0x999999);  // an unchosen habit chip's outline

}  // namespace QVSelectColors
