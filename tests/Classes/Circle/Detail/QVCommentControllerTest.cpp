/*
 * Tests the post detail page against the fixture server: how praisers and comments split into two
 * table sections, how the footer pages through comments, and what a failed, refused or outdated
 * page reply does. Other tests check how comment rows and the praiser strip are drawn and where
 * taps lead. The last group covers a page opened from a push notification, which first asks for
 * the whole post. The helpers read the page as a user sees it: rows are scrolled into view before
 * being read, and the count label is found by its identifier in the section header.
 */
#include "Circle/QVCommentController.h"

#include "DetailTestSupport.h"

#include "App/QVTabBarController.h"
#include "Circle/Detail/QVCommentCell.h"
#include "Circle/Detail/QVPraiseController.h"
#include "Circle/Detail/QVPraiseListCell.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "Core/QVLoadFailure.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"

#include <algorithm>
#include <set>

namespace {

using nlohmann::json;

class QVCommentControllerTest : public DetailTest {
 protected:

  // The comment rows on screen, top to bottom.
  static std::vector<std::shared_ptr<QVCommentCell>> commentRows(QVCommentController& page) {
    // Each comment row is scrolled into view and laid out before its cell is asked for, so rows
    // below the screen are read too. Cells that are not QVCommentCell are skipped.
    std::vector<std::shared_ptr<QVCommentCell>> rows;
    auto table = tableOf(page);
    for (int r = 0; r < table->numberOfRowsInSection(1); ++r) {
      table->scrollToRowAtIndexPath({1, r}, ui::TableViewScrollPosition::None, false);
      table->layoutIfNeeded();
      if (auto cell = std::dynamic_pointer_cast<QVCommentCell>(table->cellForRowAtIndexPath({1, r})))
        rows.push_back(cell);
    }
    return rows;
  }
  // The label is held weakly and must be locked. This assumes the row still owns its label.
  static std::string nameOf(const QVCommentCell& cell) { return cell.cmtUserNameLabel.lock()->text(); }
  static std::vector<std::string> names(QVCommentController& page) {
    std::vector<std::string> out;
    for (const auto& row : commentRows(page)) out.push_back(nameOf(*row));
    return out;
  }
  // Returns an empty string when the header or its label is absent, so a count check fails on ""
  // instead of crashing.
  static std::string countText(QVCommentController& page) {
    auto header = tableOf(page)->headerViewForSection(1);
    auto* label = header ? dynamic_cast<ui::Label*>(header->viewWithIdentifier("commentCountLabel")) : nullptr;
    return label ? label->text() : "";
  }
  // Which of two waiting comment-page requests is the older one ("pn" 1): they may arrive in
  // either order.
  std::size_t olderHeld() const { return pagesAsked().at(0) == "1" ? 0 : 1; }
  // The pages asked for by the footer, in arrival order.
  std::vector<std::string> pagesAsked() const {
    // Collects the "pn" of each comment-page request in the order the server received them.
    std::vector<std::string> out;
    for (const auto& r : server.requests("GET", cw::kCommentPath)) out.push_back(r.param("pn"));
    return out;
  }
};

// What the table shows for each mix of praisers and comments.
struct MixCase {
  const char* name;
  int praisers, comments;
  // Rows in section 0. This is at most one: the praiser strip, whatever the number of praisers.
  int stripRows;
  // Heights of the section 0 band and of the section 1 comment-count header.
  double bandHeight, countHeight;
  // Whether the paging footer is hidden.
  bool footerHidden;
};

// Prints only the case name, so gtest failure messages name the case.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class DetailMixTest : public QVCommentControllerTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(DetailMixTest, SectionsBandsAndFooterFollowTheLists) {
  const MixCase& c = GetParam();
  server.on("GET", cw::kDetailLessPath, cw::detailLess(c.comments, c.praisers));
  auto page = open();
  auto table = tableOf(*page);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->numberOfSections(), 2);
  // In the "Both" case, two praisers still give a single strip row.
  EXPECT_EQ(table->numberOfRowsInSection(0), c.stripRows);
  EXPECT_EQ(table->numberOfRowsInSection(1), c.comments);
  EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).height(), c.bandHeight);
  EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).height(), c.countHeight);
  if (c.stripRows) {
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height(), QVPraiseListCell::kHeight);
  }
  for (int r = 0; r < c.comments; ++r)
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({1, r}).height(), page->comtArray()[std::size_t(r)]->cellHeight());
  // The footer is hidden exactly when there are no comments (Neither, PraisersOnly), whether or
  // not there are praisers.
  EXPECT_EQ(page->footer()->isHidden(), c.footerHidden);
  // The post sits in the table's header at its measured height.
  ASSERT_TRUE(table->tableHeaderView());
  EXPECT_DOUBLE_EQ(table->tableHeaderView()->frame().height(), page->circleMessage()->cellHeight());
  EXPECT_EQ(page->title(), "详情");
}

