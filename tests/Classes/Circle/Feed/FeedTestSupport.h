#pragma once
// A host for the circle tab, its feeds, the post cell and the notices: a signed-in account (user
// 7, "小明"), a fixture server in the app server's and the image host's place answering from the
// canned circle world, and a 375 × 667 key window with a navigation stack.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../CircleWorld.h"
#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "services/Share.h"
#include "ui/Application.h"
#include "widgets/ProgressHUD.h"

namespace cw = circle_world;

class FeedTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    signIn(cw::kMyName);
    showKeyWindow()->setBackgroundColor(ui::Color::white());
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    headless = std::make_unique<host::Headless>();
    headless->settle();
    server.on("GET", cw::kCirclePath, cw::circles());
    // Pages follow the cursor the request carries, as the server pages them.
    server.on("GET", cw::kFeedPath, [](const FixtureServer::Request& r) {
      const int cid = std::stoi(r.param("circle_id").empty() ? "0" : r.param("circle_id"));
      const auto num = [&](const char* key) { return r.param(key).empty() ? int64_t(0) : std::stoll(r.param(key)); };
      return FixtureServer::Reply{200, "application/json",
                                  cw::feedAfter(cid, num("message_sequence"), num("message_id")).dump()};
    });
    server.on("POST", cw::kPraisePath, cw::ok(nlohmann::json::object()));
    server.on("DELETE", cw::kPraisePath, cw::ok(nlohmann::json::object()));
    server.on("DELETE", cw::kFeedPath, cw::ok(nlohmann::json::object()));
    server.on("GET", cw::kRemindPath, cw::notices());
  }

  void TearDown() override {
    nav.reset();
    root.reset();
    settleNetwork();
    headless.reset();
    svc::Share::reset();
    ui::Application::setScreenSize({375, 667});
    UiTest::TearDown();
  }

  static void signIn(const std::string& name) {
    QVAccount::accountWithDict({{"token", "tokF"}, {"user_id", cw::kMyUserId}, {"user_name", name}})->save();
  }

  void push(const std::shared_ptr<ui::ViewController>& page) {
    nav->pushViewController(page, false);
    settle();
  }
  // Runs until nothing is in flight and the blocks of the last replies have run.
  void settleNetwork() {
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
    runUntil([] { return false; }, 0.1);
    if (headless) headless->settle();
  }
  // Lets animations end and the requests they start come back.
  void settle() {
    if (headless) headless->settle();
    settleNetwork();
    runFor(1);
    settleNetwork();
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  static bool hudIsError() {
    auto hud = ui::ProgressHUD::current();
    return hud && hud->style() == ui::ProgressHUDStyle::Error && hud->maskType() == ui::ProgressHUDMaskType::Dark;
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};
