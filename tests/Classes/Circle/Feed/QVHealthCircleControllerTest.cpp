/*
 * Tests the circle tab. They cover the circle-list request, the row of title buttons over paged
 * feeds, centring of that row, publishing, retry after a failed list, and the publish button on
 * the key window. They also cover the comment-push banner with the tab badge. CircleTabTest pushes
 * a QVHealthCircleController onto the fixture navigation and finds its views by identifier.
 * CircleBannerTest puts a full QVTabBarController on the window and takes the circle controller
 * from tab 1. The numbers assume a 375×667 screen unless a case sets another width.
 */
#include "App/QVTabBarController.h"
#include "Circle/Feed/QVHealthBasicController.h"
#include "Circle/Feed/QVHealthCircleCell.h"
#include "Circle/Feed/QVNotiListController.h"
#include "Circle/Feed/QVNotiView.h"
#include "Circle/Model/QVCircleModel.h"
#include "Circle/QVHealthCircleController.h"
#include "Circle/QVPulishController.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "FeedTestSupport.h"
#include "Mine/QVPerfectInfoController.h"
#include "foundation/NotificationCenter.h"
#include "render/Bitmap.h"
#include "ui/Button.h"
#include "ui/Compositor.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/Window.h"

#include <algorithm>

namespace {

// A view the circle tab made, found by its identifier.
template <class V>
V* circleView(QVHealthCircleController& circle, std::string_view identifier) {
  // Null when no view has that identifier or it is not a V.
  return dynamic_cast<V*>(circle.view()->viewWithIdentifier(identifier));
}

class CircleTabTest : public FeedTest {
 protected:
  std::shared_ptr<QVHealthCircleController> openCircle(int64_t circleID = 0) {
    // circleID 0 leaves the choice to the controller, which shows the first circle. Pushing loads
    // the view, and that is what requests the circle list.
    auto circle = std::make_shared<QVHealthCircleController>();
    circle->setCircleID(circleID);
    push(circle);
    return circle;
  }
  // The title buttons in tag order.
  static std::vector<ui::Button*> titleButtons(QVHealthCircleController& circle) {
    std::vector<ui::Button*> out;
    auto* bar = circleView<ui::ScrollView>(circle, "titlesScrollView");
    if (!bar) return out;
    // Only Button subviews are kept, in subview order; any other subview is skipped.
    for (const auto& v : bar->subviews())
      if (auto b = dynamic_cast<ui::Button*>(v.get())) out.push_back(b);
    return out;
  }
  static int disabledButton(QVHealthCircleController& circle) {
    // Returns the tag of the only disabled button, which marks the chosen circle; -1 means none
    // and -2 more than one.
    int found = -1, count = 0;
    for (auto* b : titleButtons(circle))
      if (!b->isEnabled()) {
        found = b->tag();
        ++count;
      }
    return count == 1 ? found : -2;
  }
  static std::vector<std::string> feedCircles(const FixtureServer& s) {
    std::vector<std::string> out;
    // The circle_id of every feed request, in the order sent.
    for (const auto& r : s.requests("GET", cw::kFeedPath)) out.push_back(r.param("circle_id"));
    return out;
  }
  // Searched on the key window, not the circle's view, because the publish button is placed there.
  ui::View* publishButton() const { return ui::Application::shared().keyWindow()->viewWithIdentifier("publishBtnView"); }
};

TEST_F(CircleTabTest, CirclesBecomeTitleButtonsOverPagesAndTheFirstIsShown) {
  auto circle = openCircle();
  EXPECT_EQ(circle->navigationItem().title(), "健康圈");
  EXPECT_EQ(server.count("GET", cw::kCirclePath), 1u);
  EXPECT_EQ(server.lastRequest("GET", cw::kCirclePath)->param("token"), "tokF");
  EXPECT_EQ(circle->childViewControllers().size(), 4u);

  auto buttons = titleButtons(*circle);
  ASSERT_EQ(buttons.size(), 4u);
  const char* names[4] = {"减肥圈", "早睡圈", "饮食圈", "护眼圈"};
  for (int i = 0; i < 4; ++i) {
    // Buttons are 100 by 60 at x = 8 + 108i, so 8, 116, 224 and 332, and the row's content is 4 ×
    // 108 + 8 = 440.
    EXPECT_EQ(buttons[std::size_t(i)]->frame(), (ui::Rect{8 + 108.0 * i, 7, 100, 60})) << i;
    EXPECT_EQ(buttons[std::size_t(i)]->currentTitle(), names[i]);
    EXPECT_EQ(buttons[std::size_t(i)]->tag(), i);
  }
  EXPECT_EQ(disabledButton(*circle), 0);
  // The chosen title is gold; the others use the palette's text-on-fill colour.
  EXPECT_EQ(buttons[0]->currentTitleColor(), ui::Color::hex(0xffba00)) << "the chosen one in gold";
  EXPECT_EQ(buttons[1]->currentTitleColor(), QVPalette::kTextOnFill);
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "titlesScrollView")->contentSize().width, 440);
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "titlesScrollView")->frame(), (ui::Rect{0, 0, 375, 75}));
  // The pages sit under the 75-high title bar and are 667 − 75 − 64 = 528 high.
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "contentsScrollView")->frame(), (ui::Rect{0, 75, 375, 667 - 75 - 64}));
  // One screen width of paging per circle.
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "contentsScrollView")->contentSize().width, 4 * 375);

  // Every page exists; only the first is on screen and loading.
  ASSERT_EQ(circle->childViewControllers().size(), 4u);
  EXPECT_TRUE(circle->childViewControllers()[0]->isViewLoaded());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(circle->childViewControllers()[std::size_t(i)]->isViewLoaded()) << i;
  // Every feed request so far names circle 1, the first circle's id.
  for (const auto& c : feedCircles(server)) EXPECT_EQ(c, "1");
  EXPECT_FALSE(feedCircles(server).empty());
  EXPECT_EQ(circle->circle_id(), 1);
  EXPECT_EQ(circle->ti(), cw::circleList()[0]["ti"]);
}