// Example: "Both" has 2 praisers and 4 comments. That gives one strip row, a 10-point band, a
// 30-point count header and a visible footer.
INSTANTIATE_TEST_SUITE_P(Mixes, DetailMixTest,
                         ::testing::Values(MixCase{"Neither", 0, 0, 0, 0, 0, true},
                                           MixCase{"PraisersOnly", 3, 0, 1, 10, 0, true},
                                           MixCase{"CommentsOnly", 0, 3, 0, 0, 30, false},
                                           MixCase{"Both", 2, 4, 1, 10, 30, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server sends ten comments a page, oldest first: a first page holding fewer is the whole
// list, and the footer says so instead of offering more.
TEST_F(QVCommentControllerTest, AFirstPageShorterThanAPageIsTheWholeList) {
  struct Case {
    int comments;
    ui::RefreshState state;
    const char* footerText;
    std::size_t pagesAskedAtTheEnd;
  };
  // A page holds ten. With 1 or 9 comments the footer says the list is complete and a pull asks
  // nothing. With exactly 10 it stays idle, and reaching the end asks once.
  for (const Case& c : {Case{1, ui::RefreshState::NoMoreData, "已经全部加载完毕", 0},
                        Case{9, ui::RefreshState::NoMoreData, "已经全部加载完毕", 0},
                        Case{10, ui::RefreshState::Idle, "点击或上拉加载更多", 1}}) {
    SCOPED_TRACE(c.comments);
    // Clears the request log so the count below covers only this round.
    server.clearRequests();
    server.on("GET", cw::kDetailLessPath, cw::detailLess(c.comments, 0));
    auto page = open();
    ASSERT_EQ(page->comtArray().size(), std::size_t(c.comments));
    EXPECT_FALSE(page->footer()->isHidden());
    EXPECT_EQ(page->footer()->state(), c.state);
    EXPECT_EQ(page->footer()->stateLabel()->text(), c.footerText);
    reachEnd(page->footer());
    settleNetwork();
    EXPECT_EQ(server.count("GET", cw::kCommentPath), c.pagesAskedAtTheEnd);
    // Pops the page, so the next round pushes a fresh one onto the root.
    nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(QVCommentControllerTest, AsksForTheFirstPageOfThePost) {
  open(cw::messageRecord(101, 3));
  auto first = server.lastRequest("GET", cw::kDetailLessPath);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->param("token"), "tokD");
  EXPECT_EQ(first->param("circle_id"), "3");
  EXPECT_EQ(first->param("message_id"), "101");
  // The first page is asked without "pn"; page numbers start only with the footer.
  EXPECT_FALSE(first->hasParam("pn"));
  EXPECT_EQ(server.count("GET", cw::kDetailPath), 0u) << "a pushed page never asks for the detail";
}

TEST_F(QVCommentControllerTest, PraiserStripHasOneAvatarPerPraiserAndRefillsWithoutDuplicates) {
  json twelve = json::array();
  for (int k = 0; k < 12; ++k) twelve.push_back(cw::praiser(30 + k, "赞友" + std::to_string(k)));
  // The first page is a JSON object with "comments" and "praisers" keys, here holding twelve
  // praisers and one comment.
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", cw::commentList(0, 1)}, {"praisers", twelve}}));
  auto page = open();
  auto table = tableOf(*page);
  auto strip = std::dynamic_pointer_cast<QVPraiseListCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->praiseLabel.lock()->text(), "12人赞了");
  auto avatars = [&] {
    std::vector<ui::Button*> found;
    for (const auto& v : strip->contentView()->subviews())
      if (auto* b = dynamic_cast<ui::Button*>(v.get())) found.push_back(b);
    return found;
  };
  auto buttons = avatars();
  ASSERT_EQ(buttons.size(), 12u);
  // The first avatar sits at x 15 and the twelfth at x 433, 418 points further right and past the
  // screen's edge. Avatars are not wrapped onto a second line.
  EXPECT_DOUBLE_EQ(buttons.front()->frame().x(), 15);
  EXPECT_DOUBLE_EQ(buttons.back()->frame().x(), 433);
  EXPECT_EQ(buttons.back()->frame(), (ui::Rect{433, 35, 30, 30}));
  // Tags are 0-based positions in the praiser list, so the twelfth avatar has tag 11.
  EXPECT_EQ(buttons.back()->tag(), 11);
  EXPECT_FALSE(host::Headless::visibleRect(*buttons.back())) << "past the screen's edge";

  // A later fill of the same row shows the current praisers only.
  server.on("GET", cw::kDetailLessPath, cw::detailLess(1, 2));
  page->getNewCommentData();
  settleNetwork();
  strip = std::dynamic_pointer_cast<QVPraiseListCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->praiseLabel.lock()->text(), "2人赞了");
  // Exactly two buttons after the refill shows that the twelve earlier avatar buttons were removed
  // from the reused row, not kept beneath the new ones.
  EXPECT_EQ(avatars().size(), 2u);
}

// The praisers strip follows the header's praise button once the server holds the change; a
// refused withdrawal leaves it as it was.
TEST_F(QVCommentControllerTest, ThePraisersStripFollowsAPraiseOrWithdrawalTheServerHolds) {
  json post = cw::messageRecord(101, 3);
  // The post starts with hp and pc at 1, and the strip holds only the signed-in user.
  post["hp"] = 1;
  post["pc"] = 1;
  json me = cw::praiser(cw::kMyUserId, cw::kMyName);
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", cw::commentList(0, 1)}, {"praisers", json::array({me})}}));
  auto page = open(post);
  auto table = tableOf(*page);
  auto stripText = [&] {
    auto strip = std::dynamic_pointer_cast<QVPraiseListCell>(table->cellForRowAtIndexPath({0, 0}));
    return strip ? strip->praiseLabel.lock()->text() : std::string("no strip");
  };
  ASSERT_EQ(stripText(), "1人赞了");
  auto zan = page->headerCell()->zanBtn.lock();
  ASSERT_TRUE(zan);

  server.on("DELETE", cw::kPraisePath, cw::refused("操作失败"));
  zan->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  settleNetwork();
  // After a refused withdrawal the first page is not fetched again, so the count stays at the
  // single request from open().
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 1u);
  EXPECT_EQ(stripText(), "1人赞了");
  // Lets the refusal message go before the next tap.
  runFor(3);

  server.on("DELETE", cw::kPraisePath, cw::ok({{"pc", 0}, {"hp", 0}}));
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", cw::commentList(0, 1)}, {"praisers", json::array()}}));
  zan->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  settleNetwork();
  // An accepted withdrawal fetches the first page once more. With no praisers left, section 0
  // drops its strip row.
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 2u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 0) << "no praisers: no strip";

  server.on("POST", cw::kPraisePath, cw::ok({{"pc", 1}, {"hp", 1}}));
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", cw::commentList(0, 1)}, {"praisers", json::array({me})}}));
  // The same button, tapped after the withdrawal, is answered by the POST reply. The refetched
  // page brings the user back into the strip.
  zan->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  settleNetwork();
  EXPECT_EQ(stripText(), "1人赞了");
}

