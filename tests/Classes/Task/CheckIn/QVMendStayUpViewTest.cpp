/*
 * Checks the stay-up panel, which allows a check-in only in the hour before the target hour taken
 * from the task's target value. Each case opens a fresh panel at a set clock time, taps the
 * check-in target and reads the request count, the HUD text and which done or undone view is
 * shown. The ring image is fixed when the panel is laid out from the clock and today's record. A
 * later tap follows the clock at the time of the tap, and a success does not rewrite the day
 * values the panel was given.
 */
#include "PanelHostScreen.h"
#include "ViewLookup.h"

#include "Task/CheckIn/QVMendStayUpView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using nlohmann::json;

class MendStayUpTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    server.on("POST", kCheckIn, ok());
  }
  // The default {} is a null json, so it is turned into an empty object before the panel is
  // opened.
  std::shared_ptr<QVMendStayUpView> openAt(double when, const std::string& targetValue, const json& days = {}) {
    clock->set(when);
    return openPanel<QVMendStayUpView>(task(1006, targetValue), days.is_null() ? json::object() : days, 3);
  }
  void tapCheckIn() {
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
  }
  // The ring's image name, compared with the live ring name or kDisabledRing.
  static std::string ringOf(const QVMendStayUpView& panel) { return panel.bgimageview.lock()->image()->name(); }
};

TEST_F(MendStayUpTest, TapChecksInOnlyInTheHourBeforeTheTarget) {
  struct Case {
    const char* targetValue;
    int day, hour, minute, second;
    bool opens;
  };
  // For "2300" the window runs from 22:00:00 to 22:59:59, and 23:00:00 is already closed.
  const Case cases[] = {
      {"2300", 5, 21, 59, 59, false}, {"2300", 5, 22, 0, 0, true},  {"2300", 5, 22, 59, 59, true},
      {"2300", 5, 23, 0, 0, false},
      // Midnight: the hour before 0 is 23 of the day before.
      {"00", 5, 23, 0, 0, true},      {"00", 5, 23, 30, 0, true},   {"00", 6, 0, 30, 0, false},
      {"00", 5, 22, 30, 0, false},
      {"24", 5, 23, 10, 0, true},
      // A target hour outside 0…24 opens no window at all.
      {"30", 5, 5, 30, 0, false},     {"-1", 5, 22, 30, 0, false},  {"ab", 5, 23, 30, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.targetValue) + " at " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // Cleared per case so the expected 0 or 1 counts only this case's tap.
    server.clearRequests();
    auto panel = openAt(local(2026, 3, c.day, c.hour, c.minute, c.second), c.targetValue);
    ASSERT_TRUE(panel);
    tapCheckIn();
    EXPECT_EQ(requestsTo(kCheckIn).size(), c.opens ? 1u : 0u);
    EXPECT_EQ(hudText(), c.opens ? "成功打卡" : "不在打卡时间");
    if (!c.opens) {
      // A refusal is shown as an info HUD over a black mask.
      EXPECT_EQ(ui::ProgressHUD::current()->style(), ui::ProgressHUDStyle::Info);
      EXPECT_EQ(ui::ProgressHUD::current()->maskType(), ui::ProgressHUDMaskType::Black);
    }
    EXPECT_EQ(viewNamed(*panel, "unPunchCardView")->isHidden(), c.opens);
    EXPECT_EQ(viewNamed(*panel, "punchCardView")->isHidden(), !c.opens);
    if (c.opens) {
      EXPECT_EQ(ringOf(*panel), QVMendStayUpView::kDisabledRing);
    }
    clearMessage();
  }
}

TEST_F(MendStayUpTest, Labels) {
  struct Case {
    const char* targetValue;
    int T;
    const char* times;
    const char* window;
  };
  // "00" gives T 0, with a window that crosses midnight from 23:00 to 0:00; "1" gives T 1 and the
  // window 0:00 to 1:00.
  const Case cases[] = {
      {"2300", 23, "23:00后", "打卡时间:22:00-23:00"},
      {"00", 0, "0:00后", "打卡时间:23:00-0:00"},
      {"1", 1, "1:00后", "打卡时间:0:00-1:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetValue);
    auto panel = openAt(local(2026, 3, 5, 10, 0), c.targetValue);
    EXPECT_EQ(panel->puncardTime(), c.T);
    EXPECT_EQ(panel->timesLabel.lock()->text(), c.times);
    EXPECT_EQ(panel->punchCardTimeLabel.lock()->text(), c.window);
    // The last four characters of the target text, counted as characters.
    EXPECT_EQ(panel->targetLabelinfo.lock()->text(), "00前睡");
  }
}

TEST_F(MendStayUpTest, RingIsDecidedWhenLaidOut) {
  struct Case {
    const char* what;
    int hour;
    json today;
    const char* ring;
    bool done;
  };
  // The live ring appears only at 22:30 with an undone record; any done record or a time outside
  // the window gives the disabled ring, except the unknown state "2", which keeps the live ring at
  // 21:30.
  const Case cases[] = {
      {"in the window", 22, day("0", 0), "ic_aoye_circular", false},
      {"outside it", 21, day("0", 0), QVMendStayUpView::kDisabledRing, false},
      {"no record", 21, nullptr, QVMendStayUpView::kDisabledRing, false},
      {"done today", 10, day("1", 1), QVMendStayUpView::kDisabledRing, true},
      {"done, in the window", 22, day("1", 1), QVMendStayUpView::kDisabledRing, true},
      {"an unknown state", 21, day("2", 0), "ic_aoye_circular", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json days = json::object();
    if (!c.today.is_null()) days["20260305"] = c.today;
    auto panel = openAt(local(2026, 3, 5, c.hour, 30), "2300", days);
    EXPECT_EQ(ringOf(*panel), c.ring);
    EXPECT_EQ(viewNamed(*panel, "unPunchCardView")->isHidden(), c.done);
    EXPECT_EQ(viewNamed(*panel, "punchCardView")->isHidden(), !c.done);
  }
}

TEST_F(MendStayUpTest, LaidOutBeforeTheWindowTappedInIt) {
  // The ring stays grey, the tap follows the clock.
  auto panel = openAt(local(2026, 3, 5, 21, 50), "2300");
  EXPECT_EQ(ringOf(*panel), QVMendStayUpView::kDisabledRing);
  // Fifteen minutes take the clock from 21:50 to 22:05, inside the 22:00 to 23:00 window.
  runFor(15 * 60);
  tapCheckIn();
  EXPECT_EQ(requestsTo(kCheckIn).size(), 1u);
  EXPECT_EQ(hudText(), "成功打卡");
  // The strip keeps what it was given until the host builds a new panel.
  EXPECT_EQ(panel->dayValue("20260305"), 0);
}

}  // namespace
