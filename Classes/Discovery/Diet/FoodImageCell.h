#pragma once
// The picture row of the ingredient and food pages ("FoodImageCell"): the picture filling a
// dimmed band, and again, whole, in a framed square on it.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
}

class FoodImageCell : public ui::TableViewCell {
 public:
  FoodImageCell() = default;

  std::shared_ptr<ui::ImageView> foodeBigImage;
  std::shared_ptr<ui::ImageView> smallImage;

  static constexpr double kHeight = 200;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
