/*
 * Checks the fruit-photo panel. `open` builds records for today and yesterday and hands them to
 * the host through `openPanel`. Each case sets the clock and the afternoon-photo default before
 * opening, because the panel settles its state as it is fed. The state is read from two image
 * views: the yellow one is the camera and the grey one is done. The state depends on the target,
 * the half of the day, today's count, the met field and the stored afternoon day; the strip, the
 * model setter and the posted-photo block are checked separately.
 */
#include "Task/CheckIn/QVFruitCollectionViewCell.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"

#include "PanelHostScreen.h"

#include "foundation/UserDefaults.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using nlohmann::json;

class FruitTest : public PanelHostTest {
 protected:
  // Today's record counts `count` photos, met ("a") as given.
  std::shared_ptr<QVTakephotosFruitView> open(const std::string& target, int count, const std::string& a = "0") {
    json days = {{"20260305", day(a, count)}, {"20260304", day("1", 2)}};
    return openPanel<QVTakephotosFruitView>(task(1004, target, 1004, "吃水果"), days, 3);
  }
  // The two checks are strict opposites of each other's image states. A panel showing both images,
  // or neither, fails both checks.
  static bool doneShown(const QVTakephotosFruitView& p) {
    return p.fruitYellowImgView.lock()->isHidden() && !p.fruitGreyImgView.lock()->isHidden();
  }
  static bool cameraShown(const QVTakephotosFruitView& p) {
    return !p.fruitYellowImgView.lock()->isHidden() && p.fruitYellowImgView.lock()->isUserInteractionEnabled() &&
           p.fruitGreyImgView.lock()->isHidden();
  }
};

TEST_F(FruitTest, TodaysStateByTargetTimeAndCount) {
  enum Shown { Camera, Done };
  struct Case {
    const char* target;
    int h, m, s;
    int count;
    const char* a;
    const char* afternoonDay;  // the "dateString" default; nullptr: absent
    Shown shown;
    const char* take;
    const char* days;
    bool noteShown;
  };
  const char* kToday = "20260305";
  const char* kYesterday = "20260304";
  // Twice a day in the afternoon, a count of 1 is done only when the default holds today's date.
  // That includes 12:00:00, which is camera without it. A met record with count 0 is also done.
  // The note shows only for target "2", and target "3" stays on the camera whatever the count.
  const Case cases[] = {
      // Once a day: a count of one or more is done; nothing counted keeps the camera.
      {"1", 10, 0, 0, 1, "1", nullptr, Done, "已拍", "今日", false},
      {"1", 10, 0, 0, 0, "0", nullptr, Camera, "拍水果", "今日水果", false},
      {"1", 10, 0, 0, 3, "1", nullptr, Done, "已拍", "今日", false},
      // Twice a day, morning [0:00, 12:00).
      {"2", 9, 0, 0, 0, "0", nullptr, Camera, "拍水果", "今日水果", true},
      {"2", 9, 0, 0, 1, "0", nullptr, Done, "下午再来", "上午已拍", true},
      {"2", 9, 0, 0, 2, "1", nullptr, Done, "下午再来", "上午已拍", true},
      {"2", 0, 0, 0, 1, "0", nullptr, Done, "下午再来", "上午已拍", true},
      {"2", 11, 59, 59, 0, "0", nullptr, Camera, "拍水果", "今日水果", true},
      // Afternoon [12:00, 24:00): one photo is the afternoon's only when posted after noon today.
      {"2", 12, 0, 0, 1, "0", nullptr, Camera, "拍水果", "今日水果", true},
      {"2", 15, 0, 0, 0, "0", nullptr, Camera, "拍水果", "今日水果", true},
      {"2", 15, 0, 0, 1, "0", kYesterday, Camera, "拍水果", "今日水果", true},
      {"2", 15, 0, 0, 1, "0", kToday, Done, "已拍", "今日", true},
      {"2", 15, 0, 0, 2, "0", nullptr, Done, "已拍", "今日", true},
      {"2", 15, 0, 0, 0, "1", nullptr, Done, "已拍", "今日", true},
      {"2", 23, 59, 59, 1, "0", kToday, Done, "已拍", "今日", true},
      // Any other target keeps the interface file's state.
      {"3", 15, 0, 0, 2, "1", nullptr, Camera, "拍水果", "今日水果", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " " << c.h << ":" << c.m << ":" << c.s << " C="
                                    << c.count << " a=" << c.a << " dateString=" << (c.afternoonDay ? c.afternoonDay : "-"));
    clock->set(local(2026, 3, 5, c.h, c.m, c.s));
    auto& defaults = fnd::UserDefaults::standard();
    // The afternoon default is either written or removed in every case, so no case inherits the
    // previous one's day.
    if (c.afternoonDay) defaults.setString(QVTakephotosFruitView::kAfternoonPhotoKey, c.afternoonDay);
    else defaults.removeObjectForKey(QVTakephotosFruitView::kAfternoonPhotoKey);
    auto panel = open(c.target, c.count, c.a);
    ASSERT_TRUE(panel);
    EXPECT_EQ(c.shown == Done ? doneShown(*panel) : cameraShown(*panel), true);
    EXPECT_EQ(panel->takePhotoLable.lock()->text(), c.take);
    EXPECT_EQ(panel->daysLabel.lock()->text(), c.days);
    EXPECT_EQ(!panel->bottomIdentifyLabel.lock()->isHidden(), c.noteShown);
  }
}

