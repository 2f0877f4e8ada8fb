#pragma once
// A fixture for the app frame's tests: a manual clock on the main run loop, a fresh home and a
// fixture server standing in for the app's server. Screens are driven through ui::Application
// and host::Headless.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "App/AppDelegate.h"
#include "Core/QVAccount.h"
#include "FixtureServer.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/ProcessReset.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/Reachability.h"
#include "ui/NavigationController.h"

class AppFrameTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
  }

  void TearDown() override {
    delegate.reset();
    UiTest::TearDown();
  }

  // Ends this run of the app: the next launch() is a new process on the same home and network.
  void endRun() {
    delegate.reset();
    fnd::resetProcess();
    net::Reachability::shared().setOverride(net::ReachabilityStatus::ViaWiFi);
  }

  // An archived account with this token (the user is signed in).
  static void signIn(const std::string& token = "T0KEN", int64_t userId = 42) {
    QVAccount::accountWithDict({{"token", token}, {"user_id", userId}})->save();
  }
  // As if this version of the app had run before.
  static void ranBefore(const std::string& version) { fnd::UserDefaults::standard().setString("app_version", version); }

  // A delegate launched with these options (the 1.0 s hold passes on the manual clock).
  template <class Delegate = AppDelegate>
  std::shared_ptr<Delegate> launch(const fnd::Json& options = fnd::Json::object()) {
    auto d = std::make_shared<Delegate>();
    delegate = d;
    d->didFinishLaunchingWithOptions(options);
    return d;
  }
  static fnd::Json launchedBy(const fnd::Json& payload) {
    return {{AppDelegate::kLaunchOptionsRemoteNotificationKey, payload}};
  }

  std::shared_ptr<ui::ViewController> root() const {
    return delegate && delegate->window() ? delegate->window()->rootViewController() : nullptr;
  }
  // The navigation controller presented over the root, and the screen at its bottom.
  std::shared_ptr<ui::NavigationController> presentedNav() const {
    auto r = root();
    return r ? std::dynamic_pointer_cast<ui::NavigationController>(r->presentedViewController()) : nullptr;
  }
  template <class T>
  std::shared_ptr<T> presented() const {
    auto nav = presentedNav();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<T>(nav->viewControllers().front());
  }
  static std::optional<std::string> flag(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

  TempHome home;
  FixtureServer server;
  std::shared_ptr<AppDelegate> delegate;
};
