#pragma once
// One weekday row of the reminder editor's weekday panel: the day's name and a check icon, laid
// out by its interface file ("QVRemindCell"), which gives the unchecked look.
#include <memory>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
class TableView;
}  // namespace ui

class QVRemindCell : public ui::TableViewCell {
 public:
  QVRemindCell() = default;

  std::weak_ptr<ui::Label> weekLabel;
  std::weak_ptr<ui::ImageView> checkIcon;

  // A pooled cell of the table, else a new one from the interface file.
  static std::shared_ptr<QVRemindCell> remindCell(ui::TableView& tableView);
  void setChecked(bool checked);

  static constexpr const char* kReuseIdentifier = "QVRemindCell";
  static constexpr const char* kCheckedImage = "ic_right_yellow52x52";
  static constexpr const char* kUncheckedImage = "ic_right_gray52x52";
};
