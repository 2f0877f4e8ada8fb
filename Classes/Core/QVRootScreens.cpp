/*
 * Holds the two root-screen makers in one function-local static and, when asked, sets a newly made
 * screen as the key window's root.
 */
#include "Core/QVRootScreens.h"

#include "ui/Application.h"
#include "ui/Window.h"

namespace {

struct RootMakers {
  QVRootScreens::Maker login;
  QVRootScreens::Maker tabFrame;
};

RootMakers& rootMakers() {
  static RootMakers makers;
  return makers;
}

void showRoot(const QVRootScreens::Maker& make) {
  ui::Window* window = ui::Application::shared().keyWindow();
  // No key window, or an empty maker before install, leaves the root as it is.
  if (window && make) window->setRootViewController(make());
}

}  // namespace

namespace QVRootScreens {

void install(Maker login, Maker tabFrame) { rootMakers() = {std::move(login), std::move(tabFrame)}; }

void showLogin() { showRoot(rootMakers().login); }

void showTabFrame() { showRoot(rootMakers().tabFrame); }

}  // namespace QVRootScreens
