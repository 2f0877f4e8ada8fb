/*
 * Tests the circle feed controller against `FeedTest`'s server, whose pages follow the
 * `message_sequence` and `message_id` cursor the request carries. `FeedListTest` opens feeds by
 * circle id and keeps each one alive in `feeds`. Its helpers reach a table's refresh header and
 * footer, list post ids, and page on or pull. The tests cover cursor paging, dropping out-of-date
 * replies, refusals, empty or misshapen pages, deletes broadcast by notification, and the pages a
 * row and its poster open.
 */
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVCommentController.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "FeedTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableView.h"
#include "widgets/PullToRefresh.h"

namespace {

class FeedListTest : public FeedTest {
 protected:
  // Holds a shared reference in `feeds`, so a feed stays valid after it is popped, as it is
  // between loop runs in the empty-page test.
  std::shared_ptr<QVHealthBasicController> openFeed(int cid = 1) {
    auto feed = std::make_shared<QVHealthBasicController>();
    feed->setCid(cid);
    feeds.push_back(feed);
    push(feed);
    return feed;
  }
  static ui::RefreshHeader* header(QVHealthBasicController& feed) { return ui::RefreshHeader::of(*feed.tableView()); }
  static ui::RefreshFooter* footer(QVHealthBasicController& feed) { return ui::RefreshFooter::of(*feed.tableView()); }
  static std::vector<int64_t> mids(const QVHealthBasicController& feed) {
    std::vector<int64_t> out;
    for (const auto& m : feed.circleMsgArray()) out.push_back(m->mid);
    return out;
  }
  // Asserts the footer is shown and Idle first, since otherwise starting it would not test a page
  // load.
  void loadMore(QVHealthBasicController& feed) {
    ASSERT_FALSE(footer(feed)->isHidden());
    ASSERT_EQ(footer(feed)->state(), ui::RefreshState::Idle);
    footer(feed)->beginRefreshing();
    settle();
  }
  void pull(QVHealthBasicController& feed) {
    header(feed)->beginRefreshing();
    settle();
  }
  std::vector<FixtureServer::Request> feedRequests() const { return server.requests("GET", cw::kFeedPath); }

  std::vector<std::shared_ptr<QVHealthBasicController>> feeds;
};

// The first page (posts 123 down to 114) is asked without a cursor. Each next page carries the
// last post's cursor, so the second page starts after 114 and the third after 104, bringing 3 more
// to 23 ending at 101. An empty fourth page sets NoMoreData, and a pull starts over at 10 with the
// footer Idle again.
TEST_F(FeedListTest, PagesFollowTheCursorUntilAnEmptyPageAndARefreshStartsOver) {
  auto feed = openFeed(1);
  // The header that starts refreshing asks for the first page; the first appearance asks no more.
  auto first = feedRequests();
  ASSERT_EQ(first.size(), 1u);
  for (const auto& r : first) {
    EXPECT_EQ(r.param("circle_id"), "1");
    EXPECT_EQ(r.param("token"), "tokF");
    EXPECT_FALSE(r.hasParam("message_id"));
    EXPECT_FALSE(r.hasParam("message_sequence"));
  }
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(header(*feed)->isRefreshing());
  EXPECT_FALSE(footer(*feed)->isHidden());

  loadMore(*feed);
  auto next = feedRequests().back();
  EXPECT_EQ(next.param("message_sequence"), "1114");
  EXPECT_EQ(next.param("message_id"), "114");
  EXPECT_EQ(next.param("circle_id"), "1");
  EXPECT_EQ(feed->circleMsgArray().size(), 20u);
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Idle);

  loadMore(*feed);
  EXPECT_EQ(feedRequests().back().param("message_id"), "104");
  EXPECT_EQ(feed->circleMsgArray().size(), 23u);
  EXPECT_EQ(feed->circleMsgArray().back()->mid, 101);

  loadMore(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 23u);
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::NoMoreData);

  // A successful first page may be followed by more again.
  pull(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(feed->circleMsgArray().front()->mid, 123);
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Idle);
  loadMore(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 20u);
}