TEST_F(CircleTabTest, OpenedOnTheFourthCircleShowsItAndPublishesToIt) {
  auto circle = openCircle(4);
  runFor(1);
  // The fourth page is at 3 × 375 = 1125.
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "contentsScrollView")->contentOffset().x, 3 * 375);
  EXPECT_EQ(disabledButton(*circle), 3);
  // Centred as far as the row allows: 440 − 375.
  EXPECT_EQ(circleView<ui::ScrollView>(*circle, "titlesScrollView")->contentOffset().x, 65);
  EXPECT_EQ(circle->circle_id(), 4);
  EXPECT_EQ(circle->ti(), cw::circleList()[3]["ti"]);
  auto page = circle->childViewControllers()[3]->viewIfLoaded();
  ASSERT_TRUE(page);
  // The page lies at its own offset in the paging view, 528 high like the pages' area.
  EXPECT_EQ(page->frame(), (ui::Rect{3 * 375, 0, 375, 528}));
  const auto asked = feedCircles(server);
  EXPECT_GE(std::count(asked.begin(), asked.end(), "4"), 1) << "the shown page loads its feed";

  auto publish = publishButton();
  ASSERT_TRUE(publish);
  // The publish button is 55 square, 70 from the right edge and 169 from the bottom.
  EXPECT_EQ(publish->frame(), (ui::Rect{375 - 70, 667 - 169, 55, 55}));
  ASSERT_TRUE(headless->tapIdentifier("publishBtn"));
  settle();
  auto compose = std::dynamic_pointer_cast<QVPulishController>(nav->topViewController());
  ASSERT_TRUE(compose);
  EXPECT_EQ(compose->circle_id(), 4);
  EXPECT_EQ(compose->ti(), cw::circleList()[3]["ti"]);
  // The compose page gets the shown circle's id and ti. The publish button leaves along with the
  // circle page.
  EXPECT_EQ(compose->publishFrom(), 1);
  EXPECT_FALSE(publishButton());
}

