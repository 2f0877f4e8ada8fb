/*
 * Tests the praise list screen against the fixture server that `DetailTest` provides. `openList`
 * pushes a `QVPraiseController` for one post id, then runs the loop and settles the network so the
 * first page is in before any check. The helpers read the table's refresh footer, the `pn` of
 * every praise GET in the order sent, and a laid-out cell for a row. The tests cover the first
 * request and its cells, sex icons, an empty list, paging through failures and refusals, a refused
 * first page, and a tap that opens the praiser's trends.
 */
#include "Circle/Detail/QVPraiseController.h"

#include "Core/QVPalette.h"
#include "DetailTestSupport.h"

#include "Circle/Detail/QVPraiseCell.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "widgets/GifIndicator.h"

namespace {

using nlohmann::json;

class QVPraiseControllerTest : public DetailTest {
 protected:
  // Pushes without animation, then gives the appearance half a second to send its request before
  // `settleNetwork` delivers the reply; both steps are needed before the table holds rows.
  std::shared_ptr<QVPraiseController> openList(int64_t mid = 101) {
    list = std::make_shared<QVPraiseController>();
    list->setMid(mid);
    nav->pushViewController(list, false);
    runFor(0.5);
    settleNetwork();
    return list;
  }
  ui::RefreshFooter* footer() const { return ui::RefreshFooter::of(*list->tableView()); }
  // Keeps every `pn` in the order sent, retries included, so a page that was asked for again shows
  // up as a repeated value.
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", cw::kPraisePath)) out.push_back(r.param("pn"));
    return out;
  }
  // Runs layout before the lookup so pending reloads reach the table; the cast gives null if the
  // row's cell is not a `QVPraiseCell`.
  std::shared_ptr<QVPraiseCell> row(int r) const {
    list->tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVPraiseCell>(list->tableView()->cellForRowAtIndexPath({0, r}));
  }

  // Set only by `openList`; every helper dereferences it, so each test must open the list first.
  std::shared_ptr<QVPraiseController> list;
};

// The default reply holds three praisers and the first request asks for page 0 with the fixture
// token. Rows are 56 high, row 1 shows a man icon and row 0 a woman icon, and a non-empty page
// leaves the footer shown.
TEST_F(QVPraiseControllerTest, ListsThePraisersOfThePost) {
  openList(123);
  EXPECT_EQ(list->title(), "赞");
  EXPECT_EQ(list->view()->backgroundColor(), QVPalette::kBackground);
  auto first = server.lastRequest("GET", cw::kPraisePath);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->param("token"), "tokD");
  EXPECT_EQ(first->param("message_id"), "123");
  EXPECT_EQ(first->param("pn"), "0");
  EXPECT_FALSE(ui::GifIndicator::isShowing());
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_DOUBLE_EQ(list->tableView()->rectForRowAtIndexPath({0, 1}).height(), 56);
  auto cell = row(1);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->praiseUserNameLabel.lock()->text(), "赞友1");
  // The time label shows the model's `pt()` as given, which must not be empty.
  EXPECT_EQ(cell->praiseTimeLabel.lock()->text(), list->praiseArray()[1]->pt());
  EXPECT_FALSE(cell->praiseTimeLabel.lock()->text().empty());
  EXPECT_EQ(cell->praiseUserSexImageView.lock()->image()->name(), "ic_circle_man");
  EXPECT_EQ(row(0)->praiseUserSexImageView.lock()->image()->name(), "ic_circle_woman");
  EXPECT_FALSE(footer()->isHidden());
}

// Sex code 1 maps to an icon and 5 to none. One cell takes both praisers in turn, so the second
// `setPraise` must clear the image the first one set rather than keep it.
TEST_F(QVPraiseControllerTest, AnUnknownSexCodeShowsNoIcon) {
  json praisers = cw::praiserList(0, 2);
  praisers[0]["persex"] = 1;
  praisers[1]["persex"] = 5;
  server.on("GET", cw::kPraisePath, cw::ok(praisers));
  openList();
  // A cell is dequeued by its reuse id so it can be fed models directly, outside the table's own
  // rows.
  auto cell = std::dynamic_pointer_cast<QVPraiseCell>(list->tableView()->dequeueReusableCell("praiseCell"));
  ASSERT_TRUE(cell);
  cell->setPraise(list->praiseArray()[0]);
  ASSERT_TRUE(cell->praiseUserSexImageView.lock()->image());
  cell->setPraise(list->praiseArray()[1]);
  EXPECT_FALSE(cell->praiseUserSexImageView.lock()->image()) << "not the last praiser's";
}

