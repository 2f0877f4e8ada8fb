/*
 * Builds the ride screen's lower panel. createUI makes the hint label, the three round buttons and
 * the ring once. layoutSubviews places them against the screen width. setRideArray rebuilds the
 * date strip from scratch on each call. The view is its own strip's data source and delegate, so
 * the item count follows rideArray_. Cells are dequeued from the "cell" nib but not filled.
 */
#include "Task/Pages/QVRideBottomView.h"

#include "Core/QVLineFlowLayout.h"
#include "Core/QVPalette.h"
#include "Task/Pages/QVStepsChartCell.h"
#include "ui/Application.h"

namespace {

// Image-only button with an identifier. Callers add its target, and layoutSubviews gives it a
// frame.
std::shared_ptr<ui::Button> roundButton(const char* image, const char* id) {
  auto b = std::make_shared<ui::Button>();
  b->setIdentifier(id);
  b->setBackgroundImage(ui::Image::named(image));
  return b;
}

}  // namespace

QVRideBottomView::QVRideBottomView(const ui::Rect& frame) : ui::View(frame) { createUI(); }
QVRideBottomView::~QVRideBottomView() = default;

void QVRideBottomView::createUI() {
  // The screen's width, not this view's, sets every horizontal position.
  const double W = ui::Application::screenBounds().width();
  setBackgroundColor(ui::Color::white());
  rideDataSourceLabel = std::make_shared<ui::Label>();
  rideDataSourceLabel->setIdentifier("rideDataSourceLabel");
  rideDataSourceLabel->setText("数据来源：");
  rideDataSourceLabel->setFont(ui::Font::system(11));
  rideDataSourceLabel->setTextColor(QVPalette::kTextHint);
  addSubview(rideDataSourceLabel);

  sharedBtn = roundButton("ic_taskdetails_share", "sharedBtn");
  sharedBtn->addTarget(this, &QVRideBottomView::sharedBtnClick, ui::ControlEvents::TouchUpInside);
  healthCircleBtn = roundButton("ic_taskdetails_circle", "healthCircleBtn");
  healthCircleBtn->addTarget(this, &QVRideBottomView::healthCircleClickBtn, ui::ControlEvents::TouchUpInside);
  ridePKBtn = roundButton("ic_taskdetails_pk", "ridePKBtn");
  ridePKBtn->addTarget(this, &QVRideBottomView::ridePKBtnClick, ui::ControlEvents::TouchUpInside);
  addSubview(sharedBtn);
  addSubview(healthCircleBtn);
  addSubview(ridePKBtn);

  // The ring's arcs take their size when it is made, so it is made at its place.
  rideCircleView = std::make_shared<QVStepCircleView>(ui::Rect{W / 2 - 88, 49, 176, 167});
  rideCircleView->setIdentifier("rideCircleView");
  addSubview(rideCircleView);
}

void QVRideBottomView::layoutSubviews() {
  const double W = ui::Application::screenBounds().width();
  rideDataSourceLabel->setFrame({12, 14, W - 10, 11});
  sharedBtn->setFrame({W - 47, 74, 30, 30});
  healthCircleBtn->setFrame({W - 47, 117, 30, 30});
  ridePKBtn->setFrame({W - 47, 160, 30, 30});
  // Same rect as at creation, so this moves the ring only if the screen width has changed.
  rideCircleView->setFrame({W / 2 - 88, 49, 176, 167});
  // The strip exists only after setRideArray. Layout moves it to y 250, full width, 120 high,
  // replacing its creation rect.
  if (rideCollectionview) rideCollectionview->setFrame({0, 250, W, 120});
}

void QVRideBottomView::setRideArray(std::vector<std::string> dates) {
  rideArray_ = std::move(dates);
  // The old strip is removed rather than reloaded, so repeated calls never stack strips.
  if (rideCollectionview) rideCollectionview->removeFromSuperview();
  const double W = ui::Application::screenBounds().width();
  auto layout = std::make_shared<QVLineFlowLayout>();
  layout->setItemSize({50, 100});
  rideCollectionview = std::make_shared<ui::CollectionView>(ui::Rect{20, 0, W - 40, 100}, layout);
  rideCollectionview->setIdentifier("rideCollectionview");
  rideCollectionview->setDataSource(this);
  rideCollectionview->setDelegate(this);
  rideCollectionview->setShowsHorizontalScrollIndicator(false);
  rideCollectionview->setBounces(false);
  rideCollectionview->setBackgroundColor(ui::Color::clear());
  rideCollectionview->registerNib("cell", "QVStepsChartCell");
  addSubview(rideCollectionview);
  // Forcing layout gives the strip its contentSize. Without it, the scroll target below would be
  // computed from an empty size.
  rideCollectionview->layoutIfNeeded();
  const double width = rideCollectionview->bounds().width();
  // Brings the last dates into view. With content 1500 wide and a strip 335 wide, the visible rect
  // starts at x 1165.
  rideCollectionview->scrollRectToVisible({rideCollectionview->contentSize().width - width, 0, width, 120}, false);
  setNeedsLayout();
}

// One item per date string; the section index is ignored.
int QVRideBottomView::numberOfItemsInSection(ui::CollectionView*, int) { return int(rideArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> QVRideBottomView::cellForItemAtIndexPath(ui::CollectionView* view,
                                                                                const ui::IndexPath& ip) {
  // The cells are not filled on this screen: the date and its value are looked up and left.
  return view->dequeueReusableCell("cell", ip);
}
