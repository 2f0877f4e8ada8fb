// The exercise players: their countdowns second by second on the manual clock, the steps they
// move through, the closing alert and its two ways out, swipes, leaving the page, and the pages
// they show.
#include "ExercisePlayerTestSupport.h"

#include "Task/CheckIn/QVEyeExerciseController.h"
#include "Task/CheckIn/QVGifPlayController.h"
#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "net/WebView.h"
#include "render/Bitmap.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"

namespace {

TEST_F(ExercisePlayerTest, EyeStepsLastTheirSecondsAndTheSetEndsAt160) {
  auto player = open<QVEyeExerciseController>();
  EXPECT_EQ(player->title(), "眼睛保健操");
  expectMoments(*player, {
                             {0, "还剩(20)秒", 0},
                             {1, "还剩(19秒)", 0},
                             {19, "还剩(1秒)", 0},
                             {20.5, "还剩(0秒)", 1},
                             {21, "还剩(19秒)", 1},
                             {40.5, "还剩(0秒)", 2},
                             {41, "还剩(59秒)", 2},
                             {100.5, "还剩(0秒)", 3},
                             {101, "还剩(59秒)", 3},
                             {159, "还剩(1秒)", 3},
                         });
  runTo(160);
  EXPECT_EQ(countdown(*player), "还剩(0秒)");
  EXPECT_EQ(alertMessage(), "恭喜完成！");
  ASSERT_TRUE(ui::AlertController::current());
  std::vector<std::string> actions;
  for (const auto& a : ui::AlertController::current()->displayedActions()) actions.push_back(a->title());
  EXPECT_EQ(actions, (std::vector<std::string>{"马上去打卡", "再做一遍"}));
  // The timer is gone: the count stands while the alert is up.
  runTo(170);
  EXPECT_EQ(countdown(*player), "还剩(0秒)");
}

// Each step runs exactly its repetitions (16, 10, 16, 16), so the set takes 688 s, and the
// count read out matches the "还有15次" the page opens with.
TEST_F(ExercisePlayerTest, SpineStepsRunTheirRepetitionsAndTheSetEndsAt688) {
  auto player = open<QVGifPlayController>();
  EXPECT_EQ(player->title(), "颈椎操");
  expectMoments(*player, {
                             {0, "还有15次 （13秒）", 0},
                             {1, "还剩15次 (12秒)", 0},
                             {13, "还剩15次 (0秒)", 0},
                             {14, "还剩14次 (12秒)", 0},
                             {207, "还剩0次 (1秒)", 0},
                             {208.5, "还剩0次 (0秒)", 1},
                             {209, "还剩9次 (15秒)", 1},
                             {368.5, "还剩0次 (0秒)", 2},
                             {369, "还剩15次 (9秒)", 2},
                             {528.5, "还剩0次 (0秒)", 3},
                             {529, "还剩15次 (9秒)", 3},
                             {687, "还剩0次 (1秒)", 3},
                         });
  runTo(688);
  EXPECT_EQ(alertMessage(), "恭喜完成！");
  const std::string last = countdown(*player);
  runTo(700);
  EXPECT_EQ(countdown(*player), last) << "the count stands while the alert is up";
}

// "再做一遍" runs once the alert has faded (0.3 s): step 1 again with its full time and, for
// the spine, its full repetitions; the whole set then runs again.
TEST_F(ExercisePlayerTest, DoAgainStartsOverFromStepOne) {
  struct Case {
    bool spine;
    double set;  // seconds of a whole set
    const char* firstTick;
  };
  for (const Case& c : {Case{false, 160, "还剩(19秒)"}, Case{true, 688, "还剩15次 (12秒)"}}) {
    SCOPED_TRACE(c.spine ? "spine" : "eye");
    std::shared_ptr<QVExercisePlayerController> player;
    if (c.spine)
      player = open<QVGifPlayController>();
    else
      player = open<QVEyeExerciseController>();
    runTo(c.set);
    const double restart = now() + 0.3;
    tapAlert("再做一遍");
    runFor(0.5);
    EXPECT_EQ(alertMessage(), "");
    EXPECT_EQ(restingStep(*player), 0);
    if (c.spine) {
      EXPECT_EQ(std::static_pointer_cast<QVGifPlayController>(player)->lastTimes(), 15);
    }
    runFor(restart + 1 - now());
    EXPECT_EQ(countdown(*player), c.firstTick);
    runFor(restart + c.set - 1 - now());
    EXPECT_EQ(alertMessage(), "");
    runFor(1);
    EXPECT_EQ(alertMessage(), "恭喜完成！");
    tapAlert("马上去打卡");
    runFor(0.5);
    EXPECT_EQ(nav->viewControllers().back(), taskPage);
  }
}

// Opening makes the bar opaque so the page starts below it; leaving by the back button makes it
// see-through again and stops the clock for good.
TEST_F(ExercisePlayerTest, PageSitsBelowTheBarAndBackStopsTheTimer) {
  auto player = open<QVGifPlayController>();
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  auto* pagerView = viewNamed<ui::CollectionView>(*player, "collectionview");
  ASSERT_TRUE(pagerView);
  const ui::Rect pager = pagerView->convertRectTo(pagerView->bounds(), nullptr);
  EXPECT_DOUBLE_EQ(pager.y(), 64);
  EXPECT_DOUBLE_EQ(pager.height(), 667 - 64 - 40);
  auto* label = viewNamed<ui::Label>(*player, "bottomTimeLabel");
  ASSERT_TRUE(label);
  const ui::Rect bar = label->superview()->convertRectTo(label->superview()->bounds(), nullptr);
  EXPECT_DOUBLE_EQ(bar.y(), 667 - 40);
  EXPECT_DOUBLE_EQ(bar.height(), 40);

  runTo(3);
  ASSERT_TRUE(headless->tapIdentifier("button"));
  runFor(0.5);
  headless->settle();
  EXPECT_EQ(nav->viewControllers().back(), taskPage);
  EXPECT_TRUE(nav->navigationBar()->isTranslucent());
  const std::string left = countdown(*player);
  EXPECT_EQ(left, "还剩15次 (10秒)");
  runFor(30);
  EXPECT_EQ(countdown(*player), left);
}

// A swipe stops the clock while the finger is down; where the pager comes to rest sets the
// step's time (and the spine's repetitions), read out by the next tick.
TEST_F(ExercisePlayerTest, SwipesChooseTheStep) {
  struct Case {
    bool spine;
    int swipes;
    int lastTimes;
    const char* before;  // the line kept until the next tick
    const char* nextTick;
  };
  for (const Case& c : {Case{false, 2, 0, "还剩(15秒)", "还剩(59秒)"},
                        Case{true, 1, 9, "还剩15次 (8秒)", "还剩9次 (15秒)"}}) {
    SCOPED_TRACE(c.spine ? "spine" : "eye");
    std::shared_ptr<QVExercisePlayerController> player;
    if (c.spine)
      player = open<QVGifPlayController>();
    else
      player = open<QVEyeExerciseController>();
    runTo(5.1);
    for (int i = 0; i < c.swipes; ++i) {
      swipePager(true);
      runFor(0.4);
      headless->settle();
    }
    EXPECT_EQ(restingStep(*player), c.swipes);
    if (c.spine) {
      EXPECT_EQ(std::static_pointer_cast<QVGifPlayController>(player)->lastTimes(), c.lastTimes);
    }
    EXPECT_EQ(countdown(*player), c.before);
    // The clock starts again as the finger lifts, less than a second ago: one tick in the next second.
    runFor(1);
    EXPECT_EQ(countdown(*player), c.nextTick);
    nav->popViewController(false);
    headless->settle();
  }
}

namespace {

// The picture a page's web view shows (null when it shows none).
std::shared_ptr<ui::ImageView> shownAnimation(const QVSpineGifCell& cell) {
  for (const auto& v : cell.webView->subviews())
    if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(v)) return iv;
  return nullptr;
}

std::shared_ptr<QVSpineGifCell> pageOf(QVExercisePlayerController& player, int step) {
  auto* pager = viewNamed<ui::CollectionView>(player, "collectionview");
  if (!pager) return nullptr;
  pager->layoutIfNeeded();
  fnd::RunLoop::main().drain();  // a page made just now loads its animation
  return std::dynamic_pointer_cast<QVSpineGifCell>(pager->cellForItemAtIndexPath(ui::IndexPath::forItem(step, 0)));
}

}  // namespace

