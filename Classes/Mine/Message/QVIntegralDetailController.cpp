#include "Mine/Message/QVIntegralDetailController.h"

#include "Core/QVIntegralMessageList.h"
#include "Mine/Message/QVIntegralCell.h"

QVIntegralDetailController::QVIntegralDetailController()
    : QVNoticeListController(ui::TableViewStyle::Plain,
                             {"积分动态", QVNoticeType::coinActivity, "QVIntegralCell", kCellIdentifier}) {}

void QVIntegralDetailController::viewDidLoad() {
  tableView()->setEstimatedRowHeight(44);
  tableView()->setRowHeight(ui::TableView::automaticDimension);
  QVNoticeListController::viewDidLoad();
}

void QVIntegralDetailController::fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) {
  if (auto row = dynamic_cast<QVIntegralCell*>(&cell)) row->setIntegralMessageModel(std::move(notice));
}
