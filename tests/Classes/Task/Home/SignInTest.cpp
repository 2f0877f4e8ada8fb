/*
 * Drives the sign-in label on the tasks home against fixture replies. The fixture serves a sign-in
 * reward and a task list whose sign state shows "签到+20" before signing in and "明日+25" after. A
 * successful sign-in puts a cover and a reward pop-up on the key window and moves the coin total.
 * Both views close after three seconds or on a tap on the cover. A refused or failed sign-in says
 * why and reloads the tasks, so the label follows the server.
 */
#include "Task/Home/QVSignCover.h"
#include "Task/Home/QVSignRewardView.h"
#include "FaultyReplies.h"
#include "TaskHomeTestSupport.h"
#include "foundation/DayChange.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace {

using Fault = FixtureServer::Fault;
using nlohmann::json;

class SignInTest : public TaskHomeTest {
 protected:
  void SetUp() override {
    TaskHomeTest::SetUp();
    server.on("POST", kSignIn, ok({{"signin_num", 7}, {"coin", 20}, {"signin_day", 20260107}}));
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(0, 20, 25))));
  }

  // Counts the key window's direct subviews of type V; nested views are not counted.
  template <class V>
  int onKeyWindow() const {
    int n = 0;
    for (const auto& v : window->subviews()) n += dynamic_cast<V*>(v.get()) != nullptr;
    return n;
  }
  // Taps the sign-in label and waits for its reply.
  void tapSignIn() {
    ASSERT_TRUE(headless->tapIdentifier("signLabel"));
    ASSERT_TRUE(server.waitForRequests("POST", kSignIn, 1));
    settleNetwork();
  }
};

TEST_F(SignInTest, RewardShowsOverTheDimmedWindowAndClosesAfterThreeSeconds) {
  showHomeAndSettle();
  ASSERT_EQ(signText(), "签到+20");
  tapSignIn();

  auto request = server.lastRequest("POST", kSignIn);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->query, (std::map<std::string, std::string>{{"token", "tokH"}}));
  EXPECT_TRUE(headless->findText("连续签到第7天 +20金币"));
  ASSERT_EQ(onKeyWindow<QVSignCover>(), 1);
  ASSERT_EQ(onKeyWindow<QVSignRewardView>(), 1);
  auto* cover = window->viewWithIdentifier("signCover");
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->frame(), ui::Application::screenBounds());
  EXPECT_EQ(cover->backgroundColor(), ui::Color::black().withAlpha(0.6f));
  auto* reward = window->viewWithIdentifier("signRewardView");
  ASSERT_TRUE(reward);
  // The pop-up is centred on the home view's centre, converted to window coordinates.
  EXPECT_EQ(reward->center(), home->view()->convertPointTo(home->view()->bounds().center(), nullptr));
  // The pop-up lies above the cover.
  EXPECT_EQ(window->subviews().back().get(), reward);

  // At 2.9 seconds the cover and the old label remain. The next 0.1 seconds reach three seconds,
  // when both views go and the label turns to tomorrow's reward.
  runFor(2.9);
  EXPECT_EQ(onKeyWindow<QVSignCover>(), 1);
  EXPECT_EQ(signText(), "签到+20");
  runFor(0.1);
  EXPECT_EQ(onKeyWindow<QVSignCover>(), 0);
  EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 0);
  EXPECT_EQ(signText(), "明日+25");
  EXPECT_FALSE(signOpen());

  // Done for today: taps send nothing more.
  headless->tapIdentifier("signLabel");
  settleNetwork();
  EXPECT_EQ(server.count("POST", kSignIn), 1u);
}

// The reward moved the total: the coins page and the shop get the total with it.
TEST_F(SignInTest, TheRewardIsHandedOnToTheCoinTotal) {
  showHomeAndSettle();
  // The task reply starts the total at 320. The reply's 20 coins make it 340, which is also stored
  // as text under total_coin.
  ASSERT_EQ(home->taskSin()->total_coin(), 320);
  tapSignIn();
  EXPECT_EQ(home->taskSin()->total_coin(), 340);
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("total_coin"), "340");
}

TEST_F(SignInTest, ATapOnTheCoverClosesAtOnceAndTheLaterCloseChangesNothing) {
  showHomeAndSettle();
  tapSignIn();
  runFor(1);
  // The cover takes the tap; the pop-up in its middle does not close.
  ASSERT_TRUE(headless->tap({20, 600}));
  EXPECT_EQ(onKeyWindow<QVSignCover>(), 0);
  EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 0);
  EXPECT_EQ(signText(), "明日+25");
  runFor(2.5);
  EXPECT_EQ(signText(), "明日+25");
  EXPECT_FALSE(signOpen());
  EXPECT_EQ(server.count("GET", kTasks), 1u);
}

TEST_F(SignInTest, ClosingRemovesEveryCoverAndPopUpOnTheKeyWindow) {
  showHomeAndSettle();
  tapSignIn();
  // A second cover and pop-up are added directly, so closing must remove every one of them, not
  // just the first of each.
  QVSignCover::show();
  QVSignRewardView::showInPoint({100, 100});
  ASSERT_EQ(onKeyWindow<QVSignCover>(), 2);
  ASSERT_EQ(onKeyWindow<QVSignRewardView>(), 2);
  home->signGestureClick();
  EXPECT_EQ(onKeyWindow<QVSignCover>(), 0);
  EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 0);
}