TEST_F(FruitTest, TodaysRecordArrivingAfterTheDatesStillCounts) {
  clock->set(local(2026, 3, 5, 15, 0));
  // Built by hand so the met record arrives last. At 15:00 with a count of 0 nothing is done, and
  // the met record alone turns the panel to done, even after the dates and the strip are set.
  auto panel = QVTakephotosFruitView::createTakePhotosFruitView();
  ASSERT_TRUE(panel);
  panel->setFruitTaskUserModel(task(1004, "2"));
  panel->setTaskDict({{"20260305", 0}});
  panel->setTimeArray({"20260305", "20260304"});
  EXPECT_FALSE(doneShown(*panel));
  panel->setBottomCollectionview(hostStrip);
  QVQueryTaskData met;
  met.a = "1";
  panel->setQuerytaskmodel(met);
  EXPECT_TRUE(doneShown(*panel));
  EXPECT_EQ(panel->takePhotoLable.lock()->text(), "已拍");
}

TEST_F(FruitTest, StripShowsEachDaysCountEndingAtToday) {
  auto panel = open("1", 1);
  ASSERT_TRUE(panel);
  // The strip is 90 high at y 273 and scrolled to its end, so today, the last of the 3 items, is
  // in view. 3/03 has no record and reads 0.
  EXPECT_EQ(panel->frame(), (ui::Rect{0, 0, 375, QVTakephotosFruitView::kHeight}));
  auto strip = panel->ownDayStrip();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->frame(), (ui::Rect{0, 273, 375, 90}));
  ASSERT_EQ(strip->numberOfItemsInSection(0), 3);
  EXPECT_DOUBLE_EQ(strip->contentOffset().x, strip->contentSize().width - strip->bounds().width());
  const std::pair<const char*, const char*> expects[] = {{"3/03", "0"}, {"3/04", "2"}, {"今日", "1"}};
  for (int i = 0; i < 3; ++i) {
    auto cell = std::dynamic_pointer_cast<QVFruitCollectionViewCell>(strip->cellForItemAtIndexPath({0, i}));
    ASSERT_TRUE(cell) << i;
    EXPECT_EQ(cell->frame().size, (ui::Size{40, 90}));
    EXPECT_EQ(cell->bottomTimeLabel.lock()->text(), expects[i].first);
    EXPECT_EQ(cell->punchCardTimesLabel.lock()->text(), expects[i].second);
  }
}

TEST_F(FruitTest, ModelSetterReplacesTheTaskInfoRecord) {
  auto panel = open("2", 0);
  // The new model gives a one-entry array from its own record. Its target "1" hides the
  // twice-a-day note.
  panel->setFruitTaskUserModel(task(1004, "1", 1020, "水果"));
  EXPECT_EQ(panel->fruitArrayM(),
            json::array({{{"tid", 1020}, {"tn", "水果"}, {"tgid", 10201}, {"tgd", "每天23:00前睡"}}}));
  EXPECT_EQ(panel->fruitTargetValue(), "1");
  EXPECT_TRUE(panel->bottomIdentifyLabel.lock()->isHidden());
}

TEST_F(FruitTest, PostedPhotoBlock) {
  // Once a day: done at once, with the extra "今日" label.
  auto once = open("1", 0);
  // Calls the posted-photo block directly, with no photo taken. Once a day this marks the panel
  // done and adds the extra "今日" label.
  once->photoPostedBlock()();
  EXPECT_TRUE(doneShown(*once));
  EXPECT_EQ(once->takePhotoLable.lock()->text(), "已拍");
  auto* label = dynamic_cast<ui::Label*>(once->viewWithIdentifier("todayLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "今日");
  // Worked centre: 375 / 2 - 10 = 177.5 across, and 71 down.
  EXPECT_EQ(label->center(), (ui::Point{375 / 2.0 - 10, 71}));

  // Twice a day: only a post from 12:00 on marks the day as the afternoon's.
  struct Case {
    int h, m, s;
    bool marks;
  };
  // The boundaries on both sides of noon and midnight: 11:59:59 and 0:00:00 leave the old day
  // 20260101, while 12:00:00 and 23:59:59 write today's 20260305.
  const Case cases[] = {{11, 59, 59, false}, {12, 0, 0, true}, {23, 59, 59, true}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(QVTakephotosFruitView::kAfternoonPhotoKey, "20260101");
    clock->set(local(2026, 3, 5, c.h, c.m, c.s));
    auto twice = open("2", 0);
    twice->photoPostedBlock()();
    EXPECT_EQ(defaults.stringForKey(QVTakephotosFruitView::kAfternoonPhotoKey), c.marks ? "20260305" : "20260101");
    // Twice a day the camera stays visible after a post, in the morning and the afternoon alike.
    EXPECT_TRUE(twice->fruitYellowImgView.lock()->isHidden() == false);
  }
}

}  // namespace
