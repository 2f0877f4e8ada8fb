/*
 * Shows a shared photo list full screen, one photo a page, in a horizontal paging collection view
 * under a dark 64-point bar with back, a "k/n" counter and delete. currentIndex_ is the one
 * position all steps share: the scroll delegate derives it from the offset, the counter prints it,
 * viewWillAppear scrolls to it and deletion clamps it. Deleting edits the list in place, so
 * whoever passed it in sees the change. Leaving pops the controller and then calls the return
 * block once with that same list.
 */
#include "Circle/Compose/QVDelePickerPhotoController.h"

#include <algorithm>
#include <cmath>

#include "foundation/Text.h"
#include "foundation/Weakly.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/FlowLayout.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "widgets/PhotoPreviewCell.h"

namespace {
constexpr ui::Color kPreviewBar = ui::Color::hex(0x222222);  // the bar over a picked photo's full view

constexpr const char* kCellID = "PhotoPreviewCell";
}

QVDelePickerPhotoController::QVDelePickerPhotoController() : photoArr_(std::make_shared<std::vector<ui::ImagePtr>>()) {}

void QVDelePickerPhotoController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // setPhotoArr may have stored a null list; an empty vector here lets count() and the delete path
  // work on a real list.
  if (!photoArr_) photoArr_ = std::make_shared<std::vector<ui::ImagePtr>>();
  configCollectionView();
  configCustomNaviBar();
}

void QVDelePickerPhotoController::configCollectionView() {
  const ui::Rect v = view()->bounds();
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  // Each item is the view's full width, so one page holds exactly one photo; the height leaves out
  // the 64-point bar.
  layout->setItemSize({v.width(), v.height() - 64});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, v.width(), v.height()}, layout);
  collectionView_->setIdentifier("collectionView");
  collectionView_->setBackgroundColor(ui::Color::black());
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  collectionView_->setPagingEnabled(true);
  collectionView_->setScrollsToTop(false);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setContentOffset({0, 0});
  // Content width is one view width per photo: three photos on a 375-wide view give 1125.
  collectionView_->setContentSize({v.width() * double(count()), v.height()});
  collectionView_->registerClass<ui::PhotoPreviewCell>(kCellID);
  view()->addSubview(collectionView_);
}

void QVDelePickerPhotoController::configCustomNaviBar() {
  const double width = view()->bounds().width();
  const double W = ui::Application::screenSize().width;
  naviBar_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, 64});
  naviBar_->setIdentifier("naviBar");
  naviBar_->setBackgroundColor(kPreviewBar);

  auto deleteButton = std::make_shared<ui::Button>(ui::Rect{width - 54, 10, 42, 42});
  deleteButton->setIdentifier("deleteBtn");
  deleteButton->setImage(ui::Image::named("ic_zhaopianyulan_delete"), ui::ControlState::Normal);
  deleteButton->setImage(ui::Image::named("ic_zhaopianyulan_delete"), ui::ControlState::Selected);
  deleteButton->addTarget(this, &QVDelePickerPhotoController::deleteBtn, ui::ControlEvents::TouchUpInside);
  naviBar_->addSubview(deleteButton);

  // The bar's whole height at the corner, its arrow where it was: a finger that lands a little
  // below or beside the arrow still goes back, as on a navigation bar.
  auto backButton = std::make_shared<ui::Button>(ui::Rect{0, 0, 64, 64});
  backButton->setIdentifier("backBtn");
  backButton->setImage(ui::Image::named("navi_back"), ui::ControlState::Normal);
  backButton->setTitleColor(ui::Color::white());
  backButton->addTarget(this, &QVDelePickerPhotoController::back, ui::ControlEvents::TouchUpInside);
  naviBar_->addSubview(backButton);

  // Centred on the screen width, not the view's bounds; at index 2 of 5 it reads "3/5".
  counterLabel_ = std::make_shared<ui::Label>(ui::Rect{W / 2 - 15, 10, 30, 40});
  counterLabel_->setIdentifier("counterLabel");
  counterLabel_->setFont(ui::Font::system(16));
  counterLabel_->setTextColor(ui::Color::white());
  counterLabel_->setTextAlignment(ui::TextAlignment::Center);
  naviBar_->addSubview(counterLabel_);
  refreshNaviBarAndBottomBarState();
  view()->addSubview(naviBar_);
}

void QVDelePickerPhotoController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
  ui::Application::shared().setStatusBarHidden(true);
  // The offset was set to 0 when the view was built, so a start index set before the push is
  // applied here, without animation.
  if (currentIndex_ != 0 && collectionView_)
    collectionView_->setContentOffset({double(currentIndex_) * view()->bounds().width(), 0}, false);
  refreshNaviBarAndBottomBarState();
}

void QVDelePickerPhotoController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // Undoes the hidden bars of viewWillAppear for the screen underneath.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  ui::Application::shared().setStatusBarHidden(false);
}