// A sign-in that did not succeed says why, and the label then shows what the server holds: a
// lost reply may hide a sign-in the server made, a refusal may mean an earlier one.
TEST_F(SignInTest, ARefusedOrFailedSignInSaysSoAndTheLabelFollowsTheServer) {
  struct Case {
    const char* name;
    std::function<void(FixtureServer&)> setUp;
    int serverSignedIn;
    const char* said;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"refused", [](FixtureServer& s) { s.on("POST", kSignIn, json{{"status", 450205}, {"msg", "今天已经签到过了"}}); },
       1, "今天已经签到过了", "明日+25"},
      {"refused without msg", [](FixtureServer& s) { s.on("POST", kSignIn, json{{"status", 500001}}); }, 0, "签到失败",
       "签到+20"},
      {"dropped after the server stored it", [](FixtureServer& s) { s.setFault("POST", kSignIn, Fault::Drop); }, 1,
       "签到失败", "明日+25"},
      {"dropped before", [](FixtureServer& s) { s.setFault("POST", kSignIn, Fault::Drop); }, 0, "签到失败", "签到+20"},
      {"not json", [](FixtureServer& s) { s.setFault("POST", kSignIn, Fault::InvalidJson); }, 0, "签到失败", "签到+20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(0, 20, 25))));
    showHomeAndSettle();
    ASSERT_EQ(signText(), "签到+20");
    c.setUp(server);
    // The task reply switches to the server's post-attempt state only after the first load. The
    // single reload that follows the failure is therefore what sets the label.
    server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(c.serverSignedIn, 20, 25))));
    const auto tasksBefore = server.count("GET", kTasks);
    ASSERT_TRUE(headless->tapIdentifier("signLabel"));
    ASSERT_TRUE(server.waitForRequests("POST", kSignIn, 1));
    settleNetwork();
    EXPECT_EQ(onKeyWindow<QVSignCover>(), 0);
    EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 0);
    expectSaid(c.said);
    EXPECT_EQ(server.count("GET", kTasks), tasksBefore + 1);
    EXPECT_EQ(signText(), c.label);
    EXPECT_EQ(signOpen(), c.serverSignedIn == 0);
    // Clears the fault and the recorded requests so the next case's waitForRequests counts from
    // zero.
    server.setFault("POST", kSignIn, Fault::None);
    server.clearRequests();
  }
}

// The tab stays open over midnight: the day's sign-in opens again without a tab switch.
TEST_F(SignInTest, TheSignInOpensAgainAtMidnightWhileTheTabIsOpen) {
  fnd::startDayChanges();
  server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(1, 20, 25))));
  showHomeAndSettle();
  ASSERT_EQ(signText(), "明日+25");
  ASSERT_FALSE(signOpen());
  // The next day's state, as the server will answer it.
  server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(0, 25, 25))));
  const auto asked = server.count("GET", kTasks);
  // From 23:59, the first 30 seconds stop before midnight and the next 31 pass it by one second.
  // That crossing triggers exactly one task reload.
  clock->set(kToday + 22 * 3600 - 60);  // 23:59 (the test's zone is UTC)
  runFor(30);
  settleNetwork();
  EXPECT_EQ(server.count("GET", kTasks), asked) << "nothing before midnight";
  EXPECT_EQ(signText(), "明日+25");
  runFor(31);
  settleNetwork();
  EXPECT_EQ(server.count("GET", kTasks), asked + 1);
  EXPECT_EQ(signText(), "签到+25");
  EXPECT_TRUE(signOpen());
}

TEST_F(SignInTest, ASecondTapWhileTheSignInIsUnderWaySendsNothing) {
  showHomeAndSettle();
  // The 0.3 second delay keeps the first sign-in pending while the second tap lands.
  server.setDelay("POST", kSignIn, 0.3);
  ASSERT_TRUE(headless->tapIdentifier("signLabel"));
  ASSERT_TRUE(headless->tapIdentifier("signLabel"));
  ASSERT_TRUE(server.waitForRequests("POST", kSignIn, 1));
  settleNetwork();
  EXPECT_EQ(server.count("POST", kSignIn), 1u);
  EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 1);
}

TEST_F(SignInTest, AHomeGoneBeforeTheCloseIsNotKeptAndLeavesNoCoverBehind) {
  showHomeAndSettle();
  tapSignIn();
  ASSERT_EQ(onKeyWindow<QVSignCover>(), 1);
  // The weak pointer shows whether anything, such as the pending three-second close, still holds
  // the home after the window, navigation and test references are dropped. The close must still
  // remove the cover.
  std::weak_ptr<QVNewTaskViewController> gone = home;
  window->setRootViewController(nullptr);
  nav.reset();
  home.reset();
  headless->settle();
  EXPECT_TRUE(gone.expired()) << "the delayed close must not keep the home";
  runFor(3);
  EXPECT_EQ(onKeyWindow<QVSignCover>(), 0);
  EXPECT_EQ(onKeyWindow<QVSignRewardView>(), 0);
}

// While the first task reply is still on its way.
TEST_F(SignInTest, ASignInBeforeAnyTaskReplyClosesTheButtonAndAsksForTheTasksAgain) {
  // The first task reply is held, so no sign state exists when the label is tapped. The sign-in
  // then requests the tasks again, and once released, that second held request decides the label.
  server.hold("GET", kTasks);
  showHome();
  ASSERT_TRUE(server.waitForHeld("GET", kTasks, 1));
  settleReplies(1);
  ASSERT_FALSE(home->taskSin());
  ASSERT_TRUE(headless->tapIdentifier("signLabel"));
  ASSERT_TRUE(server.waitForRequests("POST", kSignIn, 1));
  settleReplies(1);
  server.on("GET", kTasks, ok(tasksResult({task(3000, 300001, "每天走路")}, sign(1, 20, 25))));
  runFor(3);
  EXPECT_FALSE(signOpen());
  EXPECT_TRUE(server.waitForHeld("GET", kTasks, 2));
  server.unhold("GET", kTasks);
  settleNetwork();
  EXPECT_EQ(signText(), "明日+25");
  EXPECT_FALSE(signOpen());
}

}  // namespace
