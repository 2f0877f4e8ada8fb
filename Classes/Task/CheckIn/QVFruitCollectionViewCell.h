#pragma once
// The day cell of the fruit, eye and spine strips, laid out by its interface file
// ("QVFruitCollectionViewCell"): a card with the day's count over the day's label.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVFruitCollectionViewCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~QVFruitCollectionViewCell() override;
  std::weak_ptr<ui::ImageView> daysBgImageview;
  std::weak_ptr<ui::Label> punchCardTimesLabel;
  std::weak_ptr<ui::Label> bottomTimeLabel;
};
