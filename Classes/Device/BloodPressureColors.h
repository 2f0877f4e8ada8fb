#pragma once
// The blood-pressure page's own colours, shared by its top, its bottom bar and the page.
#include "ui/Color.h"

namespace BloodPressureColors {

inline constexpr ui::Color kAccent = ui::Color::hex(0x683fb7);      // the bind button, and the tip until the cuff is ready
inline constexpr ui::Color kCuffReady = ui::Color::hex(0xfebe18);   // the tip once the cuff is ready
inline constexpr ui::Color kBackground = ui::Color::hex(0xf1f1f1);  // the page's top and its table

}  // namespace BloodPressureColors