TEST_F(QVCommentControllerTest, CommentRowsShowNamesRepliesCountAndOwnDeleteButtons) {
  json post = cw::messageRecord();
  // cc is 7 while only three comment rows come back; the header shows the post's count.
  post["cc"] = 7;
  server.on("GET", cw::kDetailLessPath, cw::detailLess(3, 0));
  auto page = open(post);
  EXPECT_EQ(countText(*page), "7条评论") << "the post's own count, not the rows";
  auto rows = commentRows(*page);
  ASSERT_EQ(rows.size(), 3u);
  // Row 0: a plain comment by another user; row 1 a reply; row 2 the signed-in user's own.
  EXPECT_EQ(nameOf(*rows[0]), "用户21");
  // A reply row names its writer, then "回复", then the user it answers.
  EXPECT_EQ(nameOf(*rows[1]), "用户22 回复 用户21");
  EXPECT_EQ(nameOf(*rows[2]), cw::kMyName);
  EXPECT_TRUE(rows[0]->deletBtn.lock()->isHidden());
  EXPECT_TRUE(rows[1]->deletBtn.lock()->isHidden());
  // Only the signed-in user's own comment shows a delete button.
  EXPECT_FALSE(rows[2]->deletBtn.lock()->isHidden());
  // The text is shown with &=#+ as sent, without these characters being turned into anything else.
  EXPECT_EQ(rows[2]->cmtContentLabel.lock()->attributedText()->string(), "我的评论 &=#+");
  EXPECT_EQ(rows[0]->cmtUserSexImage.lock()->image()->name(), "ic_circle_man");
  EXPECT_EQ(rows[1]->cmtUserSexImage.lock()->image()->name(), "ic_circle_woman");
}

