// The circle's writes under each way a reply goes wrong: praising a post, deleting an own post
// and an own comment. Each ends with the write stored once, the failure said, and the screen showing
// what the server holds; a retry the user makes is the same submission. (Comments, withdrawn
// praise and posts run against the real server in tests/e2e/WriteFaultsE2ETest.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Circle/Detail/QVCommentCell.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Detail/DetailTestSupport.h"
#include "Feed/FeedTestSupport.h"
#include "WriteFaults.h"
#include "host/Headless.h"
#include "ui/AlertController.h"
#include "ui/Button.h"

namespace {

using nlohmann::json;

// Runs feed writes through the fault proxy, one instance for each WriteSpoilCase; the ledger
// records each write the server actually stored.
class FeedWriteFaultsTest : public FeedPageTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void prepare() override {
    FeedPageTest::prepare();
    // Set after the base prepare, so the proxy's address replaces the server address the base set.
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // Looks for the alert on the top screen first and then on the navigation controller, then taps
  // its "确定" action; if there is none, the test fails.
  void confirmAlert() {
    auto shown = std::dynamic_pointer_cast<ui::AlertController>(nav->topViewController()->presentedViewController());
    if (!shown) shown = std::dynamic_pointer_cast<ui::AlertController>(nav->presentedViewController());
    ASSERT_TRUE(shown);
    for (const auto& action : shown->actions())
      if (action->title() == "确定") return shown->performAction(action);
    FAIL() << "no 确定";
  }
  bool listed(int64_t mid) const {
    for (const auto& m : feed->circleMsgArray())
      if (m->mid == mid) return true;
    return false;
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

// A praise whose reply went astray asks for the post and shows the praise the server holds; where
// it holds none the user praises again.
TEST_P(FeedWriteFaultsTest, Praise) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "POST", cw::kPraisePath, [](const FixtureServer::Request&, std::size_t) {
    return cw::ok({{"pc", 1}, {"hp", 1}});
  });
  const WriteLedger* held = &ledger;
  // Builds the post's praise from the ledger, so a refetch shows a praise only when the server
  // stored one.
  server.on("GET", cw::kDetailPath, [held](const FixtureServer::Request&) {
    json post = cw::messageRecord(120, 1);
    post["hp"] = post["pc"] = held->rows() > 0 ? 1 : 0;
    return FixtureServer::Reply{200, "application/json",
                                cw::ok({{"message", post}, {"comments", json::array()}, {"praisers", json::array()}}).dump()};
  });
  auto cell = cellOf(120);
  auto post = cell->circleMessage;
  // Starts the cell unpraised, so the first tap is a praise and not a withdrawal.
  post->hp = post->pc = 0;
  cell->setCircleMessage(post);
  faults.spoilFirst(spoil, "POST", cw::kPraisePath);
  tap(cell->zanBtn);
  settle();
  EXPECT_EQ(hudText(), "点赞失败");
  EXPECT_TRUE(hudIsError());
  // Whether the server stored the write depends on the spoil: one row when the request reached the
  // server before the reply went wrong, none otherwise.
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);
  EXPECT_EQ(cell->isprised(), reachesServer(spoil)) << "the praise the server holds";

  runFor(5);
  faults.heal();
  // Retries only when the refetched post shows no praise, so the praise ends up stored exactly
  // once either way.
  if (!cell->isprised()) {
    tap(cell->zanBtn);
    settle();
  }
  EXPECT_EQ(ledger.rows(), 1u);
  EXPECT_TRUE(cell->isprised());
  EXPECT_EQ(cell->zanBtn.lock()->currentTitle(), "(1)");
  // Every praise request must carry the same id, so the retry counts as the same submission.
  const auto ids = faults.idsSent("POST", cw::kPraisePath);
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

// Post 120 is item k = 20 of circle 1, and 20 % 5 == 0 makes it a post by kMyUserId, so it shows a
// delete button.
TEST_P(FeedWriteFaultsTest, DeleteOwnPost) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "DELETE", cw::kFeedPath,
               [](const FixtureServer::Request&, std::size_t) { return cw::ok(json::object()); });
  faults.spoilFirst(spoil, "DELETE", cw::kFeedPath);
  tap(cellOf(120)->deletBtn);
  settle();
  confirmAlert();
  settle();
  EXPECT_EQ(hudText(), "删除失败");
  EXPECT_TRUE(hudIsError());
  // After a failed delete the post stays listed, whether or not the server stored the delete.
  EXPECT_TRUE(listed(120)) << "kept until the server says it went";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  runFor(5);
  faults.heal();
  tap(cellOf(120)->deletBtn);
  settle();
  confirmAlert();
  settle();
  expectStoredOnceWithOneId(faults, ledger, "DELETE", cw::kFeedPath);
  EXPECT_FALSE(listed(120));
  EXPECT_EQ(feed->circleMsgArray().size(), 9u);
}

// One suite instance runs per spoil from writeSpoils(), and each is named by writeSpoilName.
INSTANTIATE_TEST_SUITE_P(Spoils, FeedWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

class DetailWriteFaultsTest : public DetailTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  void prepare() override {
    DetailTest::prepare();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  // Comment ids in the order the page holds them.
  std::vector<int64_t> ids(QVCommentController& page) const {
    std::vector<int64_t> out;
    for (const auto& c : page.comtArray()) out.push_back(c->cid);
    return out;
  }
  // Taps the delete button of comment `id`'s row, then "确定".
  void deleteRowOf(QVCommentController& page, int64_t id) {
    auto table = tableOf(page);
    for (int r = 0; r < table->numberOfRowsInSection(1); ++r) {
      table->scrollToRowAtIndexPath({1, r}, ui::TableViewScrollPosition::None, false);
      table->layoutIfNeeded();
      auto cell = std::dynamic_pointer_cast<QVCommentCell>(table->cellForRowAtIndexPath({1, r}));
      if (!cell || cell->comment->cid != id) continue;
      cell->deletBtn.lock()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
      headless->settle();
      ASSERT_TRUE(headless->tapText("确定"));
      runFor(0.5);
      return;
    }
    FAIL() << "no row for comment " << id;
  }

  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

// commentList(0, 3) gives ids 500 to 502; 502 is k = 2, and k % 3 == 2 makes it kMyUserId's own,
// deletable comment, with cc set to match the three.
TEST_P(DetailWriteFaultsTest, DeleteOwnComment) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "DELETE", cw::kCommentPath,
               [](const FixtureServer::Request&, std::size_t) { return cw::ok(json::object()); });
  json post = cw::messageRecord();
  post["cc"] = 3;
  auto page = open(post);
  ASSERT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  faults.spoilFirst(spoil, "DELETE", cw::kCommentPath);
  deleteRowOf(*page, 502);
  settleNetwork();
  EXPECT_EQ(hudText(), "网络不给力");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501, 502}));
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  // The failure message is cleared so the retry's outcome is not read from the first attempt's
  // message.
  clearMessage();
  faults.heal();
  deleteRowOf(*page, 502);
  settleNetwork();
  expectStoredOnceWithOneId(faults, ledger, "DELETE", cw::kCommentPath);
  EXPECT_EQ(ids(*page), (std::vector<int64_t>{500, 501}));
  // The comment count drops from 3 to 2, once, however many requests were sent.
  EXPECT_EQ(page->circleMessage()->cc, 2) << "counted down once";
}

INSTANTIATE_TEST_SUITE_P(Spoils, DetailWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
