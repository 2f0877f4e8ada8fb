#pragma once
// A host for the partner's list, dish and food pages: a fixture server that serves the
// documents' pictures (the pages make no requests of their own), a 375 × 667 key window whose
// navigation stack starts at a plain root page, and small canned documents.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "FixtureServer.h"
#include "QVNavigationController.h"
#include "TempHome.h"
#include "UiTestSupport.h"
#include "host/Headless.h"
#include "net/HTTPManager.h"
#include "ui/TableView.h"

class PartnerTest : public UiTest {
 protected:
  using json = nlohmann::json;

  void SetUp() override {
    UiTest::SetUp();
    ui::Application::setScreenSize({375, 667});
    auto png = TempBundle::png(8, 8, gfx::Pixel{200, 120, 40, 255});
    server.on("GET", "/img/picture.png", [png](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "image/png", std::string(png.begin(), png.end())};
    });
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

  // Pushes the page as its opener does and lets the push and its pictures finish.
  template <class Page>
  std::shared_ptr<Page> show(std::shared_ptr<Page> page) {
    nav->pushViewController(page, false);
    runFor(0.5);
    settle();
    return page;
  }
  std::shared_ptr<ui::ViewController> top() { return nav->topViewController(); }

  static void settleNetwork() {
    runUntil([] { return net::networkActivityCount() == 0; }, 10);
    runUntil([] { return false; }, 0.1);
  }
  void settle() {
    headless->settle();
    settleNetwork();
    headless->settle();
  }
  // Taps the row through the screen, as a finger would, scrolling it into view first.
  void tapRow(ui::TableView& table, const ui::IndexPath& ip) {
    table.scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Middle, false);
    headless->settle();
    auto cell = table.cellForRowAtIndexPath(ip);
    ASSERT_TRUE(cell) << ip.description();
    auto rect = host::Headless::visibleRect(*cell);
    ASSERT_TRUE(rect) << ip.description();
    ASSERT_TRUE(headless->tap(rect->center()));
    runFor(0.5);
    headless->settle();
  }

  std::string picture() const { return server.baseUrl() + "/img/picture.png"; }

  // ---- canned documents ----
  static json tag(const std::string& title) { return {{"tagTitle", title}}; }
  static json foodTag(const std::string& name, const std::string& title, const std::string& desc) {
    return {{"tagName", name}, {"tagTitle", title}, {"desc", desc}};
  }
  // A food form (and, with a picture and a name, a FoodItem): every property unless dropped.
  static json food(const std::string& name, std::vector<json> tags, bool withXing = true) {
    json f = {{"foodTags", std::move(tags)}, {"choose", name + "挑选"}, {"desc", name + "介绍"},
              {"nutrient", name + "营养"},   {"avoid", name + "禁忌"}};
    if (withXing) f["xing"] = name + "性味";
    return f;
  }
  json foodItem(const std::string& name, std::vector<json> tags = {}) const {
    json f = food(name, std::move(tags));
    f["imageUrl"] = picture();
    f["foodName"] = name;
    return f;
  }
  json dishItem(const std::string& title, std::vector<json> foods, std::vector<std::string> steps,
                std::vector<json> notes) const {
    return {{"imageUrl", picture()},
            {"itemTitle", title},
            {"itemTags", json::array({tag("低脂")})},
            {"itemContent",
             {{"introduction", title + "的介绍"}, {"foodItems", foods}, {"steps", steps}, {"foodDescs", notes}}}};
  }
  json fruitItem(const std::string& title, std::vector<json> tags, bool withXing = true) const {
    return {{"imageUrl", picture()}, {"itemTitle", title}, {"itemTags", json::array()}, {"itemContent", food(title, std::move(tags), withXing)}};
  }
  json scene(json lists) const {
    return {{"sceneTitle", "应季食单"}, {"sceneImageUrl", picture()}, {"lists", std::move(lists)}};
  }

  TempHome home;
  FixtureServer server;
  std::unique_ptr<host::Headless> headless;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<QVNavigationController> nav;
};