// Rows made while scrolling take the signed-in user the page read when the comments came in: no
// row reads the account archive on the frame that shows it.
TEST_F(QVCommentControllerTest, RowsMadeWhileScrollingTakeTheAccountReadWithTheComments) {
  server.on("GET", cw::kDetailLessPath, cw::detailLess(3, 0));
  auto page = open(cw::messageRecord());
  // Another account is saved after the comments arrived. reloadData makes new rows without
  // fetching, and row 2 still counts as the user's own. So rows use the user read when the
  // comments came in.
  QVAccount::accountWithDict({{"token", "other"}, {"user_id", cw::kMyUserId + 1}, {"user_name", "别人"}})->save();
  tableOf(*page)->reloadData();
  auto rows = commentRows(*page);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0]->deletBtn.lock()->isHidden());
  EXPECT_FALSE(rows[2]->deletBtn.lock()->isHidden());

  // Comments that come in again read the account anew.
  page->getNewCommentData();
  settleNetwork();
  rows = commentRows(*page);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[2]->deletBtn.lock()->isHidden());
}

TEST_F(QVCommentControllerTest, AnUnknownSexCodeShowsNoIcon) {
  json comments = cw::commentList(0, 2);
  // cersex 1 is a known code; 7 is not.
  comments[0]["cersex"] = 1;
  comments[1]["cersex"] = 7;
  server.on("GET", cw::kDetailLessPath, cw::ok({{"comments", comments}, {"praisers", json::array()}}));
  auto page = open();
  // One cell serves both records in turn.
  auto table = tableOf(*page);
  // A single dequeued cell is filled with both records in turn. The unknown code must clear the
  // icon rather than leave the previous record's image.
  auto cell = std::dynamic_pointer_cast<QVCommentCell>(table->dequeueReusableCell("CommentCell"));
  ASSERT_TRUE(cell);
  cell->setComment(page->comtArray()[0]);
  ASSERT_TRUE(cell->cmtUserSexImage.lock()->image());
  cell->setComment(page->comtArray()[1]);
  EXPECT_FALSE(cell->cmtUserSexImage.lock()->image()) << "not the last writer's";
}

