#pragma once
// A host for the trends page and its lists: user 7 ("小明") signed in, a fixture server in the
// app server's and the image host's place answering from the canned circle world, and a
// 375 × 667 key window with a navigation stack whose root is a plain page.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "../CircleWorld.h"
#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace cw = circle_world;

class TrendsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    QVAccount::accountWithDict(
        {{"token", "tokT"}, {"user_id", cw::kMyUserId}, {"user_name", cw::kMyName}, {"portrait", "/portrait/7.png"}})
        ->save();
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    headless = std::make_unique<host::Headless>();
    headless->settle();
    server.on("GET", cw::kCircleMinePath, cw::userCircles());
    server.on("GET", cw::kMinePath, [](const FixtureServer::Request& r) {
      return FixtureServer::Reply{200, "application/json",
                                  cw::userPostsPage(std::stoi(r.param("circle_id")), std::stoll(r.param("user_id")), 0)
                                      .dump()};
    });
    server.on("GET", "/portrait/7.png!portrait", nlohmann::json::object());
  }

  void TearDown() override {
    nav.reset();
    root.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  static void settleNetwork() {
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
    runUntil([] { return false; }, 0.2);
  }
  void settle() {
    headless->settle();
    settleNetwork();
    headless->settle();
  }
  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};
