#pragma once
// The hosts' road to the first responder's text input (the keyboard's keys).
#include "ui/KeyInput.h"
#include "ui/Responder.h"

namespace host {

inline ui::KeyInput* keyInputOf(ui::Responder* r) { return dynamic_cast<ui::KeyInput*>(r); }

}  // namespace host
