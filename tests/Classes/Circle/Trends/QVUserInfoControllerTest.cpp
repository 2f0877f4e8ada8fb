/*
 * Tests a user's post list in one circle. Opening the list asks for circle 1 and user 21 with no
 * cursor. Each load-more then asks for the posts after the last row's id and sequence, and a fresh
 * first page lifts the end-of-data state. The fixture's server handler pages the canned feed after
 * that cursor, and a test can set an atomic override that cuts every reply to the first n posts of
 * the first page. Each helper reads the controller only after settle(), which drains both the UI
 * loop and the network, so counts reflect finished loads.
 */
#include "Circle/Trends/QVUserInfoController.h"

#include "TrendsTestSupport.h"

#include <atomic>

#include "Circle/Model/QVCircleMessage.h"
#include "Circle/QVCommentController.h"
#include "foundation/NotificationCenter.h"
#include "ui/TableView.h"
#include "widgets/PullToRefresh.h"

namespace {

using nlohmann::json;

class QVUserInfoControllerTest : public TrendsTest {
 protected:
  // The base SetUp runs first so that this handler replaces the base fixture's handler for the
  // same path.
  void SetUp() override {
    TrendsTest::SetUp();
    // Pages of circle 1 after the cursor: 10, 10, 3, then none.
    server.on("GET", cw::kMinePath, [this](const FixtureServer::Request& r) {
      // A request without message_sequence or message_id reads as cursor 0, which yields the first
      // page.
      json reply = cw::feedAfter(1, r.hasParam("message_sequence") ? std::stoll(r.param("message_sequence")) : 0,
                                 r.hasParam("message_id") ? std::stoll(r.param("message_id")) : 0);
      // The override is read when each reply is built, so a test can change it while requests are
      // held and each held reply picks up the value current at its release.
      if (const int n = override_.load(); n >= 0) {
        const json page = cw::feedPageResult(1, 0);
        // n must not exceed the first page's size of 10, or begin() + n runs past the end.
        reply = cw::ok(json(std::vector<json>(page.begin(), page.begin() + n)));
      }
      return FixtureServer::Reply{200, "application/json", reply.dump()};
    });
  }
  void TearDown() override {
    // The controller is released before the base fixture tears down the host it was pushed into.
    list.reset();
    TrendsTest::TearDown();
  }

  // Each call replaces any earlier controller, pushes without animation and settles, so the first
  // page has arrived on return.
  std::shared_ptr<QVUserInfoController> open() {
    list = std::make_shared<QVUserInfoController>();
    list->setCid(1);
    list->setUserid(21);
    nav->pushViewController(list, false);
    settle();
    return list;
  }
  int rows() const { return list->tableView()->numberOfRowsInSection(0); }
  // Dereferences the footer found on the table view, so this assumes the controller has attached
  // one.
  ui::RefreshFooter& footer() const { return *ui::RefreshFooter::of(*list->tableView()); }
  void more() {
    // Calls the controller's load-more directly rather than going through the footer's gesture.
    list->loadMoreMessageData();
    settle();
  }
  std::vector<int64_t> mids() const {
    std::vector<int64_t> out;
    for (const auto& m : list->circleMsgArray()) out.push_back(m->mid);
    return out;
  }

  std::shared_ptr<QVUserInfoController> list;
  // >= 0: every reply's first page cut to this many posts.
  std::atomic<int> override_{-1};
};

TEST_F(QVUserInfoControllerTest, PagesOnToTheEndAndAFreshFirstPageBringsPagingBack) {
  open();
  auto first = server.lastRequest("GET", cw::kMinePath);
  ASSERT_TRUE(first);
  // The first request carries the host's token, the circle, the user and no cursor.
  EXPECT_EQ(first->param("token"), "tokT");
  EXPECT_EQ(first->param("circle_id"), "1");
  EXPECT_EQ(first->param("user_id"), "21");
  EXPECT_FALSE(first->hasParam("message_id"));
  EXPECT_EQ(rows(), 10);
  EXPECT_FALSE(footer().isHidden());

  more();
  auto next = server.lastRequest("GET", cw::kMinePath);
  // After 10 rows the cursor is the tenth post: id 114, sequence 1114.
  EXPECT_EQ(next->param("message_id"), "114");
  EXPECT_EQ(next->param("message_sequence"), "1114");
  EXPECT_EQ(next->param("user_id"), "21");
  EXPECT_EQ(rows(), 20);
  // The pages hold 10, 10 and 3 posts, so rows go 10, 20, 23; a fourth, empty page leaves 23 and
  // marks the footer NoMoreData.
  more();
  EXPECT_EQ(rows(), 23);
  more();
  EXPECT_EQ(rows(), 23);
  EXPECT_EQ(footer().state(), ui::RefreshState::NoMoreData);

  // Reloading replaces the 23 rows with the first 10 and returns the footer to Idle.
  list->loadNewUSerTrends();
  settle();
  EXPECT_EQ(rows(), 10);
  EXPECT_EQ(footer().state(), ui::RefreshState::Idle) << "a new first page may have more after it";
}

TEST_F(QVUserInfoControllerTest, AnOlderFirstPageArrivingLastIsIgnored) {
  open();
  server.hold("GET", cw::kMinePath);
  // One at a time, so the older one waits first.
  list->loadNewUSerTrends();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kMinePath, 1));
  list->loadNewUSerTrends();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kMinePath, 2));
  // Waiting half a second proves that no third request appears while two are held.
  runFor(0.5);
  ASSERT_EQ(server.heldCount("GET", cw::kMinePath), 2u);
  override_ = 3;
  // Index 1 is the second held request, the newer first page, released with 3 posts.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kMinePath, 1));
  ASSERT_TRUE(runUntil([&] { return rows() == 3; }, 5));
  override_ = 7;
  // The older request is released last with 7 posts; the rows stay at 3 and the header stops
  // refreshing.
  server.unhold("GET", cw::kMinePath);
  settle();
  EXPECT_EQ(rows(), 3);
  EXPECT_FALSE(ui::RefreshHeader::of(*list->tableView())->isRefreshing());
}

