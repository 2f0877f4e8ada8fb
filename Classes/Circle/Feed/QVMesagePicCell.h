#pragma once
// One photo of a post's grid, laid out by its interface file ("QVMesagePicCell"): the photo fills
// the item, cropped to keep its proportions.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
}

class QVMesagePicCell : public ui::CollectionViewCell {
 public:
  QVMesagePicCell() = default;
  std::weak_ptr<ui::ImageView> photoViewImage;
};
