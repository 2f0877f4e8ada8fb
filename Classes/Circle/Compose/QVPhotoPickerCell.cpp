/*
 * Builds a white, clipping grid cell holding one aspect-filling image view on a half-transparent
 * white background, and on each layout stretches that image view over the cell's bounds.
 */
#include "Circle/Compose/QVPhotoPickerCell.h"

#include "ui/ImageView.h"

QVPhotoPickerCell::QVPhotoPickerCell() {
  setBackgroundColor(ui::Color::white());
  imageView_ = std::make_shared<ui::ImageView>();
  imageView_->setBackgroundColor(ui::Color::white().withAlpha(0.5));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  addSubview(imageView_);
  setClipsToBounds(true);
  setContentMode(ui::ContentMode::ScaleAspectFill);
}

void QVPhotoPickerCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  imageView_->setFrame(bounds());
}
