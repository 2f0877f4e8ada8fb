#pragma once
// A host for the circle tab, its feeds, the post cell and the notices: the circle screens' host
// with the server answering from the canned circle world, pages following the cursor.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../CircleScreenTest.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "host/Headless.h"
#include "ui/Button.h"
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

// Circle 1's feed pushed and loaded (its first page: posts 123 down to 114), its rows found and
// tapped as a finger would.
class FeedPageTest : public FeedTest {
 protected:
  void SetUp() override {
    FeedTest::SetUp();
    feed = std::make_shared<QVHealthBasicController>();
    feed->setCid(1);
    push(feed);
    ASSERT_EQ(feed->circleMsgArray().size(), 10u);
  }
  void TearDown() override {
    feed.reset();
    FeedTest::TearDown();
  }
  // The row of post `mid`, scrolled into view.
  std::shared_ptr<QVHealthCircleCell> cellOf(int64_t mid) {
    const int row = int(123 - mid);
    feed->tableView()->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Top, false);
    headless->settle();
    return std::dynamic_pointer_cast<QVHealthCircleCell>(feed->tableView()->cellForRowAtIndexPath({0, row}));
  }
  void tap(const std::weak_ptr<ui::Button>& button) {
    auto b = button.lock();
    ASSERT_TRUE(b);
    auto rect = host::Headless::visibleRect(*b);
    ASSERT_TRUE(rect) << "not on screen";
    ASSERT_TRUE(headless->tap({rect->midX(), rect->midY()}));
  }

  std::shared_ptr<QVHealthBasicController> feed;
};
