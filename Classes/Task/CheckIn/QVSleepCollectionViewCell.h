#pragma once
// The day cell of the sleep, stay-up and snacks strips, laid out by its interface file
// ("QVSleepCollectionViewCell"): the day's done mark over the day's label.
#include <memory>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVSleepCollectionViewCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~QVSleepCollectionViewCell() override;
  std::weak_ptr<ui::ImageView> doneOrUndoneImageview;
  std::weak_ptr<ui::Label> bottomTimeLabel;
};
