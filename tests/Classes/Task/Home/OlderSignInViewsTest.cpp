/*
 * Tests for the task home header's sign-in state, its rules overlay and the no-task view, each
 * added to the window the fixture supplies. SetUp builds a header from its factory and adds it to
 * the window, and TearDown drops the fixture's reference before the base teardown runs. signState
 * builds the sign model from JSON through fnd::map. posts counts the broadcasts of one name made
 * while an action runs. Tests tap through the headless host and use runFor to let timed steps and
 * animations finish.
 */
#include "Task/Home/QVNoTaskView.h"
#include "Task/Home/QVTaskHeaderView.h"
#include "TaskHomeTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Window.h"
#include "widgets/RollingNumberView.h"

namespace {

using nlohmann::json;

class OlderSignInViewsTest : public TaskHomeTest {
 protected:
  void SetUp() override {
    TaskHomeTest::SetUp();
    header = QVTaskHeaderView::taskHeaderView();
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test reaches a
    // null header.
    ASSERT_TRUE(header);
    window->addSubview(header);
  }
  void TearDown() override {
    // Releases the fixture's own reference first, so the header is let go while the base fixture's
    // window and host still exist.
    header.reset();
    TaskHomeTest::TearDown();
  }
  // 0 is the not-signed-in state and 1 the signed-in one. The coins are a total of 1234, 5 for
  // today and 10 for tomorrow.
  static QVTaskSign signState(int isSignin) {
    return fnd::map<QVTaskSign>(json{{"total_coin", 1234}, {"signin_coin", 5}, {"next_coin", 10}, {"is_signin", isSignin}});
  }
  int posts(const std::string& name, const std::function<void()>& action) {
    int n = 0;
    // n is captured by reference, so only posts delivered before this method returns are counted.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(name, [&](const fnd::Notification&) { ++n; });
    action();
    return n;
  }

  std::shared_ptr<QVTaskHeaderView> header;
};

TEST_F(OlderSignInViewsTest, HeaderShowsTodaysAndTomorrowsCoinsAndFlipsToTheTotalOnceSignedIn) {
  // Before sign-in the badge is up, the score plate is hidden, and the label carries today's and
  // tomorrow's coins.
  header->setTaskSignModel(signState(0));
  header->layoutIfNeeded();
  EXPECT_EQ(header->signScoreLabel.lock()->text(), "今日+5 明日+10");
  EXPECT_EQ(header->ScoreNum, 1234);
  EXPECT_FALSE(header->checkBackView.lock()->isHidden());
  EXPECT_TRUE(header->scoreBgView.lock()->isHidden());
  auto score = header->scoreAnimateView.lock();
  EXPECT_EQ(score->font(), ui::Font::system(28));
  EXPECT_EQ(score->textColor(), ui::Color::black());

  // Once signed in, the badge, button and head image give way to the plate and the rolling total.
  header->setTaskSignModel(signState(1));
  header->layoutIfNeeded();
  EXPECT_TRUE(header->headImgView.lock()->isHidden());
  EXPECT_TRUE(header->checkBackView.lock()->isHidden());
  EXPECT_TRUE(header->checkBtn.lock()->isHidden());
  EXPECT_FALSE(header->bgView.lock()->isHidden());
  EXPECT_FALSE(header->scoreBgView.lock()->isHidden());
  EXPECT_EQ(score->value(), 1234);
}

TEST_F(OlderSignInViewsTest, TappingTheBadgeSignsInAndRollsUpToTheTotalAQuarterSecondLater) {
  server.on("POST", kSignIn, json{{"status", 0}});
  header->setTaskSignModel(signState(0));
  headless->settle();
  ASSERT_TRUE(headless->tapIdentifier("checkBackView"));
  // The POST has arrived, but the badge stays up for now; only checkBtn hides at once.
  EXPECT_TRUE(server.waitForRequests("POST", kSignIn, 1));
  EXPECT_EQ(server.lastRequest("POST", kSignIn)->param("token"), "tokH");
  EXPECT_TRUE(header->checkBtn.lock()->isHidden());
  EXPECT_FALSE(header->checkBackView.lock()->isHidden());

  // The change to the score plate is timed, so it shows only after a quarter second has run.
  runFor(0.25);
  EXPECT_TRUE(header->checkBackView.lock()->isHidden());
  EXPECT_TRUE(header->headImgView.lock()->isHidden());
  EXPECT_FALSE(header->scoreBgView.lock()->isHidden());
  auto score = header->scoreAnimateView.lock();
  EXPECT_EQ(score->value(), 1234);
  // isRolling is checked at now(), right after the swap, so the roll-up has not yet ended.
  EXPECT_TRUE(score->isRolling(now())) << "the digits roll up to the total";
  settleNetwork();

  // The total and its plate pass a tap on as "bgViewClick".
  EXPECT_EQ(posts("bgViewClick", [&] { headless->tapIdentifier("scoreAnimateView"); }), 1);
}

TEST_F(OlderSignInViewsTest, RulesSpringOpenOverTheWindowAndEitherCloseTargetRemovesThem) {
  // The overlay is opened and closed once for each close target, proving that either one removes
  // it.
  for (const char* closer : {"closeBtn", "closeArea"}) {
    SCOPED_TRACE(closer);
    header->CheckRuleClick();
    ASSERT_TRUE(header->coverView);
    EXPECT_EQ(header->coverView->superview(), window.get());
    EXPECT_EQ(header->coverView->backgroundColor(), ui::Color::black().withAlpha(0.5f));
    auto* rules = header->coverView->viewWithIdentifier("rulesImage");
    auto* close = header->coverView->viewWithIdentifier("closeBtn");
    auto* area = header->coverView->viewWithIdentifier("closeArea");
    ASSERT_TRUE(rules && close && area);
    // The image sits 35 points in from each side of a 375-point-wide window. The close button and
    // its larger tap area both end at x 340, the image's right edge.
    const ui::Rect image{35, 248.5, 305, 170};
    EXPECT_EQ(rules->frame(), image);
    EXPECT_EQ(close->frame(), (ui::Rect{324, 223.5, 16, 16}));
    EXPECT_EQ(area->frame(), (ui::Rect{300, 203.5, 40, 40}));
    // The springs start from a 150 × 85 box at the centre.
    EXPECT_EQ(rules->presentationFrame(now()), (ui::Rect{187.5, 333.5, 150, 85}));
    // Five seconds is enough for the springs to settle exactly on the final frame.
    runFor(5);
    EXPECT_EQ(rules->presentationFrame(now()), image);
    ASSERT_TRUE(headless->tapIdentifier(closer));
    // Closing clears coverView and takes the rules image out of the window, so the next loop pass
    // opens a fresh overlay.
    EXPECT_FALSE(header->coverView);
    EXPECT_FALSE(window->viewWithIdentifier("rulesImage"));
  }
}

TEST_F(OlderSignInViewsTest, NoTaskViewAsksForTheLibraryByBroadcast) {
  auto view = QVNoTaskView::noTaskView();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->bexoIcon.lock());
  window->addSubview(view);
  // The view does not push a page itself. A tap on receiveBtn posts jumptaskVc exactly once.
  EXPECT_EQ(posts("jumptaskVc", [&] { headless->tapIdentifier("receiveBtn"); }), 1);
}

}  // namespace