// Replies are held at the server and released one by index, so the order of requests and replies
// is chosen here. Whichever request was sent last decides the list, and a reply that was overtaken
// changes neither the list nor any refresh state.
TEST_F(FeedListTest, OnlyTheReplyOfTheRequestSentLastIsUsed) {
  auto feed = openFeed(1);
  ASSERT_EQ(feed->circleMsgArray().size(), 10u);
  server.hold("GET", cw::kFeedPath);
  // Lets a released reply in while the other stays held.
  auto take = [&] { settleNetwork(int(server.heldCount("GET", cw::kFeedPath))); };

  // Pull, then reach the end before the first page is back: only the next page counts.
  header(*feed)->beginRefreshing();
  // Waits until each request is held before the next action, so held index 0 is the older request
  // and 1 the newer.
  ASSERT_TRUE(server.waitForHeld("GET", cw::kFeedPath, 1));
  footer(*feed)->beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kFeedPath, 2));
  EXPECT_FALSE(header(*feed)->isRefreshing());
  ASSERT_TRUE(server.releaseHeld("GET", cw::kFeedPath, 0));
  take();
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  // The pull's reply is dropped, so the list stays at 10 and the footer keeps refreshing until its
  // own page arrives.
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Refreshing) << "a dropped reply ends no animation";
  ASSERT_TRUE(server.releaseHeld("GET", cw::kFeedPath, 0));
  take();
  EXPECT_EQ(feed->circleMsgArray().size(), 20u);
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Idle);

  // The other way round: a next page overtaken by a pull is dropped, the first page wins.
  footer(*feed)->beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kFeedPath, 1));
  header(*feed)->beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kFeedPath, 2));
  // Index 1 is the pull's reply; it replaces the list and sets the footer Idle, so the stale next
  // page released afterwards leaves the list at 10 ending at mid 114.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kFeedPath, 1));
  take();
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_FALSE(header(*feed)->isRefreshing());
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Idle) << "the overtaken next page will not end it";
  ASSERT_TRUE(server.releaseHeld("GET", cw::kFeedPath, 0));
  take();
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(feed->circleMsgArray().back()->mid, 114);
  server.unhold("GET", cw::kFeedPath);
}