TEST_F(CircleTabTest, TitleBarCentringStopsAtBothEndsOfTheRow) {
  struct Case {
    double width;
    int circles;
    int selected;
    double offset;
  };
  // The offset is the chosen button's centre less half the bar's width, clamped to between 0 and
  // content width less bar width. Three circles make content 3 × 108 + 8 = 332, and two make 224.
  const std::vector<Case> cases = {
      {320, 3, 2, 12},  // centring 274 − 160 = 114, past the end 332 − 320
      {320, 3, 1, 6},   // 166 − 160
      {320, 2, 1, 0},   // a row narrower than the bar never moves right
      {320, 2, 0, 0},
      {375, 4, 1, 0},  // 166 − 187.5 is left of the start
      {375, 4, 2, 65},  // 86.5, past the end 440 − 375
  };
  for (const Case& c : cases) {
    // Each case rebuilds the window and navigation at its own screen width.
    ui::Application::setScreenSize({c.width, 667});
    showKeyWindow();
    root = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(root);
    window->setRootViewController(nav);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < c.circles; ++i) list.push_back(cw::circleList()[std::size_t(i)]);
    server.on("GET", cw::kCirclePath, cw::ok(list));
    auto circle = openCircle();
    auto buttons = titleButtons(*circle);
    ASSERT_EQ(int(buttons.size()), c.circles);
    auto rect = host::Headless::visibleRect(*buttons[std::size_t(c.selected)]);
    ASSERT_TRUE(rect);
    // The tap's x is kept on screen, since a button may reach past the right edge.
    ASSERT_TRUE(headless->tap({std::min(rect->midX(), c.width - 1), rect->midY()}));
    runFor(2);
    EXPECT_EQ(circleView<ui::ScrollView>(*circle, "titlesScrollView")->contentOffset().x, c.offset) << c.width << " " << c.circles << " " << c.selected;
    EXPECT_EQ(circleView<ui::ScrollView>(*circle, "contentsScrollView")->contentOffset().x, c.selected * c.width);
    EXPECT_EQ(disabledButton(*circle), c.selected);
    EXPECT_EQ(circle->circle_id(), c.selected + 1);
    EXPECT_EQ(circle->ti(), cw::circleList()[std::size_t(c.selected)]["ti"]);
    // The chosen page's view is added to the screen.
    EXPECT_TRUE(circle->childViewControllers()[std::size_t(c.selected)]->view()->superview());
  }
}

TEST_F(CircleTabTest, WithoutANicknamePublishingOpensTheProfilePage) {
  // An account with no nickname, as in the praise test.
  QVAccount::accountWithDict({{"token", "tokF"}, {"user_id", cw::kMyUserId}})->save();
  openCircle();
  ASSERT_TRUE(headless->tapIdentifier("publishBtn"));
  settle();
  auto page = std::dynamic_pointer_cast<QVPerfectInfoController>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "完善信息");
}

