/*
 * Builds the view that lies over a task panel until a data source is chosen. It holds a hint label
 * and a select button, both placed and worded in layoutSubviews from the task id. The button
 * pushes QVTaskDataSourceController for that task onto the current navigation controller.
 */
#include "Task/Pages/QVNoDataView.h"

#include "Core/QVPalette.h"
#include "Core/UIViewExtension.h"
#include "Task/Home/QVTaskUserModel.h"
#include "Task/Pages/QVTaskDataSourceController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

QVNoDataView::QVNoDataView() { build(); }

QVNoDataView::QVNoDataView(const ui::Rect& frame) : ui::View(frame) { build(); }

void QVNoDataView::build() {
  noDataLabel_ = std::make_shared<ui::Label>();
  noDataLabel_->setIdentifier("noDataLabel");
  noDataLabel_->setFont(ui::Font::system(16));
  noDataLabel_->setTextColor(QVPalette::kTextHint);
  noDataLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(noDataLabel_);

  selectBtn_ = std::make_shared<ui::Button>();
  selectBtn_->setIdentifier("selectBtn");
  selectBtn_->setTitle("去选择");
  selectBtn_->titleLabel()->setFont(ui::Font::system(18));
  selectBtn_->setTitleColor(QVPalette::kTextOnFill);
  selectBtn_->setBackgroundColor(QVPalette::kAccent);
  selectBtn_->setCornerRadius(2);
  selectBtn_->setClipsToBounds(true);
  selectBtn_->addTarget(this, &QVNoDataView::selectDataSourceBtnClick, ui::ControlEvents::TouchUpInside);
  addSubview(selectBtn_);

  setBackgroundColor(QVPalette::kBackground);
}

void QVNoDataView::setNoDataViewTaskIDString(int taskID) {
  noDataViewTaskIDString_ = taskID;
  // The label text is set in layoutSubviews, so a new id only asks for layout.
  setNeedsLayout();
}

const char* QVNoDataView::textForTask(int taskID) {
  // Any id other than these three gets the sleep text, including 0 before an id is set.
  switch (taskID) {
    case kTaskIdRiding: return "您还未选择骑行数据来源";
    case kTaskIdWalkSteps: return "您还未选择步行数据来源";
    case kTaskIdRunning: return "您还未选择跑步数据来源";
    // The sleep-on-time panel is the one other host.
    default: return "您还未选择睡眠数据来源";
  }
}

// Placed against the screen, not the view: hosts span the screen's width.
void QVNoDataView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double W = ui::Application::screenSize().width;
  // Positions come from the screen width. With W 375 the label spans 0 to 375, and the button
  // spans 134.5 to 241.5.
  noDataLabel_->setFrame({0, 93, W, 17});
  selectBtn_->setFrame({W / 2 - 53, 140, 107, 37});
  noDataLabel_->setText(textForTask(noDataViewTaskIDString_));
}

void QVNoDataView::selectDataSourceBtnClick() {
  // If no navigation controller is found, the tap does nothing.
  auto nav = UIViewExtension::getCurrentNavController(*this);
  if (!nav) return;
  auto page = std::make_shared<QVTaskDataSourceController>();
  page->setTaskIDStr(noDataViewTaskIDString_);
  nav->pushViewController(page, true);
}
