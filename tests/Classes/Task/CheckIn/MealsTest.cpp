/*
 * Checks the three-meals panel. `open` gives the host today's record, if any, and a fixed record
 * for yesterday. Each case sets the clock first and then reads the camera images, the state line,
 * the next-meal line and the time window. Other tests cover the order in which the host feeds the
 * panel, the strip's bars drawn as shape layers in `QVThreeMealsCell`, and the posted-photo block.
 */
#include "Task/CheckIn/QVCheckInColors.h"
#include "Task/CheckIn/QVMealsView.h"
#include "Core/QVPalette.h"
#include "Task/CheckIn/QVThreeMealsCell.h"

#include "PanelHostScreen.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"

namespace {

using nlohmann::json;

class MealsTest : public PanelHostTest {
 protected:
  std::shared_ptr<QVMealsView> open(const json& todayRecord, const std::string& targetValue = "1") {
    json days = json::object();
    // A null record leaves today out of the map altogether. Yesterday always has breakfast and
    // lunch but no dinner.
    if (!todayRecord.is_null()) days["20260305"] = todayRecord;
    days["20260304"] = json{{"f", 1}, {"s", 1}, {"t", 0}};
    return openPanel<QVMealsView>(task(1003, targetValue, 1003, "三餐"), days, 3);
  }
  // The camera counts as shown only when the enabled image is visible and the disabled one hidden.
  static bool cameraShown(const QVMealsView& p) {
    return !p.threeMealsImg.lock()->isHidden() && p.threeMealsImgDisable.lock()->isHidden();
  }
};

TEST_F(MealsTest, TodaysStateFollowsTheMealWindowsAndWhatIsCounted) {
  struct Case {
    int h, m, s;
    json record;
    bool camera;
    const char* top;   // the state line
    const char* take;  // the meal to photograph next
    const char* time;  // nullptr: the time line is hidden
  };
  const json none;
  // The cases show that a meal counts when its value is 1, as a number or the string "1". So {"f",
  // 2} at 8:59:59 still offers breakfast, and {"t", 0} at 21:00 reads as dinner passed.
  const json f{{"f", 1}}, fs{{"f", 1}, {"s", 1}}, s{{"s", 1}}, t{{"s", 1}, {"t", 1}};
  // Windows start inclusive and end exclusive: 5:59:59 has no camera, 6:00 has it, and 9:00
  // already points to lunch. Between windows the camera hides but the next meal and its window
  // show. From 20:00 without dinner the state line reads "餐点已过".
  const Case cases[] = {
      // Before breakfast: the state line keeps its interface text.
      {0, 0, 0, none, false, "餐点拍照", "拍早餐", "6:00-9:00"},
      {3, 0, 0, none, false, "餐点拍照", "拍早餐", "6:00-9:00"},
      {5, 59, 59, none, false, "餐点拍照", "拍早餐", "6:00-9:00"},
      {6, 0, 0, none, true, "餐点拍照", "拍早餐", "6:00-9:00"},
      {7, 30, 0, f, false, "早餐已拍", "拍午餐", "11:00-13:00"},
      {8, 30, 0, json{{"f", "1"}}, false, "早餐已拍", "拍午餐", "11:00-13:00"},
      {8, 59, 59, json{{"f", 2}}, true, "餐点拍照", "拍早餐", "6:00-9:00"},
      // 9:00 belongs to the morning gap: breakfast can no longer be photographed.
      {9, 0, 0, none, false, "餐点拍照", "拍午餐", "11:00-13:00"},
      {10, 0, 0, f, false, "早餐已拍", "拍午餐", "11:00-13:00"},
      {11, 0, 0, none, true, "餐点拍照", "拍午餐", "11:00-13:00"},
      {12, 0, 0, f, true, "早餐已拍", "拍午餐", "11:00-13:00"},
      {12, 30, 0, fs, false, "午餐已拍", "拍晚餐", "17:00-20:00"},
      {13, 0, 0, none, false, "餐点拍照", "拍晚餐", "17:00-20:00"},
      {15, 0, 0, s, false, "午餐已拍", "拍晚餐", "17:00-20:00"},
      {17, 0, 0, none, true, "餐点拍照", "拍晚餐", "17:00-20:00"},
      {18, 30, 0, s, true, "午餐已拍", "拍晚餐", "17:00-20:00"},
      {19, 59, 59, t, false, "晚餐已拍", "明日再拍", nullptr},
      {20, 0, 0, none, false, "餐点已过", "明日再拍", nullptr},
      {21, 0, 0, json{{"t", 0}}, false, "餐点已过", "明日再拍", nullptr},
      {21, 0, 0, t, false, "晚餐已拍", "明日再拍", nullptr},
      {23, 59, 59, none, false, "餐点已过", "明日再拍", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << " " << c.record.dump());
    clock->set(local(2026, 3, 5, c.h, c.m, c.s));
    auto panel = open(c.record);
    ASSERT_TRUE(panel);
    EXPECT_EQ(cameraShown(*panel), c.camera);
    EXPECT_EQ(panel->mealsTopLabel.lock()->text(), c.top);
    EXPECT_EQ(panel->takePhotoMealsLabel.lock()->text(), c.take);
    auto time = panel->bottomTimeLabel.lock();
    // The time line hides only once no meal is left for the day, whether dinner was taken or its
    // window has passed.
    EXPECT_EQ(time->isHidden(), c.time == nullptr);
    if (c.time) {
      EXPECT_EQ(time->text(), c.time);
    }
  }
}

TEST_F(MealsTest, HostFeedAndHandOffRecord) {
  auto panel = open(json());
  ASSERT_TRUE(panel);
  // The host feeds the panel through these five setters, in this order.
  EXPECT_EQ(panel->calls(), (std::vector<std::string>{"setMealsModel", "setMealsDict", "setMealsQuerytaskmodel",
                                                      "setMealsArray", "setBottomCollectionview"}));
  EXPECT_EQ(panel->frame(), (ui::Rect{0, 0, 375, QVMealsView::kHeight}));
  EXPECT_EQ(panel->bottomCollectionview(), hostStrip);
  EXPECT_EQ(panel->mealsCircleID(), 42);
  EXPECT_EQ(panel->mealsArrayM(),
            json::array({{{"tid", 1003}, {"tn", "三餐"}, {"tgid", 10031}, {"tgd", "每天23:00前睡"}}}));

  // A second record replaces the first.
  auto other = task(1003, "1", 1010, "早午晚");
  // Setting a second model clears the first entry rather than appending, so the array holds one
  // entry for 1010.
  panel->setMealsModel(other);
  ASSERT_EQ(panel->mealsArrayM().size(), 1u);
  EXPECT_EQ(panel->mealsArrayM()[0]["tid"], 1010);
  EXPECT_EQ(panel->mealsDictM()["tn"], "早午晚");
}

TEST_F(MealsTest, StripEndsAtTodayWithTheDaysBars) {
  clock->set(local(2026, 3, 5, 12, 0));
  // Today counts only dinner, so today's cell should carry a single dinner bar.
  auto panel = open(json{{"t", 1}});
  auto strip = panel->mealsStrip();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->frame(), (ui::Rect{0, 204, 375, 120}));
  EXPECT_EQ(strip->numberOfItemsInSection(0), 3);
  // Today is the right-most item and in view.
  EXPECT_DOUBLE_EQ(strip->contentOffset().x, strip->contentSize().width - strip->bounds().width());

