#pragma once
// A property row of the ingredient and food pages ("NatureCell"): the property's icon and its
// text, which wraps.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class NatureCell : public ui::TableViewCell {
 public:
  NatureCell() = default;

  std::shared_ptr<ui::ImageView> titleImage;
  std::shared_ptr<ui::Label> contentLabel;

  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
