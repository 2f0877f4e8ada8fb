/*
 * Acts as its own data source and delegate over the photos of circleMessage, wired up in
 * awakeFromNib. Item counts, cells and sizes all come from photoCount, which reads the message's
 * photo array. A tap builds a new image browser. Through placeholderImageForIndex, the browser
 * asks back for the image already shown in that grid cell.
 */
#include "Circle/Feed/QVCircleCollectionView.h"

#include "Circle/Feed/QVMesagePicCell.h"
#include "Circle/Model/QVCircleMessage.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/FlowLayout.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace {

std::shared_ptr<ui::FlowLayout> gridLayout() {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setMinimumLineSpacing(10);
  layout->setMinimumInteritemSpacing(10);
  return layout;
}

}  // namespace

QVCircleCollectionView::QVCircleCollectionView(const ui::Rect& frame) : ui::CollectionView(frame, gridLayout()) {
  setBackgroundColor(ui::Color::clear());
  // The grid never scrolls; its size is set by the post cell's constraints.
  setScrollEnabled(false);
}

void QVCircleCollectionView::awakeFromNib() {
  setDataSource(this);
  setDelegate(this);
  registerNib(kReuseIdentifier, "QVMesagePicCell");
}

int QVCircleCollectionView::photoCount() const {
  // A post without photos has an empty `i`: no items, rather than one empty address.
  if (!circleMessage || circleMessage->i.empty()) return 0;
  return int(circleMessage->photoArray().size());
}

int QVCircleCollectionView::numberOfItemsInSection(ui::CollectionView*, int) { return photoCount(); }

std::shared_ptr<ui::CollectionViewCell> QVCircleCollectionView::cellForItemAtIndexPath(ui::CollectionView* view,
                                                                                      const ui::IndexPath& ip) {
  auto cell = view->dequeueReusableCell(kReuseIdentifier, ip);
  auto pic = std::dynamic_pointer_cast<QVMesagePicCell>(cell);
  // A cell of another type, or an index past the last photo, is returned unfilled.
  if (!pic || ip.item() >= photoCount()) return cell;
  if (auto photo = pic->photoViewImage.lock())
    net::setImageWithURL(photo, net::imageHost() + circleMessage->photoArray()[std::size_t(ip.item())],
                         ui::Image::named("queshentu"));
  return cell;
}

std::optional<ui::Size> QVCircleCollectionView::sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                                      const ui::IndexPath&) {
  // Size depends on the total count, not the index: two photos give two 90-point items, and four
  // give 120-point ones.
  switch (photoCount()) {
    case 1:
      return ui::Size{150, 150};
    case 4:
      return ui::Size{120, 120};
    default:
      return ui::Size{90, 90};
  }
}

void QVCircleCollectionView::didSelectItemAtIndexPath(ui::CollectionView*, const ui::IndexPath& ip) {
  // Each tap replaces the previous browser; the grid keeps the new one alive while it shows.
  deselectItemAtIndexPath(ip, false);
  browser_ = std::make_shared<ui::ImageBrowser>();
  browser_->setDelegate(this);
  browser_->setCurrentImageIndex(ip.item());
  browser_->setImageCount(photoCount());
  browser_->setSourceImagesContainerView(this);
  browser_->show();
}

ui::ImagePtr QVCircleCollectionView::placeholderImageForIndex(ui::ImageBrowser&, int index) {
  // An index outside the photos gives no placeholder.
  if (index < 0 || index >= photoCount()) return nullptr;
  const auto ip = ui::IndexPath::forItem(index, 0);
  // The item on screen, else one filled as the data source fills it (the loader's cached copy or the
  // placeholder).
  std::shared_ptr<ui::CollectionViewCell> shown = ui::CollectionView::cellForItemAtIndexPath(ip);
  if (!shown) shown = cellForItemAtIndexPath(this, ip);
  auto cell = std::dynamic_pointer_cast<QVMesagePicCell>(shown);
  auto photo = cell ? cell->photoViewImage.lock() : nullptr;
  // Null when the cell's image view is gone.
  return photo ? photo->image() : nullptr;
}
