#pragma once
// PhotoPreviewCell: a collection view cell showing one photo that fills it, fitted. A double tap
// zooms in to kZoomScale around the tapped point and a second double tap back out; zoomed in, the
// photo can be dragged. A single tap (not the first tap of a double tap) calls
// singleTapGestureBlock.
#include <functional>
#include <memory>

#include "ui/CollectionViewCell.h"
#include "ui/Image.h"

namespace ui {

class ImageView;
class ScrollView;
class TapGestureRecognizer;

class PhotoPreviewCell : public CollectionViewCell {
 public:
  static constexpr double kZoomScale = 2;

  PhotoPreviewCell();
  explicit PhotoPreviewCell(const Rect& frame);
  ~PhotoPreviewCell() override;

  void setPhoto(ImagePtr photo);
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scroll_; }

  double zoomScale() const { return zoom_; }
  // Zooms to `scale` (1 or kZoomScale), keeping `centre` (in the cell) in view.
  void setZoomScale(double scale, Point centre);

  std::function<void()> singleTapGestureBlock;

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void init();
  void placeImage();
  void singleTapped();
  void doubleTapped();

  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<TapGestureRecognizer> singleTap_, doubleTap_;
  double zoom_ = 1;
};

}  // namespace ui