TEST_F(CircleTabTest, AFailedCircleListIsAskedAgainOnTheNextAppearance) {
  struct Case {
    const char* what;
    std::function<void(FixtureServer&)> setUp;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"dropped", [](FixtureServer& s) { s.setFault("GET", cw::kCirclePath, FixtureServer::Fault::Drop); },
       "您的网络不给力"},
      {"refused", [](FixtureServer& s) { s.on("GET", cw::kCirclePath, cw::refused("服务器忙")); }, "服务器忙"},
      // Records that name no circle would make a feed asking for circle 0 for good.
      {"records without fields",
       [](FixtureServer& s) { s.on("GET", cw::kCirclePath, cw::ok(nlohmann::json::array({nlohmann::json::object()}))); },
       "您的网络不给力"},
      {"records without ids",
       [](FixtureServer& s) {
         auto list = cw::circleList();
         for (auto& c : list) c.erase("cid");
         s.on("GET", cw::kCirclePath, cw::ok(list));
       },
       "您的网络不给力"},
      {"no circles", [](FixtureServer& s) { s.on("GET", cw::kCirclePath, cw::ok(nlohmann::json::array())); },
       "您的网络不给力"},
  };
  for (const auto& c : cases) {
    server.clearRequests();
    c.setUp(server);
    auto circle = openCircle();
    // The first failure shows its message as an error, with no title buttons and no pages.
    EXPECT_EQ(hudText(), c.message) << c.what;
    EXPECT_TRUE(hudIsError()) << c.what;
    EXPECT_TRUE(titleButtons(*circle).empty()) << c.what;
    EXPECT_TRUE(circle->childViewControllers().empty()) << c.what;
    runFor(5);
    // Once the hud is gone, the load-failure view shows the message and the retry text.
    EXPECT_EQ(retryTexts(), (std::vector<std::string>{c.message, QVLoadFailure::kRetryText})) << c.what;
    // Neither a tap nor an appearance while it still fails leaves the screen stuck.
    ASSERT_TRUE(headless->tapText(QVLoadFailure::kRetryText)) << c.what;
    settle();
    push(std::make_shared<ui::ViewController>());
    nav->popViewController(false);
    settle();
    // Three list requests so far: the first opening, the retry tap and the reappearance. No feed
    // is asked for while there are no circles.
    EXPECT_EQ(server.count("GET", cw::kCirclePath), 3u) << c.what;
    EXPECT_EQ(server.count("GET", cw::kFeedPath), 0u) << c.what;
    runFor(5);

    server.setFault("GET", cw::kCirclePath, FixtureServer::Fault::None);
    // Once the list answers, the next appearance builds four buttons and loads circle 1's feed,
    // and the retry view goes.
    server.on("GET", cw::kCirclePath, cw::circles());
    push(std::make_shared<ui::ViewController>());
    nav->popViewController(false);
    settle();
    EXPECT_EQ(server.count("GET", cw::kCirclePath), 4u) << c.what;
    EXPECT_EQ(titleButtons(*circle).size(), 4u) << c.what;
    EXPECT_EQ(circle->circle_id(), 1);
    EXPECT_FALSE(headless->findText(QVLoadFailure::kRetryText)) << c.what;
    for (const auto& asked : feedCircles(server)) EXPECT_EQ(asked, "1") << c.what;

    // With circles it asks no more.
    push(std::make_shared<ui::ViewController>());
    nav->popViewController(false);
    settle();
    EXPECT_EQ(server.count("GET", cw::kCirclePath), 4u) << c.what;
    // Popping to root means the next case opens a new circle controller.
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleTabTest, LeavingTakesThePublishButtonAndComingBackBringsANewOne) {
  openCircle();
  ASSERT_TRUE(publishButton());
  // Held, so the new button cannot be given the old one's address and pass for it.
  const std::shared_ptr<ui::View> first = publishButton()->shared();
  push(std::make_shared<ui::ViewController>());
  EXPECT_FALSE(publishButton());
  EXPECT_FALSE(first->superview());
  nav->popViewController(false);
  // The new button is built later, so drain has to turn the run loop before it appears.
  EXPECT_FALSE(publishButton()) << "built on the next turn of the run loop";
  drain();
  auto again = publishButton();
  ASSERT_TRUE(again);
  // A different object from the old one, which stays off the view tree.
  EXPECT_NE(again, first.get());
  EXPECT_FALSE(first->superview());
}

// The button lies on the key window, above the navigation's slides: it is not drawn over a page
// sliding in or out, and shows again once the circle page is in.
TEST_F(CircleTabTest, ThePublishButtonIsNotDrawnOverAPageSliding) {
  openCircle();
  drain();
  // Renders the screen to a bitmap at scale 1 so the pixel coordinates are points.
  ui::Compositor compositor(ui::Application::screenSize(), 1);
  const ui::Point centre{375 - 70 + 27.5, 667 - 169 + 10};  // in the fill, above the title
  const auto purple = [&] {
    compositor.renderNow();
    const gfx::Pixel p = compositor.bitmap()->pixel(int(centre.x), int(centre.y));
    // True when that pixel has the button's fill colour, 7c59c4.
    return p.r == 0x7c && p.g == 0x59 && p.b == 0xc4;
  };
  ASSERT_TRUE(purple()) << "the button shows on the circle page";
  auto post = std::make_shared<ui::ViewController>();
  post->view()->setBackgroundColor(ui::Color::white());
  nav->pushViewController(post, true);
  drain();
  // Halfway through the push, the button must not be drawn over the sliding page.
  runFor(ui::NavigationController::kTransitionDuration / 2);
  EXPECT_FALSE(purple()) << "mid-push";
  runFor(ui::NavigationController::kTransitionDuration);
  nav->popViewController(true);
  drain();
  runFor(ui::NavigationController::kTransitionDuration / 2);
  EXPECT_FALSE(purple()) << "mid-pop, over the post page sliding away";
  runFor(ui::NavigationController::kTransitionDuration);
  drain();
  EXPECT_TRUE(purple()) << "back once the circle page is in";
  EXPECT_TRUE(publishButton());
}