// An empty array gives zero rows, and the footer hides because there is nothing to page after.
TEST_F(QVPraiseControllerTest, NobodyLeftGivesAnEmptyListWithoutFooter) {
  server.on("GET", cw::kPraisePath, cw::ok(json::array()));
  openList();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(footer()->isHidden());
}

// 23 praisers in pages of 10: page 0 gives 10 and page 1 gives 20. A dropped page and a refused
// page each keep 20 and leave the footer Idle, so the next attempt asks for page 2 again. Page 2
// then brings the last 3 (23 in all), and the empty page 3 ends the list.
TEST_F(QVPraiseControllerTest, PagesOnFromOneRetriesAFailedPageAndStopsAtAnEmptyOne) {
  server.on("GET", cw::kPraisePath, cw::praisePage(0, 23));
  openList();
  ASSERT_EQ(list->praiseArray().size(), 10u);

  server.on("GET", cw::kPraisePath, cw::praisePage(1, 23));
  reachEnd(footer());
  settleNetwork();
  EXPECT_EQ(list->praiseArray().size(), 20u);

  // Drop is a transport failure, so the generic message shows instead of a server message.
  server.setFault("GET", cw::kPraisePath, FixtureServer::Fault::Drop);
  reachEnd(footer());
  settleNetwork();
  EXPECT_EQ(hudText(), "网络不给力...") << "a failed page says so";
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  // Dismisses the message so the next `hudText` reads the new one.
  clearMessage();

  // The fault is cleared first, or the Drop would still hide the refusal installed next.
  server.setFault("GET", cw::kPraisePath, FixtureServer::Fault::None);
  server.on("GET", cw::kPraisePath, cw::refused("稍后再试"));
  reachEnd(footer());
  settleNetwork();
  EXPECT_EQ(hudText(), "稍后再试");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(list->praiseArray().size(), 20u);
  EXPECT_EQ(footer()->state(), ui::RefreshState::Idle);
  clearMessage();

  server.on("GET", cw::kPraisePath, cw::praisePage(2, 23));
  reachEnd(footer());
  settleNetwork();
  EXPECT_EQ(list->praiseArray().size(), 23u);
  // Index 22 is the 23rd praiser, the last one on page 2.
  EXPECT_EQ(list->praiseArray().back()->pern, "赞友22");

  server.on("GET", cw::kPraisePath, cw::praisePage(3, 23));
  reachEnd(footer());
  settleNetwork();
  EXPECT_EQ(footer()->state(), ui::RefreshState::NoMoreData);
  // `pn` stays 2 across the drop and the refusal, so "2" appears three times.
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "2", "2", "2", "3"}));
}

// The refusal's own text shows as an error, no rows appear, and the loading indicator is gone.
TEST_F(QVPraiseControllerTest, ARefusedFirstPageShowsItsMessageAndNoRows) {
  server.on("GET", cw::kPraisePath, cw::refused("帖子不存在"));
  openList();
  EXPECT_TRUE(list->praiseArray().empty());
  EXPECT_EQ(hudText(), "帖子不存在");
  EXPECT_TRUE(hudIsError());
  EXPECT_FALSE(ui::GifIndicator::isShowing());
}

// Tapping the centre of row 2's on-screen rect pushes the trends page. That page carries the
// praiser's id, name, portrait path and sex code from the fixture's third entry.
TEST_F(QVPraiseControllerTest, ARowOpensThePraisersTrendsPage) {
  openList();
  auto rect = host::Headless::visibleRect(*row(2));
  ASSERT_TRUE(rect);
  ASSERT_TRUE(headless->tap(rect->center()));
  runFor(0.5);
  auto trends = std::dynamic_pointer_cast<QVMyTrendsController>(nav->viewControllers().back());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 32);
  EXPECT_EQ(trends->pn(), "赞友2");
  EXPECT_EQ(trends->pp(), "/portrait/32.png");
  EXPECT_EQ(trends->psex(), 0);
}

}  // namespace
