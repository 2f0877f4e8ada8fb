/*
 * Checks the sleep-on-time panel for its two data sources. With the phone as source, a check-in is
 * allowed in the hour before the target, but only if the panel was laid out in that hour; the tap
 * then checks the clock again. With the sleep device as source there is no check-in. The label
 * instead shows the recorded bedtime of the day centred in the panel's day strip, starting with
 * last night. Other tests cover the strip's done marks, the two static time-text helpers and the
 * data-source broadcast, which updates a line without keeping the panel alive.
 */
#include "PanelHostScreen.h"
#include "ViewLookup.h"

#include "Task/CheckIn/QVSleepCollectionViewCell.h"
#include "Task/CheckIn/QVSleepOnTimeView.h"
#include "foundation/NotificationCenter.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>

namespace {

using nlohmann::json;

class SleepOnTimeTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    server.on("POST", kCheckIn, ok());
  }
  // Builds a data source with the given did and name under task 1005.
  static QVDataSourceModel source(int did, const std::string& name) {
    QVDataSourceModel m;
    m.did = did;
    m.name = name;
    m.tid = 1005;
    return m;
  }
  // A panel laid out at `hour`:`minute` on 5 March, its source `did` (0: the page has no list).
  std::shared_ptr<QVSleepOnTimeView> openAt(int hour, int minute, int did = kSleepSourcePhone,
                                            const std::string& targetValue = "2300", const json& days = json::object(),
                                            int sumDays = 3) {
    clock->set(local(2026, 3, 5, hour, minute));
    std::optional<std::vector<QVDataSourceModel>> bound;
    // The name follows the did, so the device source is named "睡眠仪" and the phone source "手机".
    if (did) bound = std::vector{source(did, did == kSleepSourcePhone ? "手机" : "睡眠仪")};
    return openPanel<QVSleepOnTimeView>(task(1005, targetValue, 1005), days, sumDays, bound);
  }
  // Taps the tap target (which may have no recogniser) and lets a reply arrive.
  void tapCheckIn() {
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
  }
  // The texts a person sees on the panel: labels whose every ancestor up to the panel is shown.
  static std::vector<std::string> shownTexts(const ui::View& view) {
    std::vector<std::string> out;
    // A hidden view cuts off its whole subtree, so labels under a hidden container are not
    // counted.
    if (view.isHidden()) return out;
    if (auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) out.push_back(label->text());
    for (const auto& sub : view.subviews())
      for (auto& text : shownTexts(*sub)) out.push_back(std::move(text));
    return out;
  }
  static bool shows(const ui::View& view, const std::string& text) {
    auto texts = shownTexts(view);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static std::string ringOf(const QVSleepOnTimeView& panel) { return panel.bgImageView.lock()->image()->name(); }
  // The done mark of `date`'s day in the panel's strip, scrolled into view.
  std::string markOf(const QVSleepOnTimeView& panel, const std::string& date) {
    auto strip = panel.ownDayStrip();
    for (std::size_t i = 0; i < dates.size(); ++i) {
      if (dates[i] != date) continue;
      // The strip lists days in reverse of `dates`: with 30 dates, the last one (i = 29) is item
      // 0.
      const auto item = ui::IndexPath::forItem(int(dates.size() - 1 - i), 0);
      // Scrolled first because a cell is only returned for items on screen; otherwise the result
      // is "no cell".
      strip->scrollToItemAtIndexPath(item, ui::CollectionViewScrollPosition::CenteredHorizontally, false);
      strip->layoutIfNeeded();
      auto cell = std::dynamic_pointer_cast<QVSleepCollectionViewCell>(strip->cellForItemAtIndexPath(item));
      return cell ? cell->doneOrUndoneImageview.lock()->image()->name() : "no cell";
    }
    return "no such day";
  }
};

