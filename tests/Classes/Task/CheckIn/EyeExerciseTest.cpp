// The eye-exercise panel: its morning and afternoon states as laid out at exact hours, what a
// tap leads to for each reply, the afternoon flag and its day, and the screens it opens.
#include "PanelHostScreen.h"
#include "ViewLookup.h"

#include "Task/CheckIn/QVEyeExerciseController.h"
#include "Task/CheckIn/QVEyeExercisesView.h"
#include "Task/CheckIn/QVFruitCollectionViewCell.h"
#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using nlohmann::json;

// Each test sets the fixture's clock before opening a panel, since the cases show the morning or
// afternoon state depends on the time at opening.
class EyeExerciseTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    // Every test starts with the check-in endpoint accepting. The reply test swaps in its own
    // reply before each case.
    server.on("POST", kCheckIn, ok());
  }
  // The panel of an eye task with target `target`, opened at `when` with today's count `n`.
  std::shared_ptr<QVEyeExercisesView> openAt(double when, const std::string& target, int n) {
    // The date key comes from the same instant as the clock, so today's record sits under the day
    // the panel treats as today.
    clock->set(when);
    const std::string today = fnd::formatDate(when, "yyyyMMdd");
    // The met field is "1" only from a count of 2: n=1 gives day("0", 1) and n=3 gives day("1",
    // 3).
    return openPanel<QVEyeExercisesView>(task(1008, target, 1008), {{today, day(n >= 2 ? "1" : "0", n)}}, 3);
  }
  void tapCheckIn() {
    // Asserting the tap stops a missing check-in area from passing quietly. The network settles
    // before the UI so the reply's HUD and the panel's new state can be read at once.
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
  }
  // The flag and its day are stored together. The cases show the flag only counts when its day
  // equals today's yyyyMMdd key.
  static void flag(const std::string& value, const std::string& dayKey) {
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(QVEyeExercisesView::kFlagKey, value);
    defaults.setString(QVEyeExercisesView::kFlagDayKey, dayKey);
  }
  // The count on the strip's last card, today's.
  static std::string todayCard(const QVEyeExercisesView& panel) {
    auto strip = panel.ownDayStrip();
    const int items = strip->numberOfItemsInSection(0);
    auto cell = std::dynamic_pointer_cast<QVFruitCollectionViewCell>(strip->cellForItemAtIndexPath({0, items - 1}));
    return cell ? cell->punchCardTimesLabel.lock()->text() : "<none>";
  }
  static std::string flagValue() {
    // An absent flag reads as "", which is how cases expecting no flag compare.
    return fnd::UserDefaults::standard().stringForKey(QVEyeExercisesView::kFlagKey).value_or("");
  }

  // "ring|top|middle|bottom|tap" where tap is "tap" (takes touches), "closed" or "hidden", and
  // "done view" follows when the once-a-day done view shows.
  static std::string look(QVEyeExercisesView& panel) {
    auto text = [](const std::weak_ptr<ui::Label>& l) { return l.lock()->text(); };
    auto tap = viewNamed(panel, "unPunchCardView");
    // Hidden is checked before touch handling, so a hidden area reads "hidden" whatever its touch
    // setting, as in kOnceDone.
    std::string s = panel.bgImageView.lock()->image()->name() + "|" + text(panel.doOrUndoInfoLabel) + "|" +
                    text(panel.midLabelInfo) + "|" + text(panel.bottomLabelInfo) + "|" +
                    (tap->isHidden() ? "hidden" : tap->isUserInteractionEnabled() ? "tap" : "closed");
    // The done view is appended only while punchCardView is visible, so every other look ends at
    // the tap part.
    if (!viewNamed(panel, "punchCardView")->isHidden()) s += "|done view";
    return s;
  }
};

constexpr const char* kMorningOpen = "ic_eye_circular|上午已做|眼睛保健操|点击打卡|tap";
constexpr const char* kAfternoonOpen = "ic_eye_circular|下午已做|眼睛保健操|点击打卡|tap";
// A done half-day swaps the ring for its disabled image, empties the top line and closes the tap
// area. The once-a-day done state instead keeps the open texts, hides the area and shows the done
// view.
constexpr const char* kMorningDone = "ic_eye_circular_disabled||上午已打卡|下午再来|closed";
constexpr const char* kAfternoonDone = "ic_eye_circular_disabled||下午已打卡|明天再来|closed";
constexpr const char* kOnceOpen = "ic_eye_circular|今日未做|眼睛保健操|点击打卡|tap";
constexpr const char* kOnceDone = "ic_eye_circular_disabled|今日未做|眼睛保健操|点击打卡|hidden|done view";