// The tab frame counts circle-comment pushes; the circle tab shows and clears them.
class CircleBannerTest : public FeedTest {
 protected:
  // Tab 1 is selected and settled before its navigation's root is taken as the circle controller.
  void SetUp() override {
    FeedTest::SetUp();
    frame = std::make_shared<QVTabBarController>();
    window->setRootViewController(frame);
    frame->setSelectedIndex(1);
    settle();
    auto tabNav = std::dynamic_pointer_cast<ui::NavigationController>(frame->viewControllers()[1]);
    circle = std::dynamic_pointer_cast<QVHealthCircleController>(tabNav->viewControllers()[0]);
    ASSERT_TRUE(circle);
  }
  void TearDown() override {
    circle.reset();
    frame.reset();
    FeedTest::TearDown();
  }
  static void circleComment() {
    // A push of type "10" for circle 1, message 1, the kind the tab frame counts.
    fnd::NotificationCenter::defaultCenter().post("pushNotification", nullptr,
                                                  {{"type", "10"}, {"cid", "1"}, {"mid", "1"}});
  }
  // Empty when the tab has no badge.
  std::optional<std::string> badge() { return frame->viewControllers()[1]->tabBarItem().badgeValue(); }
  // Whether the banner lies under the navigation bar, in view.
  bool bannerShows() {
    auto banner = circle->notiView();
    // Visible means not hidden and at y = 98 − 33 = 65.
    return !banner->isHidden() && banner->frame().y() == -33 + 98;
  }

  std::shared_ptr<QVTabBarController> frame;
  std::shared_ptr<QVHealthCircleController> circle;
};

TEST_F(CircleBannerTest, APushSlidesTheBannerInAndATapClearsTheCountAndOpensTheNotices) {
  EXPECT_FALSE(bannerShows());
  EXPECT_EQ(circleView<ui::View>(*circle, "bgview")->transform(), ui::AffineTransform::identity());

  // Three pushes make the badge "3" and the banner text, and bgview moves down 34 to make room.
  for (int n = 0; n < 3; ++n) circleComment();
  runFor(0.5);
  EXPECT_TRUE(bannerShows());
  EXPECT_EQ(badge(), "3");
  EXPECT_TRUE(headless->findText("您有3条动态通知"));
  EXPECT_EQ(circleView<ui::View>(*circle, "bgview")->transform(), ui::AffineTransform::translation(0, 34));

  int hidden = 0;
  // Counts each hiddenDiscoveryIdentifiry notification.
  auto token = fnd::NotificationCenter::defaultCenter().addObserver("hiddenDiscoveryIdentifiry",
                                                                    [&](const fnd::Notification&) { ++hidden; });
  ASSERT_TRUE(headless->tapIdentifier("notiView"));
  settle();
  // The tap zeroes discoverySumCount and clears the badge. It posts the hidden notification once
  // and opens the notice list.
  EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("discoverySumCount"), 0);
  EXPECT_FALSE(badge());
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<QVNotiListController>(circle->navigationController()->topViewController()));

  circle->navigationController()->popViewController(false);
  settle();
  // Coming back, the banner is hidden and bgview is back in place.
  EXPECT_FALSE(bannerShows());
  EXPECT_EQ(circleView<ui::View>(*circle, "bgview")->transform(), ui::AffineTransform::identity());
}

TEST_F(CircleBannerTest, ACountWaitingWhenTheTabShowsIsShownAndLeavingHidesIt) {
  // The pushes arrive while tab 0 is shown; selecting tab 1 then shows the waiting count of 2.
  frame->setSelectedIndex(0);
  settle();
  circleComment();
  circleComment();
  EXPECT_EQ(badge(), "2");
  frame->setSelectedIndex(1);
  runFor(1);
  EXPECT_TRUE(bannerShows());
  EXPECT_TRUE(headless->findText("您有2条动态通知"));

  frame->setSelectedIndex(0);
  settle();
  EXPECT_TRUE(circle->notiView()->isHidden());
  EXPECT_EQ(badge(), "2") << "the count stays until the banner is tapped";
}

}  // namespace

