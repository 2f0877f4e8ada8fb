#pragma once
// A host for the post detail page and the praisers list: a signed-in account (user 7, "小明"),
// a fixture server in the app server's and the image host's place answering from the canned
// circle world, and a 375 × 667 key window with a navigation stack whose root is a plain page.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../CircleWorld.h"
#include "FixtureServer.h"
#include "QVAccount.h"
#include "QVCircleMessage.h"
#include "QVCommentController.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "foundation/UserDefaults.h"
#include "host/Headless.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Keyboard.h"
#include "ui/TableView.h"
#include "widgets/ProgressHUD.h"
#include "widgets/PullToRefresh.h"

namespace cw = circle_world;

class DetailTest : public UiTest {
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
    server.on("GET", cw::kDetailLessPath, cw::detailLess());
    server.on("GET", cw::kDetailPath, cw::detail());
    server.on("GET", cw::kCommentPath, cw::commentPage(1, 3));
    server.on("POST", cw::kCommentPath, cw::ok(nlohmann::json::object()));
    server.on("DELETE", cw::kCommentPath, cw::ok(nlohmann::json::object()));
    server.on("GET", cw::kPraisePath, cw::praisePage(0, 3));
    // What a trends page opened from here asks for.
    server.on("GET", cw::kCircleMinePath, cw::userCircles());
    server.on("GET", cw::kMinePath, cw::ok(nlohmann::json::array()));
  }

  void TearDown() override {
    ui::Keyboard::shared().reset();
    pages.clear();
    nav.reset();
    root.reset();
    settleNetwork();
    headless.reset();
    UiTest::TearDown();
  }

  static void signIn(const std::string& name) {
    QVAccount::accountWithDict({{"token", "tokD"}, {"user_id", cw::kMyUserId}, {"user_name", name}})->save();
  }

  // Pushes a detail page for `post` the way a feed row does and lets its first page arrive.
  std::shared_ptr<QVCommentController> open(const nlohmann::json& post = cw::messageRecord()) {
    auto page = std::make_shared<QVCommentController>();
    page->setCircleMessage(QVCircleMessage::fromJson(post));
    return show(page);
  }
  std::shared_ptr<QVCommentController> show(std::shared_ptr<QVCommentController> page) {
    pages.push_back(page);
    nav->pushViewController(page, false);
    runFor(0.5);  // every push after the root slides in
    settleNetwork();
    headless->settle();
    return page;
  }

  static std::string hudText() {
    auto hud = ui::ProgressHUD::current();
    return hud ? hud->status() : "";
  }
  static bool hudIsError() {
    auto hud = ui::ProgressHUD::current();
    return hud && hud->style() == ui::ProgressHUDStyle::Error && hud->maskType() == ui::ProgressHUDMaskType::Dark;
  }
  // Lets a shown message go away.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }
  // Runs until nothing but `held` requests is in flight and the blocks of the last replies have run.
  void settleNetwork(int held = 0) {
    runUntil([held] { return net::networkActivityCount() <= held; }, 10);
    runUntil([] { return false; }, 0.2);
    if (headless) headless->settle();
  }
  // The list reaches its end: the footer loads more when it may.
  static void reachEnd(ui::RefreshFooter* footer) {
    ASSERT_TRUE(footer);
    if (!footer->isHidden() && footer->state() == ui::RefreshState::Idle) footer->beginRefreshing();
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
  std::vector<std::shared_ptr<QVCommentController>> pages;
};
