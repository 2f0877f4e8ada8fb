#pragma once
// The steps row of the dish page ("DishDetailCell"): every step on its own line(s).
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class DishDetailCell : public ui::TableViewCell {
 public:
  DishDetailCell() = default;

  std::shared_ptr<ui::Label> detailContent;

  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
