/*
 * Checks a photo cell that fits its image into a 300 × 400 area, zooms on a double tap and reports
 * a lone single tap through a block. Each test starts from a laid-out cell holding a 600 × 300
 * photo whose single taps add to singleTaps, and doubleTapAt taps twice 0.1 s apart.
 */
#include "WidgetTestSupport.h"

#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "widgets/PhotoPreviewCell.h"

class PhotoPreviewCellTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    cell = std::make_shared<ui::PhotoPreviewCell>(ui::Rect{0, 0, 300, 400});
    window->addSubview(cell);
    // 600 × 300 pixels: fitted to 300 × 150, centred at y 125.
    cell->setPhoto(ui::Image::fromColor(ui::Color::red(), {600, 300}));
    cell->singleTapGestureBlock = [this] { ++singleTaps; };
    ui::Application::shared().layoutIfNeeded();
  }
  void TearDown() override {
    cell.reset();
    WidgetTest::TearDown();
  }

  void tapAt(ui::Point p) { ui::Application::shared().tap(p); }
  void doubleTapAt(ui::Point p) {
    tapAt(p);
    runFor(0.1);
    tapAt(p);
  }

  std::shared_ptr<ui::PhotoPreviewCell> cell;
  int singleTaps = 0;
};

TEST_F(PhotoPreviewCellTest, ThePhotoFillsTheCellFitted) {
  EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{0, 125, 300, 150}));
  EXPECT_EQ(cell->scrollView()->frame(), (ui::Rect{0, 0, 300, 400}));
  cell->setPhoto(ui::Image::fromColor(ui::Color::red(), {100, 400}));
  // A tall 100 × 400 photo fits by height instead: width 100, centred at x (300 − 100) / 2 = 100.
  EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{100, 0, 100, 400}));
}

TEST_F(PhotoPreviewCellTest, ASingleTapCallsTheBlockOnceNoSecondTapFollows) {
  tapAt({150, 200});
  EXPECT_EQ(singleTaps, 0) << "it might still become a double tap";
  runFor(ui::TapGestureRecognizer::kMultiTapInterval + 0.05);
  EXPECT_EQ(singleTaps, 1);
  EXPECT_EQ(cell->zoomScale(), 1);

  cell->singleTapGestureBlock = nullptr;
  tapAt({150, 200});
  runFor(1);  // no block set: nothing happens
}

TEST_F(PhotoPreviewCellTest, ADoubleTapZoomsInAndOutWithoutASingleTap) {
  doubleTapAt({150, 200});
  runFor(1);
  EXPECT_EQ(singleTaps, 0);
  EXPECT_EQ(cell->zoomScale(), ui::PhotoPreviewCell::kZoomScale);
  // These are the fitted frame and the cell size doubled, so the offsets below use a scale of 2.
  EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{0, 250, 600, 300}));
  EXPECT_EQ(cell->scrollView()->contentSize(), (ui::Size{600, 800}));
  // The tapped point stays under the finger's place: the centre of the view.
  EXPECT_EQ(cell->scrollView()->contentOffset(), (ui::Point{150, 200}));

  doubleTapAt({150, 200});
  runFor(1);
  EXPECT_EQ(singleTaps, 0);
  EXPECT_EQ(cell->zoomScale(), 1);
  EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{0, 125, 300, 150}));
  EXPECT_EQ(cell->scrollView()->contentOffset(), (ui::Point{0, 0}));
}

TEST_F(PhotoPreviewCellTest, ZoomNearAnEdgeStaysInsideAndANewPhotoStartsUnzoomed) {
  // The tapped point doubled, minus the view centre, is (20, 20) − (150, 200), below zero on both
  // axes, so the offset is held at (0, 0).
  doubleTapAt({10, 10});
  runFor(1);
  EXPECT_EQ(cell->scrollView()->contentOffset(), (ui::Point{0, 0})) << "clamped at the top left";
  // (600, 800) − (150, 200) = (450, 600) is past the largest offset (600 − 300, 800 − 400) = (300,
  // 400), so it stops there.
  cell->setZoomScale(2, {300, 400});
  EXPECT_EQ(cell->scrollView()->contentOffset(), (ui::Point{300, 400})) << "clamped at the bottom right";

  cell->setPhoto(ui::Image::fromColor(ui::Color::blue(), {300, 300}));
  EXPECT_EQ(cell->zoomScale(), 1);
  // A square photo fits by width and is centred at y (400 − 300) / 2 = 50.
  EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{0, 50, 300, 300}));
  EXPECT_EQ(cell->scrollView()->contentOffset(), (ui::Point{0, 0}));
}
