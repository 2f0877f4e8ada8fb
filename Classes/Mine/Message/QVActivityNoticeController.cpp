#include "Mine/Message/QVActivityNoticeController.h"

#include "Core/QVIntegralMessageList.h"
#include "Mine/Message/QVACNotificationCell.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"

QVActivityNoticeController::QVActivityNoticeController(ui::TableViewStyle style)
    : QVNoticeListController(style, {"活动通知", QVNoticeType::activityNotice, "QVACNotificationCell", kCellIdentifier}) {}

void QVActivityNoticeController::viewDidLoad() {
  tableView()->setEstimatedRowHeight(100);
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  QVNoticeListController::viewDidLoad();
}

std::optional<double> QVActivityNoticeController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  auto notice = noticeAt(ip);
  return notice ? notice->cellHeight() : 0.0;
}

void QVActivityNoticeController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) { openLinkAt(ip); }

void QVActivityNoticeController::fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) {
  if (auto row = dynamic_cast<QVACNotificationCell*>(&cell)) row->setNotificationModel(std::move(notice));
}
