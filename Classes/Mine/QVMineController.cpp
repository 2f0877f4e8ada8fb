#include "QVMineController.h"

#include "QVDeviceListController.h"
#include "UIColorExtension.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace {
constexpr const char* kRowIdentifier = "mine";
}

QVMineController::QVMineController() { setTitle("我的"); }

void QVMineController::viewDidLoad() {
  view()->setBackgroundColor(UIColorExtension::getColor("eeeeee"));
  tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView->setIdentifier("tableView");
  tableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  tableView->setBackgroundColor(UIColorExtension::getColor("eeeeee"));
  tableView->setRowHeight(50);
  tableView->setTableFooterView(std::make_shared<ui::View>());
  tableView->registerClass<ui::TableViewCell>(kRowIdentifier);
  tableView->setDataSource(ui::DelegateRef<ui::TableViewDataSource>(this));
  tableView->setDelegate(ui::DelegateRef<ui::TableViewDelegate>(this));
  view()->addSubview(tableView);
}

int QVMineController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

std::shared_ptr<ui::TableViewCell> QVMineController::cellForRowAtIndexPath(ui::TableView* table,
                                                                          const ui::IndexPath& ip) {
  auto cell = table->dequeueReusableCell(kRowIdentifier, ip);
  cell->textLabel()->setText("设备&app");
  cell->textLabel()->setFont(ui::Font::system(16));
  cell->textLabel()->setTextColor(UIColorExtension::getColor("333333"));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void QVMineController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& ip) {
  table->deselectRowAtIndexPath(ip, true);
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<QVDeviceListController>(), true);
}