TEST_F(QVCommentControllerTest, FooterPagesOnRetriesAFailedPageAndStopsAtAnEmptyOne) {
  server.on("GET", cw::kDetailLessPath, cw::detailLess(10, 3));
  auto page = open();
  auto* footer = page->footer();
  // commentPage(1, 25) is page 1 of a 25-comment list: ten more, so 10 + 10 = 20.
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 25));
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 20u);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);

  // A dropped connection: the same page is asked again.
  server.setFault("GET", cw::kCommentPath, FixtureServer::Fault::Drop);
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(hudText(), "网络不给力...");
  EXPECT_TRUE(hudIsError());
  // The dropped page 2 was not counted, so lastPageAsked stays at 1.
  EXPECT_EQ(page->lastPageAsked(), 1);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
  clearMessage();

  // A refusal changes nothing and says why; the page is asked again.
  server.setFault("GET", cw::kCommentPath, FixtureServer::Fault::None);
  server.on("GET", cw::kCommentPath, cw::refused("评论加载失败"));
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(hudText(), "评论加载失败");
  EXPECT_TRUE(hudIsError());
  EXPECT_EQ(page->comtArray().size(), 20u);
  EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
  clearMessage();

  // Page 2 of 25 holds the last five: 20 + 5 = 25.
  server.on("GET", cw::kCommentPath, cw::commentPage(2, 25));
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 25u);

  // Page 3 is empty, which ends paging and adds no rows.
  server.on("GET", cw::kCommentPath, cw::commentPage(3, 25));
  reachEnd(footer);
  settleNetwork();
  EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData);
  EXPECT_EQ(page->comtArray().size(), 25u);
  // Page 2 appears three times: dropped, refused, then loaded. Page 3 follows.
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "2", "2", "3"}));
  const auto last = server.lastRequest("GET", cw::kCommentPath);
  // These values come from the default messageRecord (circle 1, message 101) and the fixture's
  // token.
  EXPECT_EQ(last->param("circle_id"), "1");
  EXPECT_EQ(last->param("message_id"), "101");
  EXPECT_EQ(last->param("token"), "tokD");
}

TEST_F(QVCommentControllerTest, AnOlderCommentPageIsIgnoredOnceANewerOneIsAsked) {
  auto page = open();
  // Held requests wait unanswered until released one by one or unheld.
  server.hold("GET", cw::kCommentPath);
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 25));
  page->getMoreCommentData();
  // Two calls in a row ask pages 1 and 2 without waiting for the first reply.
  page->getMoreCommentData();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kCommentPath, 2));
  auto asked = pagesAsked();
  // Sorted, because the two requests may arrive in either order.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"1", "2"}));

  // The older one fails late: nothing shown, nothing changed.
  server.setFault("GET", cw::kCommentPath, FixtureServer::Fault::Drop);
  // The older page 1 request fails late. Nothing is shown, and lastPageAsked stays 2, so the
  // failure does not roll paging back.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kCommentPath, olderHeld()));
  settleNetwork(1);
  EXPECT_EQ(hudText(), "");
  EXPECT_EQ(page->lastPageAsked(), 2);
  EXPECT_EQ(page->comtArray().size(), 3u);

  server.setFault("GET", cw::kCommentPath, FixtureServer::Fault::None);
  server.on("GET", cw::kCommentPath, cw::commentPage(2, 25));
  // Once the older request is gone, the remaining held request is at index 0. Page 2 of 25 adds
  // five: 3 + 5 = 8.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kCommentPath, 0));
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 8u);
  server.unhold("GET", cw::kCommentPath);
}

TEST_F(QVCommentControllerTest, AnOlderCommentPageReplyIsDropped) {
  auto page = open();
  server.hold("GET", cw::kCommentPath);
  page->getMoreCommentData();
  page->getMoreCommentData();
  ASSERT_TRUE(server.waitForHeld("GET", cw::kCommentPath, 2));
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 25));
  // The older request gets ten comments of real data, yet none are appended once page 2 has been
  // asked.
  ASSERT_TRUE(server.releaseHeld("GET", cw::kCommentPath, olderHeld()));
  settleNetwork(1);
  EXPECT_EQ(page->comtArray().size(), 3u) << "the older page is not appended";
  EXPECT_EQ(page->lastPageAsked(), 2);
  // unhold lets the newer request through with the same page 1 reply of ten comments: 3 + 10 = 13.
  server.unhold("GET", cw::kCommentPath);
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 13u);
}

