// The spine-exercise panel: progress and done state as laid out, the ten-minute lock between
// check-ins (stored per user, as a number), refused check-ins, and the screens it opens.
#include "PanelHostScreen.h"
#include "ViewLookup.h"

#include "Task/CheckIn/QVGifPlayController.h"
#include "Task/CheckIn/QVSpineExerciseView.h"
#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using nlohmann::json;

class SpineExerciseTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    server.on("POST", kCheckIn, ok());
  }
  std::shared_ptr<QVSpineExerciseView> openAt(double when, int n, const std::string& target = "3") {
    clock->set(when);
    const std::string today = fnd::formatDate(when, "yyyyMMdd");
    return openPanel<QVSpineExerciseView>(task(1009, target, 1009), {{today, day("0", n)}}, 3);
  }
  // A tap on the tap target at `when` and what it leads to.
  void tapAt(double when) {
    clock->set(when);
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
  }
  static std::string text(const std::weak_ptr<ui::Label>& label) { return label.lock()->text(); }
  static std::string nextLine(const QVSpineExerciseView& panel) {
    auto label = panel.nextTimePunchCardLabel.lock();
    return label->isHidden() ? "hidden" : label->text();
  }
  static bool done(QVSpineExerciseView& panel) {
    return viewNamed(panel, "unPunchCardView")->isHidden() && !viewNamed(panel, "punchCardView")->isHidden() &&
           panel.bgimageView.lock()->image()->name() == QVSpineExerciseView::kDisabledRing;
  }
};

// Taps at 9:00, 9:05, 9:11 and 9:21:00 on a target of 3: a check-in, the spacing message, a
// second and a third check-in, the last one exactly when the lock runs out.
TEST_F(SpineExerciseTest, ChecksInAtMostOnceInTenMinutes) {
  auto panel = openAt(local(2026, 3, 5, 8, 55), 0);
  EXPECT_EQ(text(panel->punchcardTimesLabel), "0/3");
  EXPECT_EQ(nextLine(*panel), "");

  struct Step {
    int minute;
    const char* hud;
    ui::ProgressHUDStyle style;
    ui::ProgressHUDMaskType mask;
    std::size_t requests;
    const char* progress;
    const char* next;
    bool done;
  };
  const Step steps[] = {
      {0, "成功打卡", ui::ProgressHUDStyle::Success, ui::ProgressHUDMaskType::None, 1, "1/3", "下次打卡时间 09:10 后",
       false},
      {5, "两次打卡至少间隔10分钟哦～", ui::ProgressHUDStyle::Info, ui::ProgressHUDMaskType::Black, 1, "1/3",
       "下次打卡时间 09:10 后", false},
      {11, "成功打卡", ui::ProgressHUDStyle::Success, ui::ProgressHUDMaskType::None, 2, "2/3", "下次打卡时间 09:21 后",
       false},
      {21, "成功打卡", ui::ProgressHUDStyle::Success, ui::ProgressHUDMaskType::None, 3, "2/3", "hidden", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.minute);
    tapAt(local(2026, 3, 5, 9, s.minute));
    EXPECT_EQ(hudText(), s.hud);
    EXPECT_EQ(ui::ProgressHUD::current()->style(), s.style);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), s.mask);
    EXPECT_EQ(requestsTo(kCheckIn).size(), s.requests);
    EXPECT_EQ(text(panel->punchcardTimesLabel), s.progress);
    EXPECT_EQ(nextLine(*panel), s.next);
    EXPECT_EQ(done(*panel), s.done);
    clearMessage();
  }
  EXPECT_EQ(text(panel->havePucnCardTimesLabel), "3/3");
  EXPECT_EQ(panel->punchCardTimes(), 3);
  const auto sent = requestsTo(kCheckIn).front();
  EXPECT_EQ(sent.param("task_id"), "1009");
  EXPECT_EQ(sent.param("target_id"), "10091");
  EXPECT_EQ(sent.param("token"), "tokP");
  // The lock is the time of the last accepted tap plus ten minutes, in seconds since 1970.
  EXPECT_EQ(fnd::UserDefaults::standard().objectForKey("7spinePunchCardTime"),
            json(local(2026, 3, 5, 9, 31)));
}

// A check-in the server did not take (refused, or its reply lost) shows why without the mask,
// keeps the count and gives the lock back (the next-time line empties), and a retry goes out at
// once. The retry of a lost reply is the same submission (same request id); the
// server's answer to it counts.
TEST_F(SpineExerciseTest, CheckInNotTakenGivesTheLockBack) {
  struct Case {
    const char* what;
    json reply;
    FixtureServer::Fault fault;
    const char* hud;
    bool sameSubmission;
  };
  const Case cases[] = {
      {"refused with a message", refusal("今日已达标"), FixtureServer::Fault::None, "今日已达标", false},
      {"refused without one", refusal(""), FixtureServer::Fault::None, "打卡失败", false},
      {"no reply", ok(), FixtureServer::Fault::Drop, "打卡失败", true},
  };
  int day = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("POST", kCheckIn, c.reply);
    server.setFault("POST", kCheckIn, c.fault);
    server.clearRequests();
    fnd::UserDefaults::standard().removeObjectForKey("7spinePunchCardTime");
    auto panel = openAt(local(2026, 3, day, 9, 0), 1);
    tapAt(local(2026, 3, day, 9, 0));
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Error);
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::None);
    EXPECT_EQ(panel->punchCardTimes(), 1);
    EXPECT_EQ(text(panel->punchcardTimesLabel), "1/3");
    EXPECT_FALSE(done(*panel));
    EXPECT_EQ(nextLine(*panel), "");
    clearMessage();

    // Tried again at once: it goes out, and the server's answer counts.
    server.setFault("POST", kCheckIn, FixtureServer::Fault::None);
    server.on("POST", kCheckIn, ok());
    const std::size_t sent = requestsTo(kCheckIn).size();
    tapAt(local(2026, 3, day, 9, 3, 30));
    ASSERT_EQ(requestsTo(kCheckIn).size(), sent + 1);
    EXPECT_EQ(hudText(), "成功打卡");
    EXPECT_EQ(text(panel->punchcardTimesLabel), "2/3");
    EXPECT_EQ(nextLine(*panel), "下次打卡时间 09:13 后");
    const auto all = requestsTo(kCheckIn);
    const std::string first = all[all.size() - 2].header("request-id"), retry = all.back().header("request-id");
    EXPECT_FALSE(retry.empty());
    EXPECT_EQ(first == retry, c.sameSubmission);
    clearMessage();
    ++day;
  }
}

