/*
 * Makes a view controller whose view is a table at screen size in the chosen style, serving as its
 * data source and delegate, and optionally deselects rows left selected whenever the screen
 * reappears.
 */
#include "ui/TableViewController.h"

#include "ui/Application.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

TableViewController::~TableViewController() = default;

const std::shared_ptr<TableView>& TableViewController::tableView() {
  view();
  return tableView_;
}

void TableViewController::loadView() {
  tableView_ = std::make_shared<TableView>(Application::screenBounds(), style_);
  tableView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  setView(tableView_);
}

void TableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Before the view loads there is no table, so nothing happens.
  if (!clearsSelection_ || !tableView_) return;
  for (auto& ip : tableView_->indexPathsForSelectedRows()) tableView_->deselectRowAtIndexPath(ip, animated);
}

}  // namespace ui