TEST_F(SleepOnTimeTest, PhoneSourceWindow) {
  struct Case {
    const char* what;
    int layoutHour, layoutMinute;
    double tapAfter;  // seconds after the layout
    const char* ring;
    const char* hud;  // "" for none
    std::size_t sent;
  };
  // The ring fixed at layout gates taps: 21:59 plus 120 seconds is 22:01, yet nothing is sent. A
  // panel laid out at 22:50 keeps the live ring but refuses a tap at 23:05.
  const Case cases[] = {
      {"laid out and tapped in the window", 22, 30, 0, QVSleepOnTimeView::kLiveRing, "成功打卡", 1},
      {"laid out after it: taps do nothing", 23, 10, 0, QVSleepOnTimeView::kGreyRing, "", 0},
      {"laid out before it: taps do nothing", 21, 59, 120, QVSleepOnTimeView::kGreyRing, "", 0},
      {"laid out 22:50, tapped 23:05", 22, 50, 15 * 60, QVSleepOnTimeView::kLiveRing, "不在打卡时间", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearRequests();
    auto panel = openAt(c.layoutHour, c.layoutMinute);
    EXPECT_EQ(ringOf(*panel), c.ring);
    runFor(c.tapAfter);
    tapCheckIn();
    EXPECT_EQ(requestsTo(kCheckIn).size(), c.sent);
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(viewNamed(*panel, "unPunchCardView")->isHidden(), c.sent == 1);
    EXPECT_EQ(shows(*panel, "今日已打卡"), c.sent == 1);
    EXPECT_EQ(shows(*panel, "点击打卡"), c.sent != 1) << "the prompt is not drawn over the done mark";
    if (c.sent == 1) {
      EXPECT_FALSE(viewNamed(*panel, "punchCardView")->isHidden());
      EXPECT_EQ(ringOf(*panel), QVSleepOnTimeView::kGreyRing);
      // A later layout pass, still within the hour, reads today as done.
      panel->setNeedsLayout();
      panel->layoutIfNeeded();
      EXPECT_EQ(ringOf(*panel), QVSleepOnTimeView::kGreyRing);
      EXPECT_TRUE(viewNamed(*panel, "unPunchCardView")->isHidden());
      EXPECT_FALSE(viewNamed(*panel, "punchCardView")->isHidden());
    }
    clearMessage();
  }
}

TEST_F(SleepOnTimeTest, WindowAroundMidnightAndOutOfRangeTargets) {
  struct Case {
    const char* targetValue;
    int hour;
    const char* window;
    bool opens;
  };
  // "2230" uses 22 as the target hour, so 21:20 is inside the window. "25" shows a window ending
  // at 25:00, yet the tap at 0:20 is not allowed.
  const Case cases[] = {
      {"00", 23, "打卡时间:23:00-0:00", true},
      {"00", 0, "打卡时间:23:00-0:00", false},
      {"2230", 21, "打卡时间:21:00-22:00", true},
      {"25", 0, "打卡时间:0:00-25:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetValue);
    server.clearRequests();
    auto panel = openAt(c.hour, 20, kSleepSourcePhone, c.targetValue);
    EXPECT_EQ(panel->punchCardTimeLabel.lock()->text(), c.window);
    EXPECT_EQ(ringOf(*panel), c.opens ? QVSleepOnTimeView::kLiveRing : QVSleepOnTimeView::kGreyRing);
    tapCheckIn();
    EXPECT_EQ(requestsTo(kCheckIn).size(), c.opens ? 1u : 0u);
    clearMessage();
  }
}

TEST_F(SleepOnTimeTest, TapRecogniserIsAttachedOnce) {
  auto panel = openAt(22, 10);
  for (int i = 0; i < 3; ++i) {
    // Three more layout passes must not add recognisers; one tap still sends exactly one request.
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
  }
  EXPECT_EQ(viewNamed(*panel, "unPunchCardView")->gestureRecognizers().size(), 1u);
  tapCheckIn();
  EXPECT_EQ(requestsTo(kCheckIn).size(), 1u);
}

TEST_F(SleepOnTimeTest, DoneTodayAndLabels) {
  auto panel = openAt(10, 0, kSleepSourcePhone, "2300", {{"20260305", day("1", 1)}});
  EXPECT_TRUE(viewNamed(*panel, "unPunchCardView")->isHidden());
  EXPECT_FALSE(viewNamed(*panel, "punchCardView")->isHidden());
  EXPECT_TRUE(shows(*panel, "今日已打卡"));
  EXPECT_FALSE(shows(*panel, "点击打卡")) << "a done day reopened shows no prompt";
  EXPECT_EQ(ringOf(*panel), QVSleepOnTimeView::kGreyRing);
  EXPECT_EQ(panel->targetSleepTimeLabel.lock()->text(), "23:00睡觉");
  EXPECT_EQ(panel->punchCardTimeLabel.lock()->text(), "打卡时间:22:00-23:00");
  EXPECT_EQ(panel->puncardTime(), 23);
}

TEST_F(SleepOnTimeTest, WithoutASourceListTheresNoCheckIn) {
  // A did of 0 opens the panel with no source list, so sleepDid is empty and the tap neither sends
  // nor shows anything.
  auto panel = openAt(22, 30, 0);
  EXPECT_EQ(panel->sleepDid(), std::nullopt);
  EXPECT_EQ(panel->targetSleepTimeLabel.lock()->text(), "23:00睡觉");
  tapCheckIn();
  EXPECT_TRUE(requestsTo(kCheckIn).empty());
  EXPECT_EQ(hudText(), "");
}

TEST_F(SleepOnTimeTest, SleepDeviceShowsRecordedTimes) {
  // Today and the two days before: 2330, 45 and nothing recorded.
  const json days = {{"20260305", day("0", 2330)}, {"20260304", day("0", 45)}};
  // With sumDays 30 the strip holds 30 days, so today is item 29.
  auto panel = openAt(22, 30, kSleepSourceDevice, "2300", days, 30);
  EXPECT_EQ(panel->sleepOnTimeLabel.lock()->text(), "昨日入睡时间");
  EXPECT_TRUE(panel->punchCardTimeLabel.lock()->isHidden());
  EXPECT_TRUE(panel->clickPunck.lock()->isHidden());
  EXPECT_EQ(ringOf(*panel), QVSleepOnTimeView::kGreyRing);
  tapCheckIn();
  EXPECT_TRUE(requestsTo(kCheckIn).empty());

  // The day in the middle of the strip names its time, whenever the strip scrolls.
  auto strip = panel->ownDayStrip();
  struct Case {
    int daysBack;
    const char* text;
  };
  for (const Case& c : {Case{0, "23:30"}, Case{1, "00:45"}, Case{2, "无数据"}, Case{1, "00:45"}}) {
    SCOPED_TRACE(c.daysBack);
    // Days back are counted from the last item: 0 is item 29 and 2 is item 27.
    const int item = 29 - c.daysBack;
    const auto attrs = strip->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
    ASSERT_TRUE(attrs);
    // Centres the item in the 375-point view by scrolling to its midX minus 187.5.
    strip->setContentOffset({attrs->frame.midX() - 375 / 2.0, 0}, false);
    EXPECT_EQ(panel->targetSleepTimeLabel.lock()->text(), c.text);
  }
}

// A day is ticked when its record says the target was met, the record yesterday's reward row
// reads too: a sleep device records a bedtime on every night, also on those past the hour.
TEST_F(SleepOnTimeTest, TheStripTicksTheDaysWhoseTargetWasMet) {
  struct Case {
    const char* what;
    int did;
    json days;
    std::vector<std::pair<const char*, const char*>> marks;
  };
  const char* met = "ic_snacks_ selected";
  const char* notMet = "ic_snacks_default";
  // A day is ticked only for the done state "1", whatever time is stored; for example, 2245 under
  // state "1" is ticked and 2330 under "0" is not.
  const Case cases[] = {
      {"sleep device",
       kSleepSourceDevice,
       {{"20260304", day("0", 45)}, {"20260303", day("1", 2245)}, {"20260302", day("0", 2330)}},
       {{"20260304", notMet}, {"20260303", met}, {"20260302", notMet}, {"20260301", notMet}}},
      {"phone", kSleepSourcePhone, {{"20260304", day("1", 1)}}, {{"20260304", met}, {"20260303", notMet}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto panel = openAt(10, 15, c.did, "2300", c.days, 7);
    ASSERT_TRUE(panel);
    for (const auto& [date, mark] : c.marks) EXPECT_EQ(markOf(*panel, date), mark) << date;
  }
}

TEST_F(SleepOnTimeTest, ACheckInTicksTodayInTheStripAtOnce) {
  auto panel = openAt(22, 30);
  ASSERT_TRUE(panel);
  ASSERT_EQ(markOf(*panel, "20260305"), "ic_snacks_default");
  tapCheckIn();
  ASSERT_EQ(hudText(), "成功打卡");
  // The mark changes on the same panel right after the reply, and yesterday's mark stays unticked.
  EXPECT_EQ(markOf(*panel, "20260305"), "ic_snacks_ selected") << "today done, without opening the page again";
  EXPECT_EQ(markOf(*panel, "20260304"), "ic_snacks_default");
}

// "昨日入睡时间" names last night, kept under yesterday's date, until the strip is scrolled: not the
// older night the middle of the resting strip holds.
TEST_F(SleepOnTimeTest, ASleepDeviceFirstShowsLastNight) {
  struct Case {
    const char* what;
    int month, day, hour;  // when the panel is laid out, 2026
    json days;
    int sumDays;
    const char* text;
  };
  const json nights = {{"20260301", day("0", 2215)}, {"20260302", day("0", 2245)}, {"20260303", day("0", 130)},
                       {"20260304", day("0", 2330)}, {"20260305", day("0", 45)}, {"20260306", day("0", 2250)},
                       {"20260307", day("0", 2310)}, {"20260308", day("0", 2240)}};
  // At 8:15 on the 5th, last night is 20260304, which stores 2330 and shows "23:30". At 0:15 on
  // the 8th it is 20260307, which shows "23:10". No record on the 9th, or a sumDays of 1, gives
  // "无数据".
  const Case cases[] = {
      {"Thursday morning", 3, 5, 8, nights, 30, "23:30"},
      {"Friday evening", 3, 6, 21, nights, 30, "00:45"},
      {"Sunday past midnight", 3, 8, 0, nights, 30, "23:10"},
      {"Monday, a week of nights", 3, 9, 10, nights, 9, "22:40"},
      {"Tuesday, no record last night", 3, 10, 10, nights, 30, "无数据"},
      {"registered today", 3, 5, 8, nights, 1, "无数据"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock->set(local(2026, c.month, c.day, c.hour, 15));
    auto panel = openPanel<QVSleepOnTimeView>(task(1005, "2300", 1005), c.days, c.sumDays,
                                              std::vector{source(kSleepSourceDevice, "睡眠仪")});
    EXPECT_EQ(panel->sleepOnTimeLabel.lock()->text(), "昨日入睡时间");
    EXPECT_EQ(panel->targetSleepTimeLabel.lock()->text(), c.text);
    // Laid out again, it still names last night.
    panel->setNeedsLayout();
    panel->layoutIfNeeded();
    EXPECT_EQ(panel->targetSleepTimeLabel.lock()->text(), c.text);
  }
}

TEST_F(SleepOnTimeTest, SleepTimeTexts) {
  // Values are read as hhmm and zero-padded: 905 gives "09:05" and 45 gives "00:45". A value of 0
  // gives the no-data text rather than a time.
  const std::pair<int64_t, const char*> cases[] = {{2330, "23:30"}, {45, "00:45"}, {30, "00:30"},
                                                    {905, "09:05"}, {0, "无数据"}};
  for (auto [value, text] : cases) EXPECT_EQ(QVSleepOnTimeView::sleepTimeText(value), text) << value;
}

TEST_F(SleepOnTimeTest, CurrentTimeText) {
  // Hours are not padded and minutes are, so 9:05 shows as "9:05" and midnight as "0:00".
  const std::pair<int, int> times[] = {{9, 5}, {23, 40}, {0, 0}};
  const char* texts[] = {"9:05", "23:40", "0:00"};
  for (int i = 0; i < 3; ++i) {
    clock->set(local(2026, 3, 5, times[i].first, times[i].second));
    EXPECT_EQ(QVSleepOnTimeView::currentTimeText(), texts[i]);
  }
}

TEST_F(SleepOnTimeTest, FollowsTheDataSourceBroadcast) {
  auto panel = openAt(7, 5, kSleepSourcePhone);
  auto line = panel->sleepDataSourceLabel();
  ASSERT_TRUE(line);
  auto post = [](const char* name, int id) {
    fnd::NotificationCenter::defaultCenter().post("DataSourceDeviceName", nullptr,
                                                  {{"deviceName", name}, {"deviceId", id}});
  };
  post("睡眠仪", kSleepSourceDevice);
  EXPECT_FALSE(line->isHidden());
  // The update time is the clock's 7:05, the time the panel was opened.
  EXPECT_EQ(line->text(), "数据来源：睡眠仪 (更新时间：7:05)");
  // The mode changes only with a new panel.
  EXPECT_EQ(panel->sleepDid(), kSleepSourcePhone);
  // The broadcast only marks the panel for layout; the source used for check-in stays the phone.
  EXPECT_TRUE(panel->needsLayout());
  post("手机", kSleepSourcePhone);
  EXPECT_TRUE(line->isHidden());

  // Drops every strong reference the test holds: the local pointer, the fixture's `built` holder
  // and the panel views under bottomView.
  std::weak_ptr<QVSleepOnTimeView> weak = panel;
  panel.reset();
  built = {};
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>(bottomView->subviews())) view->removeFromSuperview();
  EXPECT_TRUE(weak.expired()) << "the observation does not keep the panel";
  // Posting after the panel is gone must not reach it.
  post("睡眠仪", kSleepSourceDevice);  // nobody left to hear it
}

}  // namespace
