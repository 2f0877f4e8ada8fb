// What every tap panel shares: the factories, the day strip, the check-in reply rule and the way
// to the task's circle. The no-staying-up panel carries them here (its window is easy to stand in).
#include "PanelHostScreen.h"
#include "ViewLookup.h"

#include "Circle/QVHealthCircleController.h"
#include "Core/QVPalette.h"
#include "Task/CheckIn/QVEyeExercisesView.h"
#include "Task/CheckIn/QVFruitCollectionViewCell.h"
#include "Task/CheckIn/QVLimitSnacksView.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Task/CheckIn/QVMendStayUpView.h"
#include "Task/CheckIn/QVSleepCollectionViewCell.h"
#include "Task/CheckIn/QVSleepOnTimeView.h"
#include "Task/CheckIn/QVSpineExerciseView.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <functional>

namespace {

using nlohmann::json;

// The fixture's helpers (openPanel, task, day, dates, hostStrip, ok, refusal) are inherited from
// PanelHostTest.
class CheckInPanelTest : public PanelHostTest {
 protected:
  // 22:30 on 5 March: inside the window of a 23:00 target.
  void SetUp() override {
    PanelHostTest::SetUp();
    // This clock makes 20260305 the panels' today, which the day labels and the strip's right end
    // follow.
    clock->set(local(2026, 3, 5, 22, 30));
  }
  std::shared_ptr<QVMendStayUpView> openStayUp(const json& days = json::object(), int sumDays = 3) {
    // sumDays sets the strip's item count: 1 gives one item and 400 gives 400.
    return openPanel<QVMendStayUpView>(task(1006, "2300"), days, sumDays);
  }
  // Taps the tap target and lets the reply arrive.
  void tapCheckIn() {
    ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
    settleNetwork();
    headless->settle();
  }
  // The strip's cell of `date` (laid out; null when not visible).
  std::shared_ptr<ui::CollectionViewCell> cellOf(ui::CollectionView& strip, const std::string& date) {
    for (std::size_t i = 0; i < dates.size(); ++i)
      if (dates[i] == date) {
        // dates runs newest first while the strip runs oldest first. With 400 dates, i = 0 (today)
        // maps to item 399.
        const int item = int(dates.size() - 1 - i);
        // The item is scrolled into view and laid out first, because cellForItemAtIndexPath only
        // gives cells that are on screen.
        strip.scrollToItemAtIndexPath(ui::IndexPath::forItem(item, 0), ui::CollectionViewScrollPosition::CenteredHorizontally,
                                      false);
        strip.layoutIfNeeded();
        return strip.cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
      }
    return nullptr;
  }
};

TEST_F(CheckInPanelTest, FactoriesLoadEachPanelFromItsInterfaceFile) {
  const std::function<std::shared_ptr<QVCheckInPanel>()> factories[] = {
      [] { return QVMealsView::createMealsView(); },
      [] { return QVTakephotosFruitView::createTakePhotosFruitView(); },
      [] { return QVSleepOnTimeView::createSleepView(); },
      [] { return QVLimitSnacksView::CreatLimitSnacksView(); },
      [] { return QVMendStayUpView::CreatMendStayUpView(); },
      [] { return QVSpineExerciseView::creatSpineExerciseView(); },
      [] { return QVEyeExercisesView::creatExercisesView(); },
  };
  for (const auto& make : factories) {
    auto panel = make();
    ASSERT_TRUE(panel);
    // A panel fresh from its factory has made no calls.
    EXPECT_TRUE(panel->calls().empty());
  }
}

TEST_F(CheckInPanelTest, DayLabels) {
  struct Case {
    const char* date;
    const char* text;
  };
  const Case cases[] = {
      {"20260305", "今日"}, {"20250305", "3/05"}, {"20251005", "10/05"}, {"20251205", "12/05"}, {"20260301", "3/01"},
  };
  // Today reads "今日". Any other day, even the same date a year back, reads month/day with the
  // month unpadded and the day padded: 20251005 gives "10/05".
  for (const Case& c : cases) EXPECT_EQ(QVCheckInPanel::dayLabelText(c.date, "20260305"), c.text) << c.date;
}

TEST_F(CheckInPanelTest, StripRunsOldestToTodayWithLabelsAndMarks) {
  // Over a year of history: the same day a year back is a date, not today.
  const json days = {{"20260305", day("0", 0)}, {"20260304", day("1", 1)}, {"20250305", day("1", 2)}};
  auto panel = openStayUp(days, 400);
  ASSERT_TRUE(panel);
  auto strip = panel->ownDayStrip();
  ASSERT_TRUE(strip);
  // 400 days of history make 400 items, going back to 20250130.
  EXPECT_EQ(strip->numberOfItemsInSection(0), 400);

  // Today is the right end, in view after the layout.
  auto visible = strip->indexPathsForVisibleItems();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(std::max_element(visible.begin(), visible.end())->item(), 399);
  // The strip's bounds start at the last possible offset, so it rests at its right end.
  EXPECT_NEAR(strip->bounds().x(), strip->contentSize().width - strip->width(), 0.5);
  // At rest only whole days show: no date is read from half a label at the strip's edge.
  for (const auto& ip : visible) {
    auto cell = strip->cellForItemAtIndexPath(ip);
    ASSERT_TRUE(cell);
    const ui::Rect f = cell->frame();
    EXPECT_GE(f.minX(), strip->bounds().minX() - 0.5) << "item " << ip.item() << " at " << f.minX() << ".." << f.maxX() << " in " << strip->bounds().minX() << ".." << strip->bounds().maxX();
    EXPECT_LE(f.maxX(), strip->bounds().maxX() + 0.5) << "item " << ip.item();
  }

  struct Case {
    const char* date;
    const char* label;
    ui::Color colour;
    const char* mark;
  };
  const Case cases[] = {
      {"20260305", "今日", QVPalette::kGold, "ic_snacks_default"},
      {"20260304", "3/04", QVPalette::kTextHint, "ic_snacks_ selected"},
      {"20260303", "3/03", QVPalette::kTextHint, "ic_snacks_default"},  // no record: 0
      {"20250305", "3/05", QVPalette::kTextHint, "ic_snacks_ selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    auto cell = std::dynamic_pointer_cast<QVSleepCollectionViewCell>(cellOf(*strip, c.date));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bottomTimeLabel.lock()->text(), c.label);
    EXPECT_EQ(cell->bottomTimeLabel.lock()->textColor(), c.colour);
    EXPECT_EQ(cell->doneOrUndoneImageview.lock()->image()->name(), c.mark);
  }
  // The oldest day is the left end.
  EXPECT_EQ(dates.back(), "20250130");
  auto oldest = std::dynamic_pointer_cast<QVSleepCollectionViewCell>(cellOf(*strip, "20250130"));
  ASSERT_TRUE(oldest);
  // The oldest date is item 0, the strip's left end.
  EXPECT_EQ(strip->indexPathForCell(oldest.get())->item(), 0);
}

TEST_F(CheckInPanelTest, CountCellShowsTheDaysCount) {
  // The count cell as the eye, spine and fruit strips fill it, on a panel of ours.
  auto panel = openStayUp({{"20260304", day("1", 2)}});
  ASSERT_TRUE(panel);
  // This strip is built here, horizontal and 375 by 90, for the count kind.
  auto strip = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 375, 90}, std::make_shared<ui::FlowLayout>());
  std::static_pointer_cast<ui::FlowLayout>(strip->collectionViewLayout())
      ->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  panel->setUpDayStrip(strip, QVDayCellKind::Count, "eyeExerciseCell", std::nullopt);
  strip->layoutIfNeeded();
  struct Case {
    const char* date;
    const char* card;
    const char* count;
  };
  // A recorded count of 2 shows the selected card, while a day without a record shows the default
  // card and 0.
  for (const Case& c : {Case{"20260304", "ic_eye_ card_selected", "2"}, Case{"20260303", "ic_eye_ card_default", "0"}}) {
    SCOPED_TRACE(c.date);
    auto cell = std::dynamic_pointer_cast<QVFruitCollectionViewCell>(cellOf(*strip, c.date));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->daysBgImageview.lock()->image()->name(), c.card);
    EXPECT_EQ(cell->punchCardTimesLabel.lock()->text(), c.count);
  }
}

