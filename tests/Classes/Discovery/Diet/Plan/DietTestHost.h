#pragma once
// A host for the questionnaire and the diet plan: a signed-in user ("tokD"), one fixture server
// standing in for the app's server, the image host and the diet-content partner, and a
// 375 × 667 key window whose navigation stack starts at a plain root page.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/NavigationController.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

class DietTest : public UiTest {
 protected:
  static constexpr const char* kQuestionnaire = "/rest/3.0/solutions/questionnaire/1000/";
  static constexpr const char* kUserInfo = "/rest/3.0/user/info/index/";

  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    net::setServerAddress(server.baseUrl());
    net::setImageHost(server.baseUrl());
    net::setPartnerAddress(server.baseUrl());
    QVAccount::accountWithDict({{"token", "tokD"}, {"user_id", 9}, {"user_name", "小食"}})->save();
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

  static nlohmann::json envelope(nlohmann::json result, int status = 0, const std::string& msg = "成功") {
    return {{"status", status}, {"msg", msg}, {"result", std::move(result)}};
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
    return hud && ui::ProgressHUD::isVisible() ? hud->status() : "";
  }
  std::shared_ptr<ui::ViewController> top() { return nav->topViewController(); }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};
