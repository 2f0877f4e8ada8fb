#pragma once
// The me tab ("我的"). For now one row, "设备&app", that opens the partner list; the tab frame
// makes the page the root of tab 3 and keeps its badge itself.
#include <memory>

#include "ui/TableView.h"
#include "ui/ViewController.h"

class QVMineController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  QVMineController();

  std::shared_ptr<ui::TableView> tableView;

  void viewDidLoad() override;

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
};