TEST_F(CheckInPanelTest, RegisteredTodayShowsOneItem) {
  auto panel = openStayUp(json::object(), 1);
  auto strip = panel->ownDayStrip();
  ASSERT_EQ(strip->numberOfItemsInSection(0), 1);
  auto cell = std::dynamic_pointer_cast<QVSleepCollectionViewCell>(cellOf(*strip, "20260305"));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->bottomTimeLabel.lock()->text(), "今日");
}

TEST_F(CheckInPanelTest, OwnStripIsKeptAndTheHostsIsNotUsed) {
  auto panel = openStayUp();
  ASSERT_TRUE(panel);
  EXPECT_NE(panel->ownDayStrip(), hostStrip);
  EXPECT_EQ(panel->bottomCollectionview(), panel->ownDayStrip());
  // The host's strip never gets a data source, so the panel fills only its own strip.
  EXPECT_EQ(hostStrip->dataSource().get(), nullptr);
  EXPECT_TRUE(panel->ownDayStrip()->isDescendantOf(panel.get()));
  // The host's strip handed again is put back by the next layout pass.
  panel->setBottomCollectionview(hostStrip);
  EXPECT_EQ(panel->bottomCollectionview(), hostStrip);
  panel->setNeedsLayout();
  panel->layoutIfNeeded();
  // The layout pass puts the panel's own strip back after the host's strip was set.
  EXPECT_EQ(panel->bottomCollectionview(), panel->ownDayStrip());
}

