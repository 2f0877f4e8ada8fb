#pragma once
// TableViewController: a screen whose view is a table filling it, with the controller as the
// table's data source and delegate. Subclasses override the TableViewDataSource and
// TableViewDelegate methods they need.
#include <memory>

#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
  ~TableViewController() override;

  // Loads the view on first use.
  const std::shared_ptr<TableView>& tableView();
  // Rows selected when the screen comes back into view are deselected (default yes).
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool c) { clearsSelection_ = c; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  TableViewStyle style_;
  std::shared_ptr<TableView> tableView_;
  bool clearsSelection_ = true;
};

}  // namespace ui
