#pragma once
// A host for the circle tab, its feeds, the post cell and the notices: the circle screens' host
// with the server answering from the canned circle world, pages following the cursor.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../CircleScreenTest.h"
#include "foundation/UserDefaults.h"
#include "services/Share.h"

class FeedTest : public CircleScreenTest {
 protected:
  FeedTest() : CircleScreenTest("tokF") {}

  void SetUp() override {
    CircleScreenTest::SetUp();
    server.on("GET", cw::kCirclePath, cw::circles());
    serveFeeds();
    server.on("POST", cw::kPraisePath, cw::ok(nlohmann::json::object()));
    server.on("DELETE", cw::kPraisePath, cw::ok(nlohmann::json::object()));
    server.on("DELETE", cw::kFeedPath, cw::ok(nlohmann::json::object()));
    server.on("GET", cw::kRemindPath, cw::notices());
  }

  // Pages follow the cursor the request carries, as the server pages them.
  void serveFeeds() {
    server.setFault("GET", cw::kFeedPath, FixtureServer::Fault::None);
    server.on("GET", cw::kFeedPath, [](const FixtureServer::Request& r) {
      const int cid = std::stoi(r.param("circle_id").empty() ? "0" : r.param("circle_id"));
      const auto num = [&](const char* key) { return r.param(key).empty() ? int64_t(0) : std::stoll(r.param(key)); };
      return FixtureServer::Reply{200, "application/json",
                                  cw::feedAfter(cid, num("message_sequence"), num("message_id")).dump()};
    });
  }

  void push(const std::shared_ptr<ui::ViewController>& page) {
    nav->pushViewController(page, false);
    settle();
  }
  // Lets animations end and the requests they start come back.
  void settle() {
    if (headless) headless->settle();
    settleNetwork();
    runFor(1);
    settleNetwork();
  }
};