// A refused pull and a refused next page both keep the 10 posts and show the server's text as an
// error. The footer stays Idle so the page can be asked for again, and `runFor(5)` lets each
// message go so the next check reads a fresh one.
TEST_F(FeedListTest, ARefusedPageChangesNothingAndSaysWhy) {
  auto feed = openFeed(1);
  ASSERT_EQ(feed->circleMsgArray().size(), 10u);
  server.on("GET", cw::kFeedPath, cw::refused("圈子维护中"));

  pull(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(header(*feed)->isRefreshing());
  EXPECT_EQ(hudText(), "圈子维护中");
  EXPECT_TRUE(hudIsError());

  runFor(5);
  loadMore(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_EQ(footer(*feed)->state(), ui::RefreshState::Idle) << "a refusal is not the end of the list";
  EXPECT_EQ(hudText(), "圈子维护中");

  // A transport failure says so too.
  runFor(5);
  server.setFault("GET", cw::kFeedPath, FixtureServer::Fault::Drop);
  pull(*feed);
  EXPECT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_FALSE(header(*feed)->isRefreshing());
  EXPECT_EQ(hudText(), "您的网络不给力");
}

// An empty array, an object where an array belongs, and a status-0 reply with an empty message
// each leave no rows and a hidden footer. Popping to root between runs gives each reply a fresh
// feed.
TEST_F(FeedListTest, AnEmptyOrMisshapenFirstPageLeavesNoRowsAndNoFooter) {
  for (const nlohmann::json& reply : {cw::ok(nlohmann::json::array()), cw::ok({{"a", 1}}),
                                      nlohmann::json{{"status", 0}, {"msg", ""}}}) {
    server.on("GET", cw::kFeedPath, reply);
    auto feed = openFeed(1);
    EXPECT_TRUE(feed->circleMsgArray().empty()) << reply.dump();
    EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(footer(*feed)->isHidden()) << reply.dump();
    nav->popToRootViewController(false);
  }
}

// Feed 1 drops mid 121 even though `Row` 0 points at 123, so removal goes by id: 10 becomes 9 with
// 123 still first. Feed 2's ids stay as they were.
TEST_F(FeedListTest, ADeletedPostLeavesEveryListShowingItByItsId) {
  auto one = openFeed(1);
  auto two = openFeed(2);
  ASSERT_EQ(one->circleMsgArray().size(), 10u);
  ASSERT_EQ(two->circleMsgArray().size(), 10u);
  const auto before2 = mids(*two);

  // "Row" is the row in the list the post was deleted from; others hold it elsewhere or not at all.
  fnd::NotificationCenter::defaultCenter().post(QVHealthCircleCell::kDeleteNotification, nullptr,
                                                {{"Row", 0}, {"Cid", 1}, {"Mid", 121}});
  auto left = mids(*one);
  EXPECT_EQ(left.size(), 9u);
  EXPECT_EQ(left.front(), 123);
  EXPECT_EQ(std::count(left.begin(), left.end(), 121), 0);
  EXPECT_EQ(one->tableView()->numberOfRowsInSection(0), 9);
  EXPECT_EQ(mids(*two), before2);

  // A post no list holds removes nothing.
  fnd::NotificationCenter::defaultCenter().post(QVHealthCircleCell::kDeleteNotification, nullptr,
                                                {{"Row", 3}, {"Cid", 1}, {"Mid", 999}});
  EXPECT_EQ(mids(*one), left);
  EXPECT_EQ(mids(*two), before2);
}

// A cell records its row, and its collection view constraints take the model's `CollectionSize`.
// Tapping the poster's name opens their trends with the poster's fields. Selecting row 2 opens the
// comment page on the same message object and array the feed holds.
TEST_F(FeedListTest, ARowOpensItsPostAndThePosterOpensTheirTrends) {
  auto feed = openFeed(1);
  auto cell = std::dynamic_pointer_cast<QVHealthCircleCell>(feed->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->clickRow, 1);
  EXPECT_EQ(cell->colltionviewHConstraint->constant(), feed->circleMsgArray()[1]->CollectionSize().height);
  EXPECT_EQ(cell->collectionViewWConstraint->constant(), feed->circleMsgArray()[1]->CollectionSize().width);

  auto first = std::dynamic_pointer_cast<QVHealthCircleCell>(feed->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  auto rect = host::Headless::visibleRect(*first->nameLabel.lock());
  ASSERT_TRUE(rect);
  ASSERT_TRUE(headless->tap({rect->midX(), rect->midY()}));
  settle();
  auto trends = std::dynamic_pointer_cast<QVMyTrendsController>(nav->topViewController());
  ASSERT_TRUE(trends);
  const auto& poster = *feed->circleMsgArray()[0];
  EXPECT_EQ(trends->userid(), poster.pid);
  EXPECT_EQ(trends->pn(), poster.pn);
  EXPECT_EQ(trends->pp(), poster.pp);
  EXPECT_EQ(trends->psex(), poster.psex);
  nav->popViewController(false);
  settle();

  // Calls the delegate directly, so row 2 is selected whether or not it is on screen.
  feed->tableView()->delegate().lock()->didSelectRowAtIndexPath(feed->tableView().get(), {0, 2});
  settle();
  auto detail = std::dynamic_pointer_cast<QVCommentController>(nav->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->circleMessage(), feed->circleMsgArray()[2]);
  EXPECT_EQ(detail->circleMsgArray(), feed->circleMsgArray());

  // A comment sent there counts in the row at once, before the first page asked again is back.
  const int64_t before = detail->circleMessage()->cc;
  detail->circleMessage()->cc = before + 1;
  const auto asked = feedRequests().size();
  server.hold("GET", cw::kFeedPath);
  nav->popViewController(false);
  ASSERT_TRUE(server.waitForHeld("GET", cw::kFeedPath, 1));
  settleNetwork(1);
  feed->tableView()->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<QVHealthCircleCell>(feed->tableView()->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->commentBtn.lock()->currentTitle(), QVHealthCircleCell::counterTitle(before + 1, "评论"));
  server.unhold("GET", cw::kFeedPath);
  settle();
  EXPECT_EQ(feedRequests().size(), asked + 1) << "coming back asks for the first page again";
}


// Back from a post deep in the feed, the appearance's first page replaces the longer list: the
// list shows its rows, not the blank below their end.
TEST_F(FeedListTest, BackFromAPostDeepInTheFeedTheListShowsRows) {
  // After 23 posts and a scroll to the bottom, returning from post 22 replaces the list with the
  // 10-post first page. The offset must then shrink to within the shorter table's range so rows,
  // including the first page's last poster, are on screen.
  auto feed = openFeed(1);
  loadMore(*feed);
  loadMore(*feed);
  ASSERT_EQ(feed->circleMsgArray().size(), 23u);
  auto table = feed->tableView();
  table->setContentOffset(table->maximumContentOffset());
  headless->settle();
  const double deep = table->contentOffset().y;
  table->delegate().lock()->didSelectRowAtIndexPath(table.get(), {0, 22});
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<QVCommentController>(nav->topViewController()));

  nav->popViewController(false);
  settle();
  ASSERT_EQ(feed->circleMsgArray().size(), 10u);
  EXPECT_LT(table->contentOffset().y, deep);
  EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
  EXPECT_FALSE(table->indexPathsForVisibleRows().empty()) << "offset " << table->contentOffset().y;
  EXPECT_TRUE(headless->findText(feed->circleMsgArray().back()->pn)) << "the first page's last post shows";
}

}  // namespace
