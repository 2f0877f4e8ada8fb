/*
 * Builds the photo-grid item that the "QVMesagePicCell" interface file names: a 90 × 90 cell
 * holding one image view that fills it, resizes with it and crops the photo to keep its
 * proportions.
 */
#include "Circle/Feed/QVMesagePicCell.h"

#include "ui/ImageView.h"
#include "ui/Nib.h"

BEXO_NIB(QVMesagePicCell) {
  auto cell = std::make_shared<QVMesagePicCell>();
  cell->setFrame({0, 0, 90, 90});
  auto photo = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 90, 90}), "photoViewImage");
  photo->setContentMode(ui::ContentMode::ScaleAspectFill);
  photo->setClipsToBounds(true);
  photo->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  cell->contentView()->addSubview(photo);
  cell->photoViewImage = photo;
  return {cell};
}
