#pragma once
// Colours the check-in panels share: the three meals, in the meals chart and its legend, and the
// strip of photos by day.
#include "ui/Color.h"

namespace QVCheckInColors {

inline constexpr ui::Color kBreakfast = ui::Color::hex(0xffc11b);
inline constexpr ui::Color kLunch = ui::Color::hex(0xfe9814);
inline constexpr ui::Color kDinner = ui::Color::hex(0xfe7214);
inline constexpr ui::Color kPhotoStrip = ui::Color::hex(0xf6f6f6);  // behind the photos by day

}  // namespace QVCheckInColors
