#pragma once
// A tag row of the ingredient and food pages ("SuitableCell"): the tag's name and title over
// its description, which wraps.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class Label;
}

class SuitableCell : public ui::TableViewCell {
 public:
  SuitableCell() = default;

  std::shared_ptr<ui::Label> suitableTitle;
  std::shared_ptr<ui::Label> suitableContent;

  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
