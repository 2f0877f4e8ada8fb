#pragma once
// The hosts' road to the text input the keys go to (ui::Keyboard::keyTarget()).
#include "ui/Keyboard.h"

namespace host {

inline ui::KeyInput* keyInput() { return ui::Keyboard::keyTarget(); }

}  // namespace host