void QVDelePickerPhotoController::refreshNaviBarAndBottomBarState() {
  if (counterLabel_) counterLabel_->setText(std::to_string(currentIndex_ + 1) + "/" + std::to_string(count()));
}

void QVDelePickerPhotoController::back() {
  // Guards against a second call, such as back tapped twice or the last photo deleted during a
  // pop, so the pop and the block happen only once.
  if (leaving_) return;
  leaving_ = true;
  // Keep ourselves alive past the pop: the block runs after it.
  auto self = std::static_pointer_cast<QVDelePickerPhotoController>(shared_from_this());
  if (auto nav = navigationController()) nav->popViewController(true);
  // The block receives the same shared list the page was given, with any deletions already made.
  if (returnNewSelectedPhotoArrBlock_) returnNewSelectedPhotoArrBlock_(photoArr_, isSelectOriginalPhoto_);
}

void QVDelePickerPhotoController::deleteBtn(ui::Button*) {
  auto alert = std::make_shared<ui::AlertController>("", "要删除这张照片吗？");
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  std::weak_ptr<QVDelePickerPhotoController> weakSelf =
      std::static_pointer_cast<QVDelePickerPhotoController>(shared_from_this());
  // The confirm action holds only a weak reference, so a confirm that arrives after the controller
  // is gone does nothing.
  alert->addAction(ui::AlertAction::make(
      "确定", ui::AlertActionStyle::Default,
      fnd::weakly(weakSelf, [](const auto& self, ui::AlertAction&) { self->deleteCurrentPhoto(); })));
  presentViewController(alert, true);
}

void QVDelePickerPhotoController::deleteCurrentPhoto() {
  // An index outside the list, as with an empty list, deletes nothing.
  if (currentIndex_ < 0 || std::size_t(currentIndex_) >= count()) return;
  const ui::ImagePtr doomed = (*photoArr_)[std::size_t(currentIndex_)];
  // std::erase removes every entry equal to that pointer, so a photo listed twice disappears from
  // both places.
  std::erase(*photoArr_, doomed);
  if (photoArr_->empty()) {
    // With no photo left the page leaves at once, handing back the empty list.
    back();
    return;
  }
  // Deleting the last photo shows the new last one, never an index past the end.
  if (std::size_t(currentIndex_) >= photoArr_->size()) currentIndex_ = std::ptrdiff_t(photoArr_->size()) - 1;
  // Content size, cells and offset are rebuilt in that order, so the page at the new index exists
  // before it is scrolled to.
  const double width = view()->bounds().width();
  collectionView_->setContentSize({width * double(count()), view()->bounds().height()});
  collectionView_->reloadData();
  collectionView_->setContentOffset({double(currentIndex_) * width, 0}, false);
  refreshNaviBarAndBottomBarState();
}

int QVDelePickerPhotoController::numberOfItemsInSection(ui::CollectionView*, int) { return int(count()); }

std::shared_ptr<ui::CollectionViewCell> QVDelePickerPhotoController::cellForItemAtIndexPath(ui::CollectionView* cv,
                                                                                          const ui::IndexPath& ip) {
  auto cell = cv->dequeueReusableCellAs<ui::PhotoPreviewCell>(kCellID, ip);
  if (!cell) return nullptr;
  cell->imageView()->setBackgroundColor(ui::Color::black());
  // A row outside the list keeps whatever photo the reused cell last showed.
  if (std::size_t(ip.row) < count()) cell->setPhoto((*photoArr_)[std::size_t(ip.row)]);
  cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
  // Cells are reused, so the tap block is installed once per cell; every cell toggles the same bar
  // through the controller's single flag.
  if (!cell->singleTapGestureBlock) {
    std::weak_ptr<QVDelePickerPhotoController> weakSelf =
        std::static_pointer_cast<QVDelePickerPhotoController>(shared_from_this());
    cell->singleTapGestureBlock = fnd::weakly(weakSelf, [](const auto& self) {
      self->naviBarHidden_ = !self->naviBarHidden_;
      self->naviBar_->setHidden(self->naviBarHidden_);
    });
  }
  return cell;
}

void QVDelePickerPhotoController::scrollViewDidScroll(ui::ScrollView* scrollView) {
  const double width = view()->bounds().width();
  if (scrollView != collectionView_.get() || width <= 0) return;
  // This is the floor of offset over page width: at width 375, an offset of 560 gives index 1, and
  // the index stays 1 until the offset reaches 750.
  currentIndex_ = std::ptrdiff_t(std::floor(scrollView->contentOffset().x / width));
}

// The counter is redrawn only when a swipe settles, not on every scroll step.
void QVDelePickerPhotoController::scrollViewDidEndDecelerating(ui::ScrollView*) { refreshNaviBarAndBottomBarState(); }
