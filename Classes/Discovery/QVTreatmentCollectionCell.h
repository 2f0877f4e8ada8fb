#pragma once
// One tile of the many-services strip: the service's icon over its name. Laid out by its
// interface file.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVDisType;

class QVTreatmentCollectionCell : public ui::CollectionViewCell {
 public:
  std::weak_ptr<ui::ImageView> iconImgView;
  std::weak_ptr<ui::Label> nameLabel;

  std::shared_ptr<QVDisType> cellModel;
  void setCellModel(std::shared_ptr<QVDisType> model);
  void layoutSubviews() override;
};