// On a refresh, a refusal and then a dropped connection each leave both lists as they were and
// only report the failure.
TEST_F(QVCommentControllerTest, AFirstPageRefusalKeepsTheListsAndSaysWhy) {
  auto page = open();
  ASSERT_EQ(page->comtArray().size(), 3u);
  server.on("GET", cw::kDetailLessPath, cw::refused("帖子不存在"));
  page->getNewCommentData();
  settleNetwork();
  EXPECT_EQ(page->comtArray().size(), 3u);
  EXPECT_EQ(page->praiseArray().size(), 3u);
  EXPECT_EQ(hudText(), "帖子不存在");
  EXPECT_TRUE(hudIsError());
  clearMessage();

  server.setFault("GET", cw::kDetailLessPath, FixtureServer::Fault::Drop);
  page->getNewCommentData();
  settleNetwork();
  EXPECT_EQ(hudText(), "网络不给力...");
  EXPECT_EQ(page->comtArray().size(), 3u);
}

TEST_F(QVCommentControllerTest, AvatarsOpenTrendsPagesAndTheStripOpensThePraisers) {
  auto page = open();
  auto table = tableOf(*page);
  auto top = [&] { return nav->viewControllers().back(); };

  // The post's author.
  page->headerCell()->jumpDidClick(page->circleMessage());
  auto trends = std::dynamic_pointer_cast<QVMyTrendsController>(top());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 21);
  EXPECT_EQ(trends->pn(), "用户21");
  EXPECT_EQ(trends->pp(), "/portrait/21.png");
  EXPECT_EQ(trends->psex(), 1);
  nav->popViewController(false);
  runFor(0.5);

  // A praiser's avatar.
  auto strip = std::dynamic_pointer_cast<QVPraiseListCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(strip);
  // The avatar with tag 1 is the second praiser in the strip.
  for (const auto& v : strip->contentView()->subviews())
    if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->tag() == 1)
      b->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  trends = std::dynamic_pointer_cast<QVMyTrendsController>(top());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 31);
  EXPECT_EQ(trends->pn(), "赞友1");
  nav->popViewController(false);
  runFor(0.5);

  // A commenter's name.
  table->scrollToRowAtIndexPath({1, 1}, ui::TableViewScrollPosition::Middle, false);
  table->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<QVCommentCell>(table->cellForRowAtIndexPath({1, 1}));
  ASSERT_TRUE(row);
  auto nameRect = host::Headless::visibleRect(*row->cmtUserNameLabel.lock());
  ASSERT_TRUE(nameRect);
  ASSERT_TRUE(headless->tap(nameRect->center()));
  runFor(0.5);
  trends = std::dynamic_pointer_cast<QVMyTrendsController>(top());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 22);
  EXPECT_EQ(trends->pn(), "用户22");
  nav->popViewController(false);
  runFor(0.5);

  // The strip outside its avatars.
  table->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Middle, false);
  table->layoutIfNeeded();
  auto stripRect = *host::Headless::visibleRect(*table->cellForRowAtIndexPath({0, 0}));
  // The tap lands 12 points below the strip's top, above where avatars start (y 35 in the frames
  // checked earlier), and near its right edge, so it hits the strip and not an avatar.
  ASSERT_TRUE(headless->tap({stripRect.maxX() - 10, stripRect.y() + 12}));
  auto praisers = std::dynamic_pointer_cast<QVPraiseController>(top());
  ASSERT_TRUE(praisers);
  settleNetwork();
  // The praisers list asks for the same message id as the detail page.
  auto asked = server.lastRequest("GET", QVPraiseController::kPraisePath);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->param("message_id"), "101");
}

TEST_F(QVCommentControllerTest, DeletingThePostFromTheHeaderNamesItsMidAndLeaves) {
  json post = cw::messageRecord(150, 2);
  // pid is set to the signed-in user, which makes the post the user's own.
  post["pid"] = cw::kMyUserId;
  server.on("DELETE", cw::kFeedPath, cw::ok(json::object()));
  std::vector<json> said;
  // Collects the userInfo of every delete notification for the checks below.
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      QVHealthCircleCell::kDeleteNotification, [&](const fnd::Notification& n) { said.push_back(n.userInfo); });
  auto page = open(post);
  auto remove = page->headerCell()->deletBtn.lock();
  ASSERT_TRUE(remove);
  remove->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
  headless->settle();
  auto* alert = ui::AlertController::current();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "确定要删除吗？");
  ASSERT_TRUE(headless->tapText("确定"));
  runFor(0.5);
  settleNetwork();
  runFor(0.5);
  // Exactly one notification is sent, carrying the mid and cid given to messageRecord(150, 2).
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(fnd::intValue(said[0], "Mid"), 150);
  EXPECT_EQ(fnd::intValue(said[0], "Cid"), 2);
  EXPECT_EQ(nav->viewControllers().back(), root) << "the page leaves";
}

