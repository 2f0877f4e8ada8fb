#pragma once
// A cell of the compose page's picked-photo grid: one photo (or the add image) filling the cell.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
}

class QVPhotoPickerCell : public ui::CollectionViewCell {
 public:
  QVPhotoPickerCell();

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> imageView_;
};
