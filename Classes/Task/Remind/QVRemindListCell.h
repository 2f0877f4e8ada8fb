#pragma once
// One reminder of the reminder list: its time, its weekdays and an on/off switch, laid out by
// its interface file ("QVRemindListCell"). The switch's value-changed action is
// RemindSwitchCilck, which hands the new state to the cell's delegate (the list).
#include <memory>

#include "Task/Home/QVRemindModel.h"
#include "ui/TableViewCell.h"

namespace ui {
class Label;
class Switch;
}  // namespace ui

class QVRemindListCell;

class QVRemindListCellDelegate {
 public:
  virtual ~QVRemindListCellDelegate() = default;
  virtual void remindListCellDidSwitch(QVRemindListCell& cell, bool on) = 0;
};

class QVRemindListCell : public ui::TableViewCell {
 public:
  QVRemindListCell() = default;

  std::shared_ptr<QVRemindModel> remind;
  std::weak_ptr<ui::Label> timeLabel;
  std::weak_ptr<ui::Label> weekLabel;
  std::weak_ptr<ui::Switch> remindSwitch;
  // Held weakly: the list outlives its cells' touches.
  std::weak_ptr<QVRemindListCellDelegate> delegate;

  // Shows the record: display time, weekday names, the switch on exactly when `status` is 1.
  void setRemind(std::shared_ptr<QVRemindModel> model);
  void RemindSwitchCilck(ui::Switch* sender);
};
