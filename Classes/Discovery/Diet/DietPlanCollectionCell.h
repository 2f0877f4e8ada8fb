#pragma once
// A tile of the diet plan, laid out by its interface file ("DietPlanCollectionCell"): the
// scene's picture over its name.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class DietPlanCollectionCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~DietPlanCollectionCell() override;

  std::weak_ptr<ui::ImageView> dietImage;
  std::weak_ptr<ui::Label> dietLabel;
};