TEST_F(CheckInPanelTest, CheckInSendsTheTaskAndToken) {
  server.on("POST", kCheckIn, ok());
  auto panel = openStayUp();
  tapCheckIn();
  auto sent = requestsTo(kCheckIn);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The ids and token come from the fixture's task and account.
  EXPECT_EQ(sent[0].param("task_id"), "1000");
  EXPECT_EQ(sent[0].param("target_id"), "10001");
  EXPECT_EQ(sent[0].param("token"), "tokP");
}

TEST_F(CheckInPanelTest, ASecondTapWhileTheCheckInIsInFlightSendsNothing) {
  server.on("POST", kCheckIn, refusal("服务器繁忙"));
  // The half-second delay keeps the first request in flight while the second tap arrives.
  server.setDelay("POST", kCheckIn, 0.5);
  auto panel = openStayUp();
  ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
  ASSERT_TRUE(headless->tapIdentifier("unPunchCardView"));
  settleNetwork();
  headless->settle();
  EXPECT_EQ(requestsTo(kCheckIn).size(), 1u);
  // Answered and refused: the tap target takes the next tap.
  clearMessage();
  tapCheckIn();
  EXPECT_EQ(requestsTo(kCheckIn).size(), 2u);
}

TEST_F(CheckInPanelTest, CheckInReplyRule) {
  struct Case {
    const char* what;
    json reply;
    FixtureServer::Fault fault;
    const char* text;
    ui::ProgressHUDStyle style;
    bool done;
  };
  // Status 0 succeeds. A refusal shows its own message, or the fallback text when its message is
  // empty, and a dropped connection shows the fallback too.
  const Case cases[] = {
      {"status 0", ok(), FixtureServer::Fault::None, "成功打卡", ui::ProgressHUDStyle::Success, true},
      {"refused with a message", refusal("今天已经打过卡了"), FixtureServer::Fault::None, "今天已经打过卡了",
       ui::ProgressHUDStyle::Error, false},
      {"refused without one", refusal(""), FixtureServer::Fault::None, "打卡失败", ui::ProgressHUDStyle::Error, false},
      {"transport failure", ok(), FixtureServer::Fault::Drop, "打卡失败", ui::ProgressHUDStyle::Error, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.on("POST", kCheckIn, c.reply);
    server.setFault("POST", kCheckIn, c.fault);
    auto panel = openStayUp();
    tapCheckIn();
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->status(), c.text);
    EXPECT_EQ(hud->style(), c.style);
    EXPECT_EQ(hud->maskType(), ui::ProgressHUDMaskType::Black);
    // A check-in that succeeds hides the tap target and shows the done view; a failure keeps the
    // tap target.
    EXPECT_EQ(viewNamed(*panel, "unPunchCardView")->isHidden(), c.done);
    EXPECT_EQ(viewNamed(*panel, "punchCardView")->isHidden(), !c.done);
    clearMessage();
  }
}

