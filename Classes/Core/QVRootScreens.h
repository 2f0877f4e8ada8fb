#pragma once
// The two screens anything may put at the window's root: the login screen (signing out, a refused
// session) and the tab frame (the end of the first-run wizard). Both belong to the composition
// root above the core, which installs their makers when the program starts; the core and the
// subsystems ask for them here and never include the root.
#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace QVRootScreens {

using Maker = std::function<std::shared_ptr<ui::ViewController>()>;

void install(Maker login, Maker tabFrame);

// Makes the screen and sets it as the key window's root; nothing without a key window, or before
// the root installed its makers.
void showLogin();
void showTabFrame();

}  // namespace QVRootScreens
