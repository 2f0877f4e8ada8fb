#pragma once
// What the hosts of screen tests share: a temporary home, a fixture server, and a 375 × 667 white
// key window whose navigation stack starts at a plain root page, driven through a headless host.
// A host points the app at the server and signs its user in from `prepare`, which runs before the
// window is shown, and adds the routes and helpers of its screens.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/QVLoadFailure.h"
#include "Core/QVNavigationController.h"
#include "FixtureServer.h"
#include "ReplySettle.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Label.h"

class ScreenTestHost : public UiTest {
 protected:
  using UiTest::UiTest;

  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    prepare();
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

  // Runs before the window exists: the place to point the app at `server` and to sign in.
  virtual void prepare() {}

  // The lines of the retry view a failed load left in the window, top first; none while it is not
  // shown.
  std::vector<std::string> retryTexts() const {
    std::vector<std::string> out;
    std::function<void(const ui::View&)> walk = [&](const ui::View& v) {
      if (v.isHidden()) return;
      if (v.identifier() == QVLoadFailure::kViewIdentifier) {
        for (const auto& sub : v.subviews())
          if (auto* line = dynamic_cast<const ui::Label*>(sub.get())) out.push_back(line->text());
        return;
      }
      for (const auto& sub : v.subviews()) walk(*sub);
    };
    if (window) walk(*window);
    return out;
  }

  // Runs until nothing but `held` requests is in flight and the blocks of the last replies have run.
  void settleNetwork(int held = 0) {
    settleReplies(held);
    if (headless) headless->settle();
  }
  void settle() {
    headless->settle();
    settleNetwork();
    headless->settle();
  }
  std::shared_ptr<ui::ViewController> top() { return nav->topViewController(); }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};
