/*
 * Runs the compose page's photo preview in a headless panel host. SetUp puts three rendered images
 * into a shared list, gives that list object to the compose page and pushes the page. Each test
 * then opens the preview by tapping a grid cell. The preview works on the same list object, so
 * deletions made in it are checked directly on `list`. Every tap is followed by running the loop
 * and settling, so the push, pop or alert action has finished before anything is read.
 */
#include "Circle/Compose/QVDelePickerPhotoController.h"
#include "ViewLookup.h"

#include "PanelHostScreen.h"

#include "Circle/Compose/QVPhotoPickerCell.h"
#include "Circle/QVPulishController.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "widgets/PhotoPreviewCell.h"

namespace {

// The compose page with three photos, opening the preview from its grid.
class QVDelePickerPhotoControllerTest : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    // The widths 40, 41 and 42 keep the three images apart from one another.
    for (int i = 0; i < 3; ++i)
      photos.push_back(ui::Image::render({40.0 + i, 30}, 1, [](gfx::Painter&) {}));
    *list = photos;
    // `list` gets copies of the three pointers, while `photos` keeps the original order that every
    // expectation is built from.
    compose = std::make_shared<QVPulishController>();
    compose->setSelectedPhotos(list);
    nav->pushViewController(compose, false);
    headless->settle();
  }
  void TearDown() override {
    compose.reset();
    PanelHostTest::TearDown();
  }

  // Returns null if no cell with that identifier could be tapped, or if the top controller is not
  // a preview afterwards, so callers must assert on the result.
  std::shared_ptr<QVDelePickerPhotoController> openAt(int index) {
    if (!headless->tapIdentifier("photoCell" + std::to_string(index))) return nullptr;
    runFor(1);
    headless->settle();
    return std::dynamic_pointer_cast<QVDelePickerPhotoController>(nav->topViewController());
  }
  // Taps delete, checks the confirmation alert's message, confirms, and waits one second for the
  // alert to go and its action to run.
  void deleteCurrent(QVDelePickerPhotoController& preview) {
    ASSERT_TRUE(headless->tapIdentifier("deleteBtn"));
    headless->settle();
    ASSERT_TRUE(ui::AlertController::current());
    EXPECT_EQ(ui::AlertController::current()->message(), "要删除这张照片吗？");
    ASSERT_TRUE(headless->tapText("确定"));
    runFor(1);
    headless->settle();
    (void)preview;
  }
  // The counter reads as position over count, so photo 2 of 3 shows "3/3".
  std::string counter(const QVDelePickerPhotoController& preview) const { return preview.counterLabel()->text(); }
  bool composeOnTop() const { return nav->topViewController() == compose; }

  std::vector<ui::ImagePtr> photos;
  QVPhotoList list = std::make_shared<std::vector<ui::ImagePtr>>();
  std::shared_ptr<QVPulishController> compose;
};

TEST_F(QVDelePickerPhotoControllerTest, OpensOnTheTappedPhotoWithoutBars) {
  auto preview = openAt(2);
  ASSERT_TRUE(preview);
  // The preview holds the compose page's list pointer itself, not a copy.
  EXPECT_EQ(preview->photoArr(), list) << "the compose page's list itself";
  EXPECT_EQ(counter(*preview), "3/3");
  // Pages sit 375 points apart, so index 2 starts at 2 × 375 = 750.
  EXPECT_DOUBLE_EQ(preview->collectionView()->contentOffset().x, 2 * 375.0);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  // Going back must restore the navigation and status bars that the preview hid.
  ASSERT_TRUE(headless->tapIdentifier("backBtn"));
  runFor(1);
  headless->settle();
  EXPECT_TRUE(composeOnTop());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(*list, photos) << "unchanged";
  EXPECT_EQ(compose->selectedPhotoList(), list);
}

// The preview's own bar has a 24-point arrow centred at (32, 32): a press near it goes back as
// on a navigation bar, one well away from it does not.
TEST_F(QVDelePickerPhotoControllerTest, APressNearTheBackArrowGoesBack) {
  // `point` is in screen coordinates, and `back` says whether the compose page should be on top
  // after the press.
  struct Case {
    const char* where;
    ui::Point point;
    bool back;
  };
  // The 24-point arrow centred at (32, 32) spans 20 to 44 on each axis, so (30, 58) lies 14 points
  // under its lower edge and (2, 2) lies in the corner.
  for (const Case& c : {Case{"on the arrow", {32, 32}, true}, Case{"14 points below it, still in the bar", {30, 58}, true},
                        Case{"in the bar's corner", {2, 2}, true}, Case{"between it and the counter", {100, 32}, false},
                        Case{"below the bar", {32, 90}, false}}) {
    SCOPED_TRACE(c.where);
    auto preview = openAt(0);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(headless->tap(c.point));
    runFor(1);
    headless->settle();
    EXPECT_EQ(composeOnTop(), c.back);
    // A press that did not go back leaves the preview on top, so pop it to let the next case open
    // from the compose page.
    if (!composeOnTop()) nav->popViewController(false);
    headless->settle();
  }
}

