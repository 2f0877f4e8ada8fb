#pragma once
// The discovery tab's row for a group of one service: icon, name and one-line description. The
// table handles its tap. Laid out by its interface file.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVDisType;

class QVDiscoverySingleCell : public ui::TableViewCell {
 public:
  std::weak_ptr<ui::ImageView> singleIconImgView;
  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::Label> subTitleLabel;

  std::shared_ptr<QVDisType> cellModel;
  void setCellModel(std::shared_ptr<QVDisType> model);
};