// MARK: push-opened page

class PushOpenedDetailTest : public QVCommentControllerTest {
 protected:
  // Opens the page as a push notification would: it sets the "push" flag and gives only the cid
  // and mid, not a post. The page is presented in its own navigation controller rather than
  // pushed.
  std::shared_ptr<QVCommentController> openPushed(const std::string& cid = "1", const std::string& mid = "101") {
    fnd::UserDefaults::standard().setString("push", "push");
    auto page = std::make_shared<QVCommentController>();
    page->setPushCid(cid);
    page->setPushMid(mid);
    pushedNav = std::make_shared<ui::NavigationController>(page);
    nav->presentViewController(pushedNav, false);
    headless->settle();
    return page;
  }
  // Kept so a test can push and pop over the page. Reset between cases that open it again.
  std::shared_ptr<ui::NavigationController> pushedNav;
};

TEST_F(PushOpenedDetailTest, AsksForThePostBeforeAnyCommentPageAndShowsTheDetailLists) {
  // Holding the detail reply shows that no first-page request goes out while the post is still
  // missing.
  server.hold("GET", cw::kDetailPath);
  auto page = openPushed();
  auto close = page->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->image()->name(), "ic_zhaopianyulan_top_return");
  ASSERT_TRUE(server.waitForHeld("GET", cw::kDetailPath, 1));
  settleNetwork(1);
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 0u) << "no comment page without the post";
  auto asked = server.lastRequest("GET", cw::kDetailPath);
  EXPECT_EQ(asked->param("circle_id"), "1");
  EXPECT_EQ(asked->param("message_id"), "101");
  // No header cell exists until the post arrives.
  EXPECT_FALSE(page->headerCell());

  // detail(101, 1, 10, 4) carries ten comments and four praisers. It fills both lists, so
  // detailLess is never asked.
  server.on("GET", cw::kDetailPath, cw::detail(101, 1, 10, 4));
  server.unhold("GET", cw::kDetailPath);
  settleNetwork();
  ASSERT_TRUE(page->headerCell());
  EXPECT_EQ(page->headerCell()->nameLabel.lock()->text(), "用户21");
  EXPECT_EQ(page->comtArray().size(), 10u);
  EXPECT_EQ(page->praiseArray().size(), 4u);
  EXPECT_EQ(server.count("GET", cw::kDetailLessPath), 0u);

  // Paging goes on from the detail's first page.
  server.on("GET", cw::kCommentPath, cw::commentPage(1, 15));
  reachEnd(page->footer());
  settleNetwork();
  // Paging after a detail first page starts at pn 1, as after an ordinary first page. The
  // 15-comment list adds five.
  EXPECT_EQ(server.lastRequest("GET", cw::kCommentPath)->param("pn"), "1");
  EXPECT_EQ(server.lastRequest("GET", cw::kCommentPath)->param("message_id"), "101");
  EXPECT_EQ(page->comtArray().size(), 15u);
}

