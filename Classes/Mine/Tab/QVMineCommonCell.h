#pragma once
// A plain row of the me tab: icon, title and the arrow, laid out by its interface file
// ("QVMineCommonCell", reuse identifier "mineCommonCellID").
#include <memory>

#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVMineCommonCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "mineCommonCellID";

  std::weak_ptr<ui::ImageView> iconImgView;  // outlets
  std::weak_ptr<ui::Label> titleLabel;

  // The bundle icon and the title in the system font of 16, #333333.
  void setRow(const char* icon, const char* title);
};
