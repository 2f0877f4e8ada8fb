#pragma once
// Fixture for the login and guide screens: a temporary home, a fixture server in the app
// server's place (and the WeChat stand-in's), a manual clock on the main run loop, a key window
// and the headless host that taps and types as a finger would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "FixtureServer.h"
#include "TempHome.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "host/Overlays.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

class LoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    fnd::RunLoop::main().reset();
    clock = std::make_shared<fnd::ManualClock>(1'800'000'000.0);
    fnd::Clock::install(clock);
    net::setServerAddress(server.baseUrl());
    svc::Share::reset();
    ui::Application::shared().reset();
    window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    window->makeKeyAndVisible();
    headless = std::make_unique<host::Headless>();
  }
  void TearDown() override {
    ui::ProgressHUD::dismiss();
    ui::Keyboard::shared().reset();
    headless.reset();
    host::resetOverlays();
    svc::Share::reset();
    ui::Application::shared().reset();
    window.reset();
    fnd::RunLoop::main().reset();
    fnd::Clock::useRealClock();
  }

  // Runs the main loop (real time for replies, the manual clock stands still) until `pred` holds.
  static bool pumpUntil(const std::function<bool()>& pred, double timeout = 10) {
    bool ok = fnd::RunLoop::main().runUntil(pred, timeout);
    fnd::RunLoop::main().drain();
    return ok;
  }
  // Until nothing is in flight and the blocks of the last replies have run.
  static void settleNetwork() {
    fnd::RunLoop::main().runUntil([] { return net::networkActivityCount() == 0; }, 10);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  }
  static void runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  // Until the indicator shows `text` (the message a reply leads to).
  static bool waitForHud(const std::string& text) {
    return pumpUntil([&] { return hudText() == text; });
  }

  static FixtureServer::Reply textPlain(const nlohmann::json& body) {
    return {200, "text/plain", body.dump()};
  }

  TempHome home;
  FixtureServer server;
  std::shared_ptr<fnd::ManualClock> clock;
  std::shared_ptr<ui::Window> window;
  std::unique_ptr<host::Headless> headless;
};
