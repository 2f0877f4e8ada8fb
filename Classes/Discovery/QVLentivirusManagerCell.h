#pragma once
// The discovery tab's row for a group of two services, side by side. The left half always opens
// the blood-pressure page; the right half opens service 1's link. Laid out by its interface file.
#include <memory>
#include <vector>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui
class QVDisType;

class QVLentivirusManagerCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  std::weak_ptr<ui::View> leftView;
  std::weak_ptr<ui::ImageView> leftImgView;
  std::weak_ptr<ui::Label> leftTitleLabel;
  std::weak_ptr<ui::Label> leftDescLabel;
  std::weak_ptr<ui::View> rightView;
  std::weak_ptr<ui::ImageView> rightImgView;
  std::weak_ptr<ui::Label> rightTitleLabel;
  std::weak_ptr<ui::Label> rightDescLabel;

  std::vector<std::shared_ptr<QVDisType>> cellArray;
  void setCellArray(std::vector<std::shared_ptr<QVDisType>> services);

  void awakeFromNib() override;
  void layoutSubviews() override;
  void leftViewClick();
  void rightViewClick();
};
