#pragma once
// How the profile pages (the editor and the completion page) say what happened to a save: in the
// status indicator, over a black mask.
#include <string>

#include "widgets/ProgressHUD.h"

namespace QVProfileMessage {

inline void show(const std::string& text) { ui::ProgressHUD::showInfo(text, ui::ProgressHUDMaskType::Black); }

}  // namespace QVProfileMessage
