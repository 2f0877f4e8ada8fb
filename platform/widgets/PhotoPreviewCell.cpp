/*
 * Shows one photo in a cell through a scroll view, fitted and centred at scale 1 and enlarged by
 * kZoomScale when zoomed. placeImage() derives the image frame and content size from zoom_;
 * setPhoto, size changes and setZoomScale set zoom_ and then go through it. Two tap recognizers on
 * the scroll view split single taps, passed to singleTapGestureBlock, from double taps that toggle
 * the zoom.
 */
#include "widgets/PhotoPreviewCell.h"

#include <algorithm>

#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"

namespace ui {

PhotoPreviewCell::PhotoPreviewCell() { init(); }

PhotoPreviewCell::PhotoPreviewCell(const Rect& frame) : CollectionViewCell(frame) { init(); }

PhotoPreviewCell::~PhotoPreviewCell() = default;

void PhotoPreviewCell::init() {
  setBackgroundColor(Color::black());
  scroll_ = std::make_shared<ScrollView>(contentView()->bounds());
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setScrollsToTop(false);
  contentView()->addSubview(scroll_);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  scroll_->addSubview(imageView_);

  doubleTap_ = std::make_shared<TapGestureRecognizer>();
  doubleTap_->setNumberOfTapsRequired(2);
  doubleTap_->addTarget(this, &PhotoPreviewCell::doubleTapped);
  scroll_->addGestureRecognizer(doubleTap_);
  // A single tap counts only once it is clear that no second tap follows.
  singleTap_ = std::make_shared<TapGestureRecognizer>();
  singleTap_->requireToFail(doubleTap_);
  singleTap_->addTarget(this, &PhotoPreviewCell::singleTapped);
  scroll_->addGestureRecognizer(singleTap_);
}

void PhotoPreviewCell::setPhoto(ImagePtr photo) {
  imageView_->setImage(std::move(photo));
  zoom_ = 1;
  placeImage();
}

void PhotoPreviewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  setPhoto(nullptr);
}

void PhotoPreviewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // Only a real size change resets the zoom, so repeated layout passes keep a zoom in place.
  if (scroll_->frame() != contentView()->bounds()) {
    scroll_->setFrame(contentView()->bounds());
    zoom_ = 1;
    placeImage();
  }
}

// At scale 1 the photo is fitted into the cell and centred; zoomed, the content is the fitted
// rect's scale times larger and scrolls.
void PhotoPreviewCell::placeImage() {
  Rect b = contentView()->bounds();
  auto image = imageView_->image();
  // Cell 375 × 667 and photo 1000 × 500 fit as 375 × 187.5 at y 239.75; at zoom 2 the frame
  // becomes 0, 479.5, 750 × 375 in 750 × 1334 of content. With no image the whole cell is used.
  Rect fit = image ? contentModeRect(ContentMode::ScaleAspectFit, image->size(), {0, 0, b.width(), b.height()})
                   : Rect{0, 0, b.width(), b.height()};
  imageView_->setFrame({fit.x() * zoom_, fit.y() * zoom_, fit.width() * zoom_, fit.height() * zoom_});
  scroll_->setContentSize({b.width() * zoom_, b.height() * zoom_});
  if (zoom_ == 1) scroll_->setContentOffset({0, 0});
}

void PhotoPreviewCell::setZoomScale(double scale, Point centre) {
  // Any scale above 1 snaps to kZoomScale; anything else gives 1.
  zoom_ = scale > 1 ? kZoomScale : 1;
  placeImage();
  if (zoom_ == 1) return;
  Size s = scroll_->bounds().size;
  Point max = scroll_->maximumContentOffset();
  // The offset centres the zoomed point, clamped to the scrollable range: centre 100, 300 at zoom
  // 2 in a 375 × 667 view gives 12.5, 266.5.
  scroll_->setContentOffset({std::clamp(centre.x * zoom_ - s.width / 2, 0.0, std::max(0.0, max.x)),
                             std::clamp(centre.y * zoom_ - s.height / 2, 0.0, std::max(0.0, max.y))});
}

void PhotoPreviewCell::singleTapped() {
  if (singleTapGestureBlock) singleTapGestureBlock();
}

void PhotoPreviewCell::doubleTapped() {
  if (zoom_ > 1) {
    setZoomScale(1, {});
    return;
  }
  // Where the finger was, in the unzoomed cell.
  Point p = doubleTap_->locationInView(scroll_.get());
  // Only reached unzoomed, where placeImage left the offset at zero, so subtracting it gives the
  // cell point that setZoomScale expects.
  setZoomScale(kZoomScale, {p.x - scroll_->contentOffset().x, p.y - scroll_->contentOffset().y});
}

}  // namespace ui