TEST_F(EyeExerciseTest, LayoutFollowsTheHalfDayAndTheCount) {
  struct Case {
    const char* what;
    const char* target;
    int hour, minute, second;
    int n;
    const char* flagDay;  // "A" stored for this day ("" none)
    const char* look;
    bool infoEmptied;
  };
  // 12:00:00 is the first afternoon second and 0:00:00 is morning. A count over the target still
  // reads as done, and a flag for 20260304 is ignored on 20260305. Target "3" gets the once-a-day
  // open look.
  const Case cases[] = {
      {"last morning second", "2", 11, 59, 59, 0, "", kMorningOpen, false},
      {"first afternoon second", "2", 12, 0, 0, 0, "", kAfternoonOpen, false},
      {"midnight is morning", "2", 0, 0, 0, 0, "", kMorningOpen, false},
      {"morning checked", "2", 10, 0, 0, 1, "", kMorningDone, false},
      {"morning, over the count", "2", 10, 0, 0, 3, "", kMorningDone, false},
      {"afternoon after a morning check-in", "2", 15, 0, 0, 1, "", kAfternoonOpen, false},
      {"afternoon flagged today", "2", 15, 0, 0, 1, "20260305", kAfternoonDone, true},
      {"afternoon flagged another day", "2", 15, 0, 0, 1, "20260304", kAfternoonOpen, false},
      {"both halves", "2", 15, 0, 0, 2, "", kAfternoonDone, true},
      {"afternoon, over the count", "2", 23, 59, 59, 4, "", kAfternoonDone, true},
      {"once, not yet", "1", 10, 0, 0, 0, "", kOnceOpen, true},
      {"once, done", "1", 10, 0, 0, 1, "", kOnceDone, true},
      {"once, over the count", "1", 18, 0, 0, 2, "", kOnceDone, true},
      {"another target", "3", 15, 0, 0, 1, "", kOnceOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the flag keeps one case's flag from reaching the next; a case that needs it stores
    // it again with its own day.
    fnd::UserDefaults::standard().removeObjectForKey(QVEyeExercisesView::kFlagKey);
    if (*c.flagDay) flag("A", c.flagDay);
    auto panel = openAt(local(2026, 3, 5, c.hour, c.minute, c.second), c.target, c.n);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->punchCardTimes(), c.n);
    EXPECT_EQ(look(*panel), c.look);
    // The info label is emptied for every done afternoon and every target "1" case, but never in
    // the morning.
    EXPECT_EQ(panel->PunchCardinfoLabel.lock()->text().empty(), c.infoEmptied);
  }
}

