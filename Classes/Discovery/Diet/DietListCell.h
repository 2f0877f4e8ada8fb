#pragma once
// A row of the partner's list pages ("DietListCell"): the item's picture, its title and its
// tags joined on the line below. 80 points high.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class DietListCell : public ui::TableViewCell {
 public:
  DietListCell() = default;

  std::shared_ptr<ui::ImageView> deitImage;
  std::shared_ptr<ui::Label> deitTitle;
  std::shared_ptr<ui::Label> deitContent;

  static constexpr double kHeight = 80;
};