TEST_F(QVUserInfoControllerTest, AFirstPageOvertakingANextPageLetsPagingGoOn) {
  open();
  server.hold("GET", cw::kMinePath);
  // The footer starts a next-page request that is held; a first-page request is held behind it.
  footer().beginRefreshing();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kMinePath, 1));
  list->loadNewUSerTrends();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kMinePath, 2));
  // Releasing index 1 lets the first page overtake the next page that is still held.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kMinePath, 1));
  ASSERT_TRUE(runUntil([&] { return footer().state() != ui::RefreshState::Refreshing; }, 5))
      << "the overtaken next page will not end it";
  server.unhold("GET", cw::kMinePath);
  settle();
  // The stale next page lands last and is dropped, so the list is just the first page, ending at
  // id 114.
  EXPECT_EQ(mids().back(), 114);
  EXPECT_EQ(footer().state(), ui::RefreshState::Idle);
  more();
  EXPECT_EQ(rows(), 20);
}

TEST_F(QVUserInfoControllerTest, ARefusedPageChangesNothingAndShowsWhy) {
  open();
  // From here every reply is a refusal with the server's message.
  server.on("GET", cw::kMinePath, cw::refused("没有权限"));
  list->loadNewUSerTrends();
  settle();
  EXPECT_EQ(rows(), 10);
  EXPECT_EQ(hudText(), "没有权限");
  EXPECT_FALSE(ui::RefreshHeader::of(*list->tableView())->isRefreshing());
  more();
  EXPECT_EQ(rows(), 10);
  // A refused next page is not an end of data, so the footer must not show NoMoreData.
  EXPECT_NE(footer().state(), ui::RefreshState::NoMoreData);
}

TEST_F(QVUserInfoControllerTest, ADeletedPostLeavesByItsIdNeverByAnotherListsRow) {
  struct Case {
    const char* name;
    json info;
    int64_t removed;  // 0: none
  };
  // Only the Mid decides a removal: Row 0 with Mid 120 removes post 120; a Row without a Mid, or
  // an unknown Mid with a row outside the list, removes nothing.
  const Case cases[] = {
      {"row of another list", {{"Row", 0}, {"Cid", 1}, {"Mid", 120}}, 120},
      {"no id", {{"Row", 3}, {"Cid", 1}}, 0},
      {"unknown id, row outside", {{"Row", 50}, {"Cid", 1}, {"Mid", 999}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh controller holding the first page.
    open();
    auto before = mids();
    fnd::NotificationCenter::defaultCenter().post("DeleteHealthCircleNoti", nullptr, c.info);
    // Only a UI settle: a deletion needs no network.
    headless->settle();
    if (c.removed) std::erase(before, c.removed);
    EXPECT_EQ(mids(), before);
    EXPECT_EQ(rows(), int(before.size()));
    // Popping to root leaves the next case's open() free to push a new controller.
    nav->popToRootViewController(false);
    headless->settle();
  }
}

TEST_F(QVUserInfoControllerTest, RowTapOpensTheDetailAndScrollsAreReported) {
  open();
  std::vector<int> offsets;
  list->setContentOffsetBlock([&](int y) { offsets.push_back(y); });
  list->tableView()->setContentOffset({0, 120.7});
  ASSERT_FALSE(offsets.empty());
  // An offset of 120.7 is reported as its whole part, 120.
  EXPECT_EQ(offsets.back(), 120);
  list->tableView()->setContentOffset({0, 0});
  // The offset is reset before the tap, and the tap goes through the table's delegate method.
  list->didSelectRowAtIndexPath(list->tableView().get(), ui::IndexPath::forRow(2, 0));
  runFor(1);
  headless->settle();
  auto detail = std::dynamic_pointer_cast<QVCommentController>(nav->topViewController());
  ASSERT_TRUE(detail);
  // The detail holds the same message object as row 2, not a copy with equal fields.
  EXPECT_EQ(detail->circleMessage(), list->circleMsgArray()[2]);
}

}  // namespace
