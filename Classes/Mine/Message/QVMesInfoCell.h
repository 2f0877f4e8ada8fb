#pragma once
// One message as a row: its time above a panel holding the icon (with the unread dot), the
// title and the text, which wraps to as many lines as it needs. Laid out by its interface file;
// the row's height follows the text.
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVMessInfoModel;

class QVMesInfoCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVMesInfoCell() = default;

  std::weak_ptr<ui::ImageView> redDiot;
  std::weak_ptr<ui::ImageView> messIconImgView;
  std::weak_ptr<ui::Label> messLabel;
  std::weak_ptr<ui::Label> messContentLabel;
  std::weak_ptr<ui::Label> messTimeLabel;
  std::weak_ptr<ui::View> circleView;
  std::weak_ptr<ui::View> messContentView;

  std::shared_ptr<QVMessInfoModel> cellModel;

  void setCellModel(std::shared_ptr<QVMessInfoModel> model);
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;
};