  struct Expect {
    int item;
    const char* label;
    ui::Color colour;
    std::vector<ui::Color> bars;
  };
  // Past days use the hint colour and today uses gold. Bars follow breakfast, lunch, dinner order
  // but only for counted meals, so 3/03, which has no record, has none.
  const Expect expects[] = {{0, "3/03", QVPalette::kTextHint, {}},
                            {1, "3/04", QVPalette::kTextHint, {QVCheckInColors::kBreakfast, QVCheckInColors::kLunch}},
                            {2, "今日", QVPalette::kGold, {QVCheckInColors::kDinner}}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.label);
    auto cell = std::dynamic_pointer_cast<QVThreeMealsCell>(strip->cellForItemAtIndexPath({0, e.item}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size, (ui::Size{50, 120}));
    EXPECT_EQ(cell->cellMealsLabel.lock()->text(), e.label);
    EXPECT_EQ(cell->cellMealsLabel.lock()->textColor(), e.colour);
    const std::shared_ptr<ui::ShapeLayer> bars[] = {cell->mealsLayerOne, cell->mealsLayerTwo, cell->mealsLayerThree};
    for (std::size_t i = 0; i < 3; ++i) {
      // Each bar slot holds a layer exactly when a counted meal fills it; the rest are null.
      ASSERT_EQ(bars[i] != nullptr, i < e.bars.size()) << i;
      if (bars[i]) {
        EXPECT_EQ(bars[i]->fillColor(), e.bars[i]);
      }
    }
  }
}

TEST_F(MealsTest, BarsStackFromOneBaseAndAReusedCellDropsItsOldBars) {
  auto cell = ui::Nib::loadAs<QVThreeMealsCell>("QVThreeMealsCell");
  ASSERT_TRUE(cell);
  const json all{{"f", 1}, {"s", "1"}, {"t", 1}};
  cell->setCellMealsDict(&all);
  const std::shared_ptr<ui::ShapeLayer> bars[] = {cell->mealsLayerOne, cell->mealsLayerTwo, cell->mealsLayerThree};
  // Each bar is 26 high and stacked from the base at 76: 76 + 26 = 102, 50 + 26 = 76, 24 + 26 =
  // 50. Each bar's bottom meets the top of the one below.
  const double tops[] = {76, 50, 24};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(bars[i]);
    EXPECT_EQ(bars[i]->path().bounds(), (ui::Rect{21, tops[i], 7, 26}));
  }
  EXPECT_EQ(cell->sublayers().size(), 3u);

  // Reused with only dinner counted, the cell drops all three old layers. The dinner bar moves
  // into slot one at the base, 76, and slot two is emptied.
  const json dinnerOnly{{"f", 2}, {"t", 1}};
  cell->setCellMealsDict(&dinnerOnly);
  ASSERT_EQ(cell->sublayers().size(), 1u);
  EXPECT_EQ(cell->mealsLayerOne->fillColor(), QVCheckInColors::kDinner);
  EXPECT_EQ(cell->mealsLayerOne->path().bounds().y(), 76);
  EXPECT_FALSE(cell->mealsLayerTwo);

  // A null record leaves the cell with no layers at all.
  cell->setCellMealsDict(nullptr);
  EXPECT_TRUE(cell->sublayers().empty());
}

TEST_F(MealsTest, PostedPhotoDisablesTheCameraOnlyForAOnceADayTarget) {
  clock->set(local(2026, 3, 5, 7, 30));
  for (const char* target : {"1", "3"}) {
    SCOPED_TRACE(target);
    // Target "1" loses the camera after a post, while "3" keeps it. At 7:30 both start inside the
    // breakfast window with nothing counted.
    auto panel = open(json(), target);
    ASSERT_TRUE(cameraShown(*panel));
    panel->photoPostedBlock()();
    EXPECT_EQ(cameraShown(*panel), std::string(target) != "1");
  }
}

}  // namespace