// A reply that never comes in time: the line shows the lock while the tap waits for it, and the
// line the page had before once the tap failed.
TEST_F(SpineExerciseTest, LockLineWhileWaitingThenBackAfterAFailure) {
  auto panel = openAt(local(2026, 3, 5, 9, 0), 0);
  server.hold("POST", kCheckIn);
  clock->set(local(2026, 3, 5, 9, 0));
  ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
  headless->settle();
  EXPECT_EQ(nextLine(*panel), "下次打卡时间 09:10 后");
  server.setFault("POST", kCheckIn, FixtureServer::Fault::Drop);
  server.unhold("POST", kCheckIn);
  settleNetwork();
  headless->settle();
  EXPECT_EQ(hudText(), "打卡失败");
  EXPECT_EQ(nextLine(*panel), "");
  EXPECT_EQ(fnd::UserDefaults::standard().objectForKey("7spinePunchCardTime"), std::nullopt);
}

// What is stored under the lock key decides the first tap; only a number in the future holds it.
TEST_F(SpineExerciseTest, StoredLockIsANumberForOneUser) {
  struct Case {
    const char* what;
    const char* key;
    json stored;
    bool accepted;
    const char* nextOnOpening;
  };
  const double opening = local(2026, 3, 5, 0, 3);
  const Case cases[] = {
      {"none", nullptr, nullptr, true, ""},
      {"a text", "7spinePunchCardTime", "1772640000", true, ""},
      {"in the past", "7spinePunchCardTime", opening - 1, true, ""},
      // Taken at 23:55 the day before: the lock crosses midnight.
      {"from 23:55 yesterday", "7spinePunchCardTime", local(2026, 3, 5, 0, 5), false, "下次打卡时间 00:05 后"},
      {"another user's", "8spinePunchCardTime", local(2026, 3, 5, 0, 5), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* key : {"7spinePunchCardTime", "8spinePunchCardTime"})
      fnd::UserDefaults::standard().removeObjectForKey(key);
    if (c.key) fnd::UserDefaults::standard().setObject(c.key, c.stored);
    server.clearRequests();
    auto panel = openAt(opening, 0);
    EXPECT_EQ(nextLine(*panel), c.nextOnOpening);
    tapAt(opening);
    EXPECT_EQ(requestsTo(kCheckIn).size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(hudText(), c.accepted ? "成功打卡" : "两次打卡至少间隔10分钟哦～");
    clearMessage();
  }
}

TEST_F(SpineExerciseTest, LayoutShowsProgressOrDone) {
  struct Case {
    int n;
    const char* target;
    bool done;
    const char* progress;  // in the label of the state shown
  };
  const Case cases[] = {{0, "3", false, "0/3"}, {2, "3", false, "2/3"}, {3, "3", true, "3/3"}, {5, "3", true, "5/3"},
                        {0, "0", true, "0/0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    fnd::UserDefaults::standard().setObject("7spinePunchCardTime", local(2026, 3, 5, 10, 5));
    auto panel = openAt(local(2026, 3, 5, 10, 0), c.n, c.target);
    EXPECT_EQ(done(*panel), c.done);
    EXPECT_EQ(text(c.done ? panel->havePucnCardTimesLabel : panel->punchcardTimesLabel), c.progress);
    EXPECT_EQ(nextLine(*panel), c.done ? "" : "下次打卡时间 10:05 后");
  }
}

TEST_F(SpineExerciseTest, HowToOpensThePlayerAndPkTheOfficeArena) {
  auto panel = openAt(local(2026, 3, 5, 10, 0), 0);
  ASSERT_TRUE(headless->tapIdentifier("howToDoSpineExerciseLabel"));
  runFor(0.5);
  headless->settle();
  auto player = std::dynamic_pointer_cast<QVGifPlayController>(nav->viewControllers().back());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->title(), "颈椎操");
  nav->popViewController(false);
  headless->settle();

  ASSERT_TRUE(headless->tapIdentifier("startPKBtn"));
  headless->settle();
  ASSERT_TRUE(panel->pkBgView());
  EXPECT_TRUE(panel->pkBgView()->superview());
  EXPECT_EQ(panel->pkBgView()->pkTaskLabel.lock()->text(), "办公运动竞技场");
}

}  // namespace
