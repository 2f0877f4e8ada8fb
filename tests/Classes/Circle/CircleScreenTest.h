#pragma once
// What the circle screens' test hosts share: user 7 ("小明") signed in with the host's own token, a
// fixture server in the app server's and the image host's place, and a 375 × 667 white key window
// with a navigation stack whose root is a plain page. Each host adds the routes and helpers of its
// screens.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>

#include "CircleWorld.h"
#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "widgets/ProgressHUD.h"

namespace cw = circle_world;

class CircleScreenTest : public UiTest {
 protected:
  // `account` adds to (or replaces) the signed-in account's fields.
  explicit CircleScreenTest(std::string token, nlohmann::json account = nlohmann::json::object())
      : token_(std::move(token)), account_(std::move(account)) {}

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
  }

  void TearDown() override {
    nav.reset();
    root.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  void signIn(const std::string& name) const {
    nlohmann::json account = {{"token", token_}, {"user_id", cw::kMyUserId}, {"user_name", name}};
    account.update(account_);
    QVAccount::accountWithDict(account)->save();
  }

  // Runs until nothing but `held` requests is in flight and the blocks of the last replies have run.
  void settleNetwork(int held = 0) {
    runUntil([held] { return net::networkActivityCount() <= held; }, 10);
    runUntil([] { return false; }, 0.2);
    if (headless) headless->settle();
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

 private:
  std::string token_;
  nlohmann::json account_;
};