namespace {

// The tab bar floats over the bottom of the circle tab's pages: the list's end must still
// scroll into view above it.
TEST_F(CircleBannerTest, TheFeedsEndScrollsAboveTheTabBar) {
  // Also when the first page comes in before the tab's first layout pass, which a loaded
  // machine sees: the feed measures against the settled layout, not the one it was added to.
  for (const bool replyBeforeLayout : {false, true}) {
    // A new tab frame each pass, so each pass starts before any layout has run.
    frame = std::make_shared<QVTabBarController>();
    window->setRootViewController(frame);
    frame->setSelectedIndex(1);
    // The replies are taken before the layout settles, the order a loaded machine can see.
    if (replyBeforeLayout) settleReplies();
    settle();  // the footer's share of the inset changes when the first page's reply is taken
    auto tabNav = std::dynamic_pointer_cast<ui::NavigationController>(frame->viewControllers()[1]);
    circle = std::dynamic_pointer_cast<QVHealthCircleController>(tabNav->viewControllers()[0]);
    auto feed = std::dynamic_pointer_cast<QVHealthBasicController>(circle->childViewControllers()[0]);
    ASSERT_TRUE(feed);
    auto table = feed->tableView();
    auto bar = frame->tabBar();
    // The tab bar's rect in window coordinates.
    const ui::Rect barRect = bar->convertRectTo(bar->bounds(), nullptr);
    ASSERT_GT(barRect.height(), 0);
    // Scrolls to the largest offset: content height plus bottom inset less visible height.
    table->setContentOffset({0, table->contentSize().height + table->contentInset().bottom - table->bounds().height()});
    // The content's last point row, in window coordinates, must end at or above the bar.
    const ui::Rect lastVisible = table->convertRectTo(
        ui::Rect{0, table->contentSize().height - 1, table->bounds().width(), 1}, nullptr);
    EXPECT_LE(lastVisible.maxY(), barRect.minY()) << "reply before layout: " << replyBeforeLayout;
  }
}

}  // namespace

namespace {

// The publish button floats over the feed's bottom right, where each post has its share button:
// scrolled to its end, the list leaves the last post's share button clear of the publish button.
TEST_F(CircleBannerTest, TheLastPostsShareButtonScrollsClearOfThePublishButton) {
  // Settled so the first feed page has loaded its rows.
  settle();
  auto feed = std::dynamic_pointer_cast<QVHealthBasicController>(circle->childViewControllers()[0]);
  ASSERT_TRUE(feed);
  auto table = feed->tableView();
  const int rows = table->numberOfRowsInSection(0);
  ASSERT_GT(rows, 0);
  auto publish = ui::Application::shared().keyWindow()->viewWithIdentifier("publishBtnView");
  ASSERT_TRUE(publish);
  // The publish button's rect in window coordinates, to compare with the share button's.
  const ui::Rect button = publish->convertRectTo(publish->bounds(), nullptr);

  // Scrolls to the end, the same way as the tab-bar test.
  table->setContentOffset({0, table->contentSize().height + table->contentInset().bottom - table->bounds().height()});
  settle();
  // The last row's cell is fetched after scrolling, when it is on screen.
  auto last = std::dynamic_pointer_cast<QVHealthCircleCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(rows - 1, 0)));
  ASSERT_TRUE(last);
  auto share = last->shareBtn.lock();
  ASSERT_TRUE(share);
  const ui::Rect shareRect = share->convertRectTo(share->bounds(), nullptr);
  EXPECT_FALSE(shareRect.intersects(button)) << "share at y " << shareRect.y() << ", publish button from " << button.y();
  // Still on the screen, above the tab bar.
  const ui::Rect bar = frame->tabBar()->convertRectTo(frame->tabBar()->bounds(), nullptr);
  EXPECT_LE(shareRect.maxY(), bar.minY());
}

}  // namespace