TEST_F(CheckInPanelTest, ForcedLogoutStatusSaysNothingMore) {
  // Status 440101 leads to the client's logout message instead of the server's message.
  server.on("POST", kCheckIn, refusal("登录已失效", 440101));
  auto panel = openStayUp();
  tapCheckIn();
  // The client's own word stays; the panel adds none and stays not done.
  EXPECT_EQ(hudText(), "登录异常，请重新登录");
  EXPECT_FALSE(viewNamed(*panel, "unPunchCardView")->isHidden());
}

TEST_F(CheckInPanelTest, CircleButtonPushesTheTasksCircle) {
  auto panel = openStayUp();
  ASSERT_TRUE(headless->tapIdentifier("jumpToHealthCircle"));
  runFor(0.5);
  auto circle = std::dynamic_pointer_cast<QVHealthCircleController>(nav->topViewController());
  ASSERT_TRUE(circle);
  // The circle id is the one carried by the fixture's task.
  EXPECT_EQ(circle->circleID(), 42);

  // Without a navigation controller above it, nothing is pushed and nothing breaks.
  auto loose = QVMendStayUpView::CreatMendStayUpView();
  loose->jumpToHealthCircle(nullptr);
  // The stack still holds only the host and the page under it.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(CheckInPanelTest, PkButtonsOpenTheirArenas) {
  struct Case {
    int type;
    const char* button;
    const char* title;
  };
  const Case cases[] = {
      {1006, "startPKBtn", "睡眠竞技场"}, {1005, "pkBtnClick", "睡眠竞技场"}, {1007, "pkBtn", "饮食健康竞技场"}};
  // The PK count stub answers each arena's request.
  server.on("GET", "/rest/3.0/task/pk/num/", ok({{"limit", 3}, {"left", 2}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The sleep page shows its panel once the task has a source; until then the no-data view.
    std::optional<std::vector<QVDataSourceModel>> bound;
    // Only type 1005 gets a phone data source; without one, its page shows the no-data view and
    // not the panel.
    if (c.type == 1005) {
      QVDataSourceModel phone;
      phone.did = kDataSourcePhone;
      phone.tid = c.type;
      bound = std::vector{phone};
    }
    auto panel = openPanel<QVCheckInPanel>(task(c.type, "2300", c.type), json::object(), 3, bound);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(headless->tapIdentifier(c.button));
    headless->settle();
    ASSERT_TRUE(panel->pkBgView());
    EXPECT_TRUE(panel->pkBgView()->window());
    EXPECT_EQ(panel->pkBgView()->pkTaskLabel.lock()->text(), c.title);
    settleNetwork();
    clearMessage();
    // Removing the cover lets the next case tap its own panel's button.
    if (ui::View* cover = panel->pkBgView() ? panel->pkBgView()->superview() : nullptr) cover->removeFromSuperview();
  }
}

}  // namespace
