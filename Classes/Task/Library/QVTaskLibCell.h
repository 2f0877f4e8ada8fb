#pragma once
// A row of the task library, laid out by its interface file ("QVTaskLibCell"): the task's icon,
// its name, the new-task mark and "已领" for a joined task. The library fills the outlets.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVTaskLibCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  // Out of line: it anchors the class in the file that registers its interface file, so any
  // program that uses the cell also links its layout.
  ~QVTaskLibCell() override;

  std::weak_ptr<ui::ImageView> taskLib_icon;
  std::weak_ptr<ui::Label> taskTypeLabel;
  std::weak_ptr<ui::ImageView> newicon;
  std::weak_ptr<ui::Label> gotLabel;

  static constexpr double kHeight = 49;
};
