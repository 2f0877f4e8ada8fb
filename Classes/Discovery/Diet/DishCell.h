#pragma once
// The dish page's first row ("DishCell"): the dish's title over its introduction, which wraps
// to as many lines as it needs.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class DishCell : public ui::TableViewCell {
 public:
  DishCell() = default;

  std::shared_ptr<ui::Label> dishTitle;
  std::shared_ptr<ui::Label> dishContent;

  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
