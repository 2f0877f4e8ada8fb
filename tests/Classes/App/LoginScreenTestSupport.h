#pragma once
// Fixture for the login and guide screens: a temporary home, a fixture server in the app
// server's place (and the WeChat stand-in's), a white key window and the headless host that
// taps and types as a finger would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "FixtureServer.h"
#include "ReplySettle.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "host/Overlays.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/AlertController.h"
#include "ui/Keyboard.h"
#include "widgets/ProgressHUD.h"

class LoginScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    net::setServerAddress(server.baseUrl());
    // The tasks home a sign-in leads to says when its load fails: it gets a list of no tasks.
    server.on("GET", "/rest/3.0/task/user/",
              nlohmann::json{{"status", 0},
                             {"msg", ""},
                             {"result", {{"banners", nlohmann::json::array()}, {"tasks", nlohmann::json::array()}, {"sign", nlohmann::json::object()}}}});
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    headless = std::make_unique<host::Headless>();
  }
  void TearDown() override {
    headless.reset();
    UiTest::TearDown();
  }

  // Runs the main loop (real time for replies, the manual clock stands still) until `pred` holds.
  static bool pumpUntil(const std::function<bool()>& pred, double timeout = 10) {
    bool ok = runUntil(pred, timeout);
    drain();
    return ok;
  }
  // Until nothing is in flight and the blocks of the last replies have run.
  static void settleNetwork() { settleReplies(); }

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
  std::unique_ptr<host::Headless> headless;
};