TEST_F(QVDelePickerPhotoControllerTest, DeletingMovesToTheRightPhoto) {
  struct Case {
    int at;
    // `index` is the preview's current index after the delete, and `counter` is the label it
    // should show.
    std::vector<int> left;  // indices of `photos`
    std::ptrdiff_t index;
    const char* counter;
  };
  // Deleting at 0 shows old photo 1 at index 0, and deleting at 1 shows old photo 2 at index 1.
  // Deleting at 2 moves the index back from 2 to 1.
  const Case cases[] = {
      {0, {1, 2}, 0, "1/2"},
      {1, {0, 2}, 1, "2/2"},
      // The last photo: the new last one shows, never an index past the end.
      {2, {0, 1}, 1, "2/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    *list = photos;
    // The previous case shrank the shared list, so it is refilled and the grid is reloaded to get
    // three photo cells back.
    viewNamed<ui::CollectionView>(*compose, "photosCollectionView")->reloadData();
    headless->settle();
    auto preview = openAt(c.at);
    ASSERT_TRUE(preview);
    deleteCurrent(*preview);
    std::vector<ui::ImagePtr> expected;
    for (int k : c.left) expected.push_back(photos[std::size_t(k)]);
    EXPECT_EQ(*list, expected) << "gone from the opener's list too";
    EXPECT_EQ(preview->currentIndex(), c.index);
    EXPECT_EQ(counter(*preview), c.counter);
    // The photo shown is the current one.
    bool shown = false;
    // Looks for a visible cell at x = index × 375 that holds the expected image. In the case that
    // deletes at 2, that is x = 375 with old photo 1.
    for (auto& cell : preview->collectionView()->visibleCells())
      if (auto p = std::dynamic_pointer_cast<ui::PhotoPreviewCell>(cell))
        if (p->frame().x() == double(c.index) * 375 && p->imageView()->image() == expected[std::size_t(c.index)])
          shown = true;
    EXPECT_TRUE(shown);
    ASSERT_TRUE(headless->tapIdentifier("backBtn"));
    runFor(1);
    headless->settle();
    // Two photos plus the add cell make three items after going back.
    EXPECT_EQ(viewNamed<ui::CollectionView>(*compose, "photosCollectionView")->numberOfItemsInSection(0), 3);
  }
}

TEST_F(QVDelePickerPhotoControllerTest, DeletingEveryPhotoGoesBack) {
  auto preview = openAt(0);
  ASSERT_TRUE(preview);
  // Deleting at index 0 three times empties the list, and the last delete leaves the preview.
  for (int i = 0; i < 3; ++i) deleteCurrent(*preview);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(composeOnTop());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(viewNamed<ui::CollectionView>(*compose, "photosCollectionView")->numberOfItemsInSection(0), 1) << "only the add cell";
}

TEST_F(QVDelePickerPhotoControllerTest, ASingleTapHidesTheBarAndTheNextBringsItBack) {
  auto preview = openAt(0);
  ASSERT_TRUE(preview);
  auto cellAt = [&](int k) -> std::shared_ptr<ui::PhotoPreviewCell> {
    return std::dynamic_pointer_cast<ui::PhotoPreviewCell>(
        preview->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(k, 0)));
  };
  auto first = cellAt(0);
  ASSERT_TRUE(first && first->singleTapGestureBlock);
  first->singleTapGestureBlock();
  EXPECT_TRUE(preview->naviBar()->isHidden());
  // Scrolling one page brings cell 1 into place. A tap on that other cell toggles the same bar,
  // and the current index follows the offset from 375 to 1.
  preview->collectionView()->setContentOffset({375, 0});
  headless->settle();
  auto second = cellAt(1);
  ASSERT_TRUE(second && second->singleTapGestureBlock);
  second->singleTapGestureBlock();
  EXPECT_FALSE(preview->naviBar()->isHidden());
  EXPECT_EQ(preview->currentIndex(), 1);
}

}  // namespace
