#pragma once
// The grey "no data source yet" panel: one line naming what is missing and the button "去选择",
// which opens the data-source page of the task on the nearest navigation controller. Hosts
// create it with make_shared, set its frame (the screen's width: the label and the button are
// placed against the screen) and the task id.
#include <memory>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVNoDataView : public ui::View {
 public:
  QVNoDataView();
  explicit QVNoDataView(const ui::Rect& frame);

  // Chooses the text (at the next layout) and the task handed to the data-source page.
  void setNoDataViewTaskIDString(int taskID);
  int noDataViewTaskIDString() const { return noDataViewTaskIDString_; }

  const std::shared_ptr<ui::Label>& noDataLabel() const { return noDataLabel_; }
  const std::shared_ptr<ui::Button>& selectBtn() const { return selectBtn_; }

  void selectDataSourceBtnClick();
  void layoutSubviews() override;

  // The line shown for a task id.
  static const char* textForTask(int taskID);

 private:
  void build();

  int noDataViewTaskIDString_ = 0;
  std::shared_ptr<ui::Label> noDataLabel_;
  std::shared_ptr<ui::Button> selectBtn_;
};
