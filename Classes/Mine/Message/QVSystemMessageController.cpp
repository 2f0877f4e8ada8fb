/*
 * Specializes the shared notice list for system messages. The base controller receives the title,
 * the notice type, the cell's interface file and its reuse identifier, and it calls fillCell with
 * each row's notice.
 */
#include "Mine/Message/QVSystemMessageController.h"

#include "Core/QVIntegralMessageList.h"
#include "Mine/Message/QVSystemMessageCell.h"

QVSystemMessageController::QVSystemMessageController(ui::TableViewStyle style)
    : QVNoticeListController(style,
                             {"系统消息", QVNoticeType::systemMessage, "QVSystemMessageCell", kCellIdentifier}) {}

void QVSystemMessageController::viewDidLoad() {
  // Without automatic insets the list starts below the bar, else its first row would hide under it.
  setExtendsUnderTopBar(false);
  setAutomaticallyAdjustsScrollViewInsets(false);
  // The bar no longer adds an inset, so these 8 points are the only space above the first row.
  tableView()->setContentInset({8, 0, 0, 0});
  tableView()->setEstimatedRowHeight(44);
  // Rows take their height from their content; 44 is only the estimate used before measuring.
  tableView()->setRowHeight(ui::TableView::automaticDimension);
  QVNoticeListController::viewDidLoad();
}

void QVSystemMessageController::fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) {
  // A cell of any other class is left untouched.
  if (auto row = dynamic_cast<QVSystemMessageCell*>(&cell)) row->setSystemMessageModel(std::move(notice));
}