TEST_F(PushOpenedDetailTest, AFailedDetailChangesNothingSaysWhyAndATapAsksAgain) {
  struct Case {
    const char* what;
    std::function<void(FixtureServer&)> fail;
    std::string message;
  };
  // The three cases cover a refusal with its own reason, a dropped connection, and an empty
  // object. The empty object has no post and is reported like the dropped connection.
  const std::vector<Case> cases = {
      {"refused", [](FixtureServer& s) { s.on("GET", cw::kDetailPath, cw::refused("帖子不存在")); }, "帖子不存在"},
      {"dropped", [](FixtureServer& s) { s.setFault("GET", cw::kDetailPath, FixtureServer::Fault::Drop); },
       "网络不给力..."},
      {"no post", [](FixtureServer& s) { s.on("GET", cw::kDetailPath, cw::ok(json::object())); }, "网络不给力..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.fail(server);
    auto page = openPushed();
    settleNetwork();
    EXPECT_FALSE(page->headerCell());
    EXPECT_FALSE(page->circleMessage());
    EXPECT_TRUE(page->comtArray().empty());
    EXPECT_EQ(hudText(), c.message);
    EXPECT_TRUE(hudIsError());
    clearMessage();
    EXPECT_EQ(retryTexts(), (std::vector<std::string>{c.message, QVLoadFailure::kRetryText}));

    // Both settings are reset before the tap, because a fault and a canned reply are set
    // separately.
    server.setFault("GET", cw::kDetailPath, FixtureServer::Fault::None);
    server.on("GET", cw::kDetailPath, cw::detail());
    ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText));
    settleNetwork();
    ASSERT_TRUE(page->headerCell());
    EXPECT_FALSE(page->comtArray().empty());
    EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText));
    // Dismisses the page and drops pushedNav, so the next case starts with nothing presented.
    nav->dismissViewController(false);
    headless->settle();
    pushedNav.reset();
  }
}

TEST_F(PushOpenedDetailTest, ComingBackFromAPageAboveAsksForTheDetailAgain) {
  auto page = openPushed();
  settleNetwork();
  ASSERT_EQ(server.count("GET", cw::kDetailPath), 1u);
  server.on("GET", cw::kDetailPath, cw::detail(101, 1, 2, 6));
  // A blank controller is pushed over the page and popped. Coming back fetches the detail again
  // and replaces the lists with two comments and six praisers.
  pushedNav->pushViewController(std::make_shared<ui::ViewController>(), false);
  runFor(0.5);
  pushedNav->popViewController(false);
  runFor(0.5);
  settleNetwork();
  EXPECT_EQ(server.count("GET", cw::kDetailPath), 2u);
  EXPECT_EQ(page->praiseArray().size(), 6u);
  EXPECT_EQ(page->comtArray().size(), 2u);
}

TEST_F(PushOpenedDetailTest, AFlagLeftByADeadRunDoesNotMakeAPushedPageAPushPage) {
  // The flag is set, but the page is opened from a post without a cid or mid. It stays an ordinary
  // page: back button, no detail request, first page from detailLess.
  fnd::UserDefaults::standard().setString("push", "push");
  auto page = open();
  auto back = page->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->image()) << "not the close item";
  auto button = std::dynamic_pointer_cast<ui::Button>(back->customView());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->currentImage()->name(), "ic_top_return");
  EXPECT_EQ(server.count("GET", cw::kDetailPath), 0u);
  EXPECT_EQ(page->comtArray().size(), 3u);
}

TEST_F(PushOpenedDetailTest, TheCloseItemClearsTheFlagAndTheSelectedTabsBadgeOnly) {
  auto frame = std::make_shared<QVTabBarController>();
  window->setRootViewController(frame);
  headless->settle();
  frame->setSelectedIndex(0);
  // The selected tab 0 and tab 1 both get badges, so the test can tell which one the close item
  // clears.
  frame->tabBar()->items().at(0)->setBadgeValue("2");
  frame->tabBar()->items().at(1)->setBadgeValue("4");
  fnd::UserDefaults::standard().setString("push", "push");
  auto page = std::make_shared<QVCommentController>();
  page->setPushCid("1");
  page->setPushMid("101");
  frame->presentViewController(std::make_shared<ui::NavigationController>(page), false);
  headless->settle();
  settleNetwork();
  auto close = page->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(close);
  close->performAction();
  // Closing empties the "push" flag and clears only the selected tab's badge.
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("push"), "");
  EXPECT_FALSE(frame->tabBar()->items().at(0)->badgeValue());
  EXPECT_EQ(frame->tabBar()->items().at(1)->badgeValue(), "4") << "the circle tab keeps its badge";
  // Lets the dismissal finish before checking that nothing is still presented.
  runFor(0.5);
  EXPECT_FALSE(frame->presentedViewController());
}

}  // namespace
