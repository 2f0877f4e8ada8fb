#pragma once
// A host for the partner's list, dish and food pages: the fixture server serves the documents'
// pictures (the pages make no requests of their own), and small canned documents.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "ScreenTestHost.h"
#include "host/Headless.h"
#include "ui/TableView.h"

class PartnerTest : public ScreenTestHost {
 protected:
  using json = nlohmann::json;

  void prepare() override {
    auto png = TempBundle::png(8, 8, gfx::Pixel{200, 120, 40, 255});
    server.on("GET", "/img/picture.png", [png](const FixtureServer::Request&) {
      return FixtureServer::Reply{200, "image/png", std::string(png.begin(), png.end())};
    });
  }

  // Pushes the page as its opener does and lets the push and its pictures finish.
  template <class Page>
  std::shared_ptr<Page> show(std::shared_ptr<Page> page) {
    nav->pushViewController(page, false);
    runFor(0.5);
    settle();
    return page;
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

};
