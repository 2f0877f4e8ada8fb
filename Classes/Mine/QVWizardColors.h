#pragma once
// The profile wizard's own colours: its sex page and the height and weight rulers.
#include "ui/Color.h"

namespace QVWizardColors {

inline constexpr ui::Color kChosen = ui::Color::hex(0xfdc11b);        // the chosen sex's fill and outline
inline constexpr ui::Color kRuler = ui::Color::hex(0xfdb618);         // the height and weight rulers
inline constexpr ui::Color kRulerReading = ui::Color::hex(0xff3333);  // the figure those rulers point at

}  // namespace QVWizardColors