// A page: the step's looping animation, "n/4" and the instruction with a line spacing of 8. A
// step whose animation is missing shows none while the count goes on.
TEST_F(ExercisePlayerTest, PagesShowTheirStepAndMissingAnimationsLeaveThemEmpty) {
  const auto eye01 = fnd::readFile(fnd::Paths::resources() / "Gifs" / "eye01.gif");
  ASSERT_TRUE(eye01);
  TempBundle bundle;
  bundle.write("Gifs/eye01.gif", *eye01);

  auto player = open<QVEyeExerciseController>();
  runFor(0.2);
  auto first = pageOf(*player, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Midlabel->text(), "1/4");
  ASSERT_TRUE(first->bottomLabel->attributedText());
  EXPECT_EQ(first->bottomLabel->attributedText()->string(), player->bottomTextArray()[0]);
  EXPECT_DOUBLE_EQ(first->bottomLabel->attributedText()->lineSpacing(), 8);
  auto animation = shownAnimation(*first);
  ASSERT_TRUE(animation);
  ASSERT_TRUE(animation->image());
  EXPECT_TRUE(animation->image()->isAnimated());

  runTo(20.5);
  auto second = pageOf(*player, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Midlabel->text(), "2/4");
  EXPECT_EQ(second->bottomLabel->attributedText()->string(), "以一手的拇指和食指捏住双眼的内眼角，提拉十次。");
  EXPECT_FALSE(shownAnimation(*second));
  runTo(21);
  EXPECT_EQ(countdown(*player), "还剩(19秒)");
}

// Every step of both players has its animation in the bundle, and it moves: two pictures of the
// page a moment apart differ where the animation is.
TEST_F(ExercisePlayerTest, BundledAnimationsPlay) {
  for (const char* name : {"eye01", "eye02", "eye03", "eye04", "spine01", "spine02", "spine03", "spine04"}) {
    auto image = ui::Image::named(name);
    ASSERT_TRUE(image) << name;
    EXPECT_GE(image->frames().size(), 8u) << name;
  }
  auto player = open<QVGifPlayController>();
  runFor(0.1);
  auto page = pageOf(*player, 0);
  ASSERT_TRUE(page);
  const ui::Rect area = page->webView->convertRectTo(page->webView->bounds(), nullptr);
  auto before = headless->renderScreen()->copy();  // the host draws into one bitmap
  runFor(0.25);  // two frames on, no tick between
  auto after = headless->renderScreen();
  ASSERT_TRUE(before && after);
  const double scale = before->width() / 375.0;
  int changed = 0;
  for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); y += 2)
    for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); x += 2)
      if (!(before->pixel(x, y) == after->pixel(x, y))) ++changed;
  EXPECT_GT(changed, 50);
}

}  // namespace
