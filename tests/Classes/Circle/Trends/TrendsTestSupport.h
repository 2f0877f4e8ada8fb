#pragma once
// A host for the trends page and its lists: the circle screens' host, the signed-in user with a
// portrait, and the server answering from the canned circle world.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "../CircleScreenTest.h"
#include "widgets/GifIndicator.h"

class TrendsTest : public CircleScreenTest {
 protected:
  TrendsTest() : CircleScreenTest("tokT", {{"portrait", "/portrait/7.png"}}) {}

  void SetUp() override {
    CircleScreenTest::SetUp();
    server.on("GET", cw::kCircleMinePath, cw::userCircles());
    server.on("GET", cw::kMinePath, [](const FixtureServer::Request& r) {
      return FixtureServer::Reply{200, "application/json",
                                  cw::userPostsPage(std::stoi(r.param("circle_id")), std::stoll(r.param("user_id")), 0)
                                      .dump()};
    });
    server.on("GET", "/portrait/7.png!portrait", nlohmann::json::object());
  }

  void settle() {
    headless->settle();
    settleNetwork();
    headless->settle();
  }
};
