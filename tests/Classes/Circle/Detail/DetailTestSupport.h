#pragma once
// A host for the post detail page and the praisers list: the circle screens' host with the server
// answering from the canned circle world.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "../CircleScreenTest.h"
#include "Circle/Emotion/QVEmotionTextView.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVCommentController.h"
#include "foundation/UserDefaults.h"
#include "ui/Keyboard.h"
#include "ViewLookup.h"
#include "ui/TableView.h"
#include "widgets/PullToRefresh.h"

class DetailTest : public CircleScreenTest {
 protected:
  DetailTest() : CircleScreenTest("tokD") {}

  void SetUp() override {
    CircleScreenTest::SetUp();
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
    CircleScreenTest::TearDown();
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

  // The page's table and input, found by their identifiers as a script finds them.
  static ui::TableView* tableOf(QVCommentController& page) { return viewNamed<ui::TableView>(page, "tableview"); }
  static QVEmotionTextView* inputOf(QVCommentController& page) {
    return viewNamed<QVEmotionTextView>(page, "bottomTextView");
  }

  // Lets a shown message go away.
  void clearMessage() {
    runFor(6);
    headless->settle();
  }
  // The list reaches its end: the footer loads more when it may.
  static void reachEnd(ui::RefreshFooter* footer) {
    ASSERT_TRUE(footer);
    if (!footer->isHidden() && footer->state() == ui::RefreshState::Idle) footer->beginRefreshing();
  }

  std::vector<std::shared_ptr<QVCommentController>> pages;
};
