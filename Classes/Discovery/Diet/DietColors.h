#pragma once
// Colours the diet pages share: the questionnaire, the diet plan and the dish and food pictures.
#include "ui/Color.h"

namespace DietColors {

inline constexpr ui::Color kPageBackground = ui::Color::hex(0xf5f5f5);   // the questionnaire and diet plan pages
inline constexpr ui::Color kImagePlaceholder = ui::Color::hex(0xf2f2f2); // behind a dish or food picture until it loads
inline constexpr ui::Color kChoiceChosen = ui::Color::hex(0xffc000);     // a chosen questionnaire answer
inline constexpr ui::Color kChoiceFill = ui::Color::hex(0xeeeeee);       // an unchosen one

}  // namespace DietColors
