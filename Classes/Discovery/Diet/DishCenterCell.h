#pragma once
// An ingredient row of the dish page ("DishCenterCell"): the ingredient's picture and name.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class DishCenterCell : public ui::TableViewCell {
 public:
  DishCenterCell() = default;

  std::shared_ptr<ui::ImageView> dishImage;
  std::shared_ptr<ui::Label> dishTitle;

  static constexpr double kHeight = 64;
  ui::Size sizeThatFits(ui::Size size) const override;
};
