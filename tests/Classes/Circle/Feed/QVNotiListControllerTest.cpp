/*
 * Tests the notice list controller: opening it sends one reminder request with the user's token
 * and shows two rows. One row's cell shows the post's text and the other shows its photo.
 * Selecting a row pushes nothing, while tapping an avatar opens that user's trends screen. A
 * refused or non-array reply leaves the table empty. The helpers open and row work with the
 * fixture's server, nav, headless host and settle.
 */
#include "Circle/Feed/QVNotiListController.h"
#include "Circle/Feed/QVNotiViewCell.h"
#include "Circle/Model/QVNotiListModel.h"
#include "Circle/Trends/QVMyTrendsController.h"
#include "FeedTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace {

class NoticesTest : public FeedTest {
 protected:
  // The request is counted straight after this returns, so pushing is enough for the controller to
  // load its list.
  std::shared_ptr<QVNotiListController> open() {
    auto list = std::make_shared<QVNotiListController>();
    push(list);
    return list;
  }
  // Section 0 holds every notice; the cast yields null for any other cell type, which the callers'
  // ASSERT_TRUE catches.
  static std::shared_ptr<QVNotiViewCell> row(QVNotiListController& list, int r) {
    return std::dynamic_pointer_cast<QVNotiViewCell>(list.tableView()->cellForRowAtIndexPath({0, r}));
  }
  // Shows the post's text, or its photo.
  static void expectShowsText(const QVNotiViewCell& cell, bool text) {
    EXPECT_EQ(cell.infoBtn.lock()->isHidden(), !text);
    EXPECT_EQ(cell.nitiImageView.lock()->isHidden(), text);
  }
};

TEST_F(NoticesTest, RowsShowThePostsTextOrElseItsPhoto) {
  auto list = open();
  EXPECT_EQ(list->title(), "动态通知");
  EXPECT_EQ(server.count("GET", cw::kRemindPath), 1u);
  EXPECT_EQ(server.lastRequest("GET", cw::kRemindPath)->param("token"), "tokF");
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  // Every notice row is expected at a fixed height of 87 points.
  EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 0}).height(), 87);

  auto text = row(*list, 0);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->nameLabel.lock()->text(), "用户21");
  EXPECT_EQ(text->notiLabel.lock()->text(), "评论了你的动态");
  EXPECT_EQ(text->timeLabel.lock()->text(), list->notiListArray()[0]->rt());
  expectShowsText(*text, true);
  ASSERT_TRUE(text->infoBtn.lock()->attributedText());
  EXPECT_EQ(*text->infoBtn.lock()->attributedText(), list->notiListArray()[0]->attributedText());

  auto photo = row(*list, 1);
  ASSERT_TRUE(photo);
  expectShowsText(*photo, false);

  // A reused cell follows each notice, both ways.
  text->setNotilist(list->notiListArray()[1]);
  expectShowsText(*text, false);
  text->setNotilist(list->notiListArray()[0]);
  expectShowsText(*text, true);

  // Avatars go without the thumbnail suffix; the photo comes from the image host.
  settle();
  EXPECT_GE(server.count("GET", "/portrait/21.png"), 1u);
  EXPECT_EQ(server.count("GET", "/portrait/21.png!portrait"), 0u);
  EXPECT_GE(server.count("GET", "/photo/110_0.jpg"), 1u);
}

TEST_F(NoticesTest, TheAvatarOpensThatUsersTrendsAndARowTapDoesNothing) {
  auto list = open();
  const auto depth = nav->viewControllers().size();
  // The delegate is called directly, not through a tap, so an unchanged stack proves that
  // selection itself pushes nothing.
  list->tableView()->delegate().lock()->didSelectRowAtIndexPath(list->tableView().get(), {0, 0});
  settle();
  EXPECT_EQ(nav->viewControllers().size(), depth);

  auto cell = row(*list, 1);
  // The tap goes through hit testing at the centre of the avatar's visible rect, which is null
  // when the view is off screen.
  auto rect = host::Headless::visibleRect(*cell->headIconView.lock());
  ASSERT_TRUE(rect);
  ASSERT_TRUE(headless->tap({rect->midX(), rect->midY()}));
  settle();
  auto trends = std::dynamic_pointer_cast<QVMyTrendsController>(nav->topViewController());
  ASSERT_TRUE(trends);
  EXPECT_EQ(trends->userid(), 22);
  EXPECT_EQ(trends->pn(), "用户22");
  EXPECT_EQ(trends->pp(), "/portrait/22.png");
  EXPECT_EQ(trends->psex(), 0);

  // Coming back asks for nothing again.
  nav->popViewController(false);
  settle();
  // The count stays at 1, so the list is fetched on load only and not each time it reappears.
  EXPECT_EQ(server.count("GET", cw::kRemindPath), 1u);
}

TEST_F(NoticesTest, ARefusedOrMisshapenListIsEmpty) {
  // The refusal message is expected in the HUD, styled as an error.
  server.on("GET", cw::kRemindPath, cw::refused("请稍后再试"));
  auto refused = open();
  EXPECT_EQ(refused->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(hudText(), "请稍后再试");
  EXPECT_TRUE(hudIsError());

  // An object in place of the expected array gives zero rows, not a failure.
  server.on("GET", cw::kRemindPath, cw::ok({{"mid", 1}}));
  auto odd = open();
  EXPECT_EQ(odd->tableView()->numberOfRowsInSection(0), 0);
}

}  // namespace