TEST_F(EyeExerciseTest, TapChecksInAndEachReplyLeadsToItsState) {
  struct Case {
    const char* what;
    const char* target;
    int hour;
    int n;
    json reply;
    const char* hud;
    ui::ProgressHUDStyle style;
    const char* look;
    const char* flag;
    int count;  // today's count after the reply, on the panel and in the strip's today card
  };
  // 450301 after a morning count of 1 is taken as success: it stores "A" and keeps the count at 1.
  // With nothing counted it is an error and the panel stays open. An afternoon check-in with no
  // morning stores "A", while one after the morning raises the count to 2 with no flag. An empty
  // refusal message shows "打卡失败".
  const Case cases[] = {
      {"morning", "2", 10, 0, ok(), "成功打卡", ui::ProgressHUDStyle::Success, kMorningDone, "", 1},
      {"afternoon, no morning", "2", 14, 0, ok(), "成功打卡", ui::ProgressHUDStyle::Success, kAfternoonDone, "A", 1},
      {"afternoon after the morning", "2", 15, 1, ok(), "成功打卡", ui::ProgressHUDStyle::Success, kAfternoonDone,
       "", 2},
      {"afternoon already counted", "2", 15, 1, refusal("下午已打卡", 450301), "成功打卡",
       ui::ProgressHUDStyle::Success, kAfternoonDone, "A", 1},
      {"450301 with nothing counted", "2", 15, 0, refusal("下午已打卡", 450301), "下午已打卡",
       ui::ProgressHUDStyle::Error, kAfternoonOpen, "", 0},
      {"refused in the morning", "2", 9, 0, refusal("打卡次数已满"), "打卡次数已满", ui::ProgressHUDStyle::Error,
       kMorningOpen, "", 0},
      {"refused without a message", "2", 9, 0, refusal(""), "打卡失败", ui::ProgressHUDStyle::Error, kMorningOpen, "",
       0},
      {"once a day", "1", 10, 0, ok(), "成功打卡", ui::ProgressHUDStyle::Success, kOnceDone, "", 1},
      {"once a day, refused", "1", 10, 0, refusal("今日已达标"), "今日已达标", ui::ProgressHUDStyle::Error, kOnceOpen,
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fnd::UserDefaults::standard().removeObjectForKey(QVEyeExercisesView::kFlagKey);
    // The reply is set and the log cleared before opening, so the single request counted comes
    // from this case's tap.
    server.on("POST", kCheckIn, c.reply);
    server.clearRequests();
    auto panel = openAt(local(2026, 3, 5, c.hour, 0), c.target, c.n);
    tapCheckIn();
    ASSERT_EQ(requestsTo(kCheckIn).size(), 1u);
    const auto sent = requestsTo(kCheckIn).front();
    EXPECT_EQ(sent.param("task_id"), "1008");
    EXPECT_EQ(sent.param("target_id"), "10081");
    EXPECT_EQ(sent.param("token"), "tokP");
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(ui::ProgressHUD::current()->style(), c.style);
    // Success and error alike show with a black mask.
    EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
    EXPECT_EQ(look(*panel), c.look);
    EXPECT_EQ(flagValue(), c.flag);
    // A check-in the server took shows in today's count at once, without a new panel.
    EXPECT_EQ(panel->punchCardTimes(), c.count);
    EXPECT_EQ(todayCard(*panel), std::to_string(c.count));
    // Clearing the message lets the next case read only its own HUD.
    clearMessage();
  }
}

// A done half-day turns its bottom line black and takes no more taps.
TEST_F(EyeExerciseTest, DoneHalfDayTakesNoMoreTaps) {
  // The morning check-in closes the morning, so the area turns black. The second tap is not
  // asserted, since a closed area may ignore it, and no further request must go out.
  auto panel = openAt(local(2026, 3, 5, 10, 0), "2", 0);
  tapCheckIn();
  EXPECT_EQ(panel->bottomLabelInfo.lock()->textColor(), ui::Color::black());
  clearMessage();
  server.clearRequests();
  headless->tapIdentifier("unPunchCardView");
  settleNetwork();
  EXPECT_EQ(requestsTo(kCheckIn).size(), 0u);
}

// The afternoon flag counts on the day it was stored and on no other.
TEST_F(EyeExerciseTest, AfternoonFlagHoldsForItsDayOnly) {
  auto panel = openAt(local(2026, 3, 5, 14, 0), "2", 0);
  tapCheckIn();
  // The flag is stored with its day, 20260305.
  EXPECT_EQ(flagValue(), "A");
  clearMessage();
  // Opened again that afternoon with the server's count of 1.
  panel = openAt(local(2026, 3, 5, 17, 0), "2", 1);
  EXPECT_EQ(look(*panel), kAfternoonDone);
  // The next afternoon, after a morning check-in: the afternoon is still to do.
  panel = openAt(local(2026, 3, 6, 15, 0), "2", 1);
  // On 3/6 the stored value is still "A", but its day no longer matches, so the afternoon is open
  // again.
  EXPECT_EQ(look(*panel), kAfternoonOpen);
  EXPECT_EQ(flagValue(), "A");
}

TEST_F(EyeExerciseTest, HowToOpensThePlayerAndPkTheOfficeArena) {
  auto panel = openAt(local(2026, 3, 5, 10, 0), "2", 0);
  ASSERT_TRUE(headless->tapIdentifier("howToDoEyeExercises"));
  runFor(0.5);
  headless->settle();
  // The how-to tap pushes the player on top of the navigation stack.
  auto player = std::dynamic_pointer_cast<QVEyeExerciseController>(nav->viewControllers().back());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->title(), "眼睛保健操");
  // The player is popped without animation so the panel is back in view before the PK tap.
  nav->popViewController(false);
  headless->settle();

  ASSERT_TRUE(headless->tapIdentifier("startPKBtn"));
  headless->settle();
  ASSERT_TRUE(panel->pkBgView());
  // The PK view counts as shown only once it is attached to a superview.
  EXPECT_TRUE(panel->pkBgView()->superview());
  EXPECT_EQ(panel->pkBgView()->pkTaskLabel.lock()->text(), "办公运动竞技场");
}

}  // namespace
