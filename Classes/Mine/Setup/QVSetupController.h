#pragma once
// Settings ("设置"): account binding, the image cache (its size, cleared after a confirmation,
// then a toast slides out from under the bar) and the about page. The me tab creates it in the
// grouped style.
#include <memory>

#include "ui/TableViewController.h"

class QVSetupController : public ui::TableViewController {
 public:
  static constexpr const char* kReuseIdentifier = "setupID";

  explicit QVSetupController(ui::TableViewStyle style);

  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // The confirmation's "确定": clears the loader's disk cache, reloads, runs the toast.
  void clearCache();
  // The "已清除" toast under the navigation bar: down 41 points over a second, back over the next,
  // then gone.
  void showCacheToast();
};
