#pragma once
// A row of the tasks home: the task's icon, name and target, what was done so far and the coins
// it earned. Laid out by its interface file ("QVTaskViewCell"); the home registers it as
// "taskCell".
#include <memory>

#include "Task/Home/QVTaskUserModel.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVTaskViewCell : public ui::TableViewCell, public ui::NibAwakable {
 public:
  QVTaskViewCell();
  ~QVTaskViewCell() override;

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> TaskiconImage;
  std::weak_ptr<ui::Label> taskLabel;
  std::weak_ptr<ui::Label> todayTaskLabel;
  std::weak_ptr<ui::Label> executeLabel;
  std::weak_ptr<ui::Label> goldLabel;
  std::weak_ptr<ui::View> goldtextbgView;

  QVTaskUserModel taskUserModel;
  // Shows the record; the icon comes from the image host, "praise-wall-male" until it arrives.
  void setTaskUserModel(const QVTaskUserModel& model);

  void awakeFromNib() override;

  static constexpr double kRowHeight = 130;
};
